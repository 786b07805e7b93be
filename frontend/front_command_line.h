// The front end's own options, taken off the command line before the engine sees it: "-D" (at
// the start of a word) and a working directory, "@" and a file whose text is appended to the
// engine's option text.
#pragma once
#include <string>
#include <vector>

#include "engine/engine_state.h"  // gExeDirectory, set here

// The product title; the single-instance lock bears it.
constexpr const char* kProductTitle = "ORVENTA-ZO85R-LX";

// Sets gExeDirectory from the program's path. words: the command line after the program name.
// Changes to the "-D" directory, builds gStartupOptions and appends the "@" file's text. 0, or
// -1 after an "OPTION ERROR" box (an unterminated quote, a "-D" directory that does not exist).
int TakeFrontEndOptions(const char* programPath, const std::vector<std::string>& words);
