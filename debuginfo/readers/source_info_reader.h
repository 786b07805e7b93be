// The source-information reader (-XG): ".debug_srcinfo" splits each unit's DWARF 1 line table
// by source file, the names coming from ".debug_sfnames"; each file's part of the table fills
// the module of that file.
#pragma once

// Reads ".debug_srcinfo" (the ELF reader has located the sections; the DWARF 1 reader has read
// the units). A record whose table lies past ".line" gives its unit no lines, an entry whose
// name lies past ".debug_sfnames" its file none. Result: 0 ok, 2 format error (a record or line
// position outside its section), 3 store full.
int ReadSrcinfo();
