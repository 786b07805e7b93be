// Running macro bodies: user macros with their parameters %0-%9, and the blocks of the loop
// statements. Each running body is one call frame; at most 15 run nested.
#pragma once
#include <cstdint>

#include "engine/macro_table.h"

constexpr int kMacroParameters = 10;
constexpr uint8_t kMaxMacroDepth = 15;

// A user macro found by RunNamedCommand: %0 is the rest of the first argument after the name,
// %1-%9 the further arguments.
void CallMacro(const MacroMatch& match);
// Runs a collected block; parameter0 (may be nullptr) becomes %0.
void RunMacroBlock(const char* body, const char* parameter0);
// The next line of the running body into gCommandLine, its parameters inserted; 0 at its end
// (or when no body runs).
int ExpandParameters();
