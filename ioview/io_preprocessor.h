// The preprocessor of peripheral definition files: copies the file line for line into a scratch
// file, evaluating #if, #ifdef, #ifndef, #elif, #else, #endif and #define against a table of up
// to 100 names. One output line for every input line, so that the parser's line numbers are
// those of the definition file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/host_files.h"

// The scratch file with the preprocessed text (kNoFile when none is open).
extern host::FileHandle gIoTempFile;

// Opens the definition file beside the program (gExeDirectory) and a new scratch file, and
// empties the name table. The scratch file's handle, or -1 (the error recorded) when either file
// cannot be had.
host::FileHandle OpenIoPreprocessor(const char* fileName);
// Where the definition file of that name is read from.
std::string IoDefinitionPath(const char* fileName);
// Defines a name from "NAME value" as a #define line does. False when the table is full.
bool DefineIoSymbol(const char* text);
// Preprocesses the whole definition file, closes it and rewinds the scratch file. False after
// an error, which is recorded: a line too long, a full name table, nesting beyond 100 levels, a
// failed write.
bool RunIoPreprocessor();
// Closes the scratch file, which deletes it.
void CloseIoTempFile();

// The value of the newest definition of name (exact case), 0 when it has none.
uint32_t LookupIoSymbol(const char* name, bool* defined);
