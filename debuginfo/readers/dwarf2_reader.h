// The DWARF 2 reader: compilation units, functions, blocks and variables become scope records
// and symbol types, and DWARF types become type strings of the type table.
#pragma once
#include <cstdint>

// Reads ".debug_info" unit by unit (the ELF reader has located the sections). A unit whose
// header the reader cannot take (its version, address size or abbreviations) is passed over by
// its length. Result: 0 ok, 2 format error (anything else the reader cannot read, a length,
// offset or index outside its section, or no unit it can read), 3 store full.
int ReadDwarf2Info();

// The abbreviation code that introduces an index of the common type table.
constexpr uint32_t kCommonTypeCode = 0x1FFFFF;
