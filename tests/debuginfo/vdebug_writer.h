// An ELF executable of a described program with the debug information of the -XN dialect:
// ".vdebug" records (a source-file record per unit, the types as structure, enumeration, array
// and alias records, functions with their parameters and locals inside block records, statics
// and globals), their names in ".vdbstrtab", and ".vline" entries counted from a marker at each
// function's start. The record layout is the one debuginfo/readers/vdebug_reader.h reads.
#pragma once
#include <string>

#include "tests/debuginfo/described_program.h"

namespace described {

std::string WriteVdebugElf(const Program& program);

}  // namespace described
