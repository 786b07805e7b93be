// A COFF executable of a described program: file, optional and section headers, the section
// bytes, line-number entries per function and a symbol table with auxiliary entries (files,
// functions with .bf/.ef and .bb/.eb, arguments and locals by their frame offsets, tags with
// their members and .eos, typedefs, statics and globals) and its string table.
#pragma once
#include <string>

#include "tests/debuginfo/described_program.h"

namespace described {

std::string WriteCoff(const Program& program);

}  // namespace described
