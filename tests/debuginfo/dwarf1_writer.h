// An ELF executable of a described program with DWARF 1 debug information: ".debug" entries
// (units, subroutines with their parameters, locals and lexical blocks, variables, structures,
// unions, enumerations, arrays by their subscript data, typedefs, pointers as modified types) and
// a ".line" table per unit; optionally ".debug_srcinfo" and ".debug_sfnames", which split each
// unit's table by the source file of its rows.
#pragma once
#include <string>

#include "tests/debuginfo/described_program.h"

namespace described {

std::string WriteDwarf1Elf(const Program& program);
std::string WriteDwarf1ElfWithSourceInfo(const Program& program);

}  // namespace described
