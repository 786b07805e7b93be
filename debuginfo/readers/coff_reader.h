// The COFF reader: the file and section headers, the download of the sections, the symbol table
// with its auxiliary entries into global symbols, scope records and type strings, and the
// line-number entries into the module line tables.
#pragma once
#include <cstdint>

// Reads the file the reader handles are open on (LoadCoffOrElf opened them) and closes them.
// Without readDebugInfo only the sections are downloaded. Result 0 or a reader result code
// (loader_files.h): every count, offset and index taken from the file is checked, anything
// outside the file or its tables gives kReadBadFormat.
int LoadCoffFile(bool readDebugInfo);
