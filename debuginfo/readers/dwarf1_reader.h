// The DWARF 1 reader: the entries of ".debug", nested by their sibling references, become scope
// records, symbol types and type strings as the DWARF 2 reader makes them, and the tables of
// ".line" module line tables.
#pragma once
#include <cstdint>

// Reads ".debug" (the ELF reader has located the sections) and, unit by unit, the line tables.
// Result: 0 ok, 2 format error (anything the reader cannot read, or a length, offset or
// reference outside its section), 3 store full.
int ReadDwarf1Debug();

// Whether the header of a ".line" table at tableOffset lies inside the section (without ".line"
// or past it, the unit keeps all but its lines).
bool Dwarf1LineTableInside(uint32_t tableOffset);

// Adds the 10-byte line entries of the ".line" table at tableOffset that lie at [from, to) of
// the table (positions counted from the table's start, its header included) with the table's
// base address, up to the first line 0, to the module being filled. 0, or 2 when the table or
// the range lies outside the section.
int AddDwarf1LineEntries(uint32_t tableOffset, uint32_t from, uint32_t to);

// The type index of a fundamental type code (FT_); codes above the table's are chars.
uint32_t Dwarf1FundamentalType(uint32_t code);
