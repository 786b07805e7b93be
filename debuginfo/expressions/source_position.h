// Source positions typed by the user: "file:line", a line of the current module, a function
// name with an optional line offset, or an offset from the line of the PC.
#pragma once
#include <cstdint>
#include <string>

#include "debuginfo/store/source_files.h"

// The file of the last position parsed (read by the U and V commands and source navigation).
extern char gCurrentSourceFile[kPathSize];

// Parses the position at *text into gCurrentSourceFile and *line; 0 ok, 1 error. *text is left
// after what was read (on an error: where the scan stopped).
int ParseSourcePosition(const char** text, int16_t* line);

// The line that text names when it is one source position and nothing more (".file:line",
// ".function+n", ".n"), as LineToAddress finds it with code (which leaves its entry found); 0
// when the text is anything else or names no line with code.
int32_t LineOfSourcePosition(const std::string& text);
