// The ? and VAL commands: a C expression's type and value, or a listing of the variables whose
// names match a pattern, innermost scope first, then statics and globals.
#pragma once
#include <cstdint>

#include "debuginfo/expressions/expression_evaluator.h"

// The first "," outside quotes and brackets (the one that starts a scope address or a second
// argument); nullptr when none.
char* FindScopeComma(char* text);

// The operand at gLexPos into text (kLineSize bytes) and its scope: the PC, or the address after
// a "," (the text is cut there). False after reporting message 0.
bool ParseScopeArgument(char* text, uint32_t* scope);

// Handler of "?" (no assignment) and "VAL".
void PrintValueCommand();

// One variable in the current context. 0 not printed, 1 the user stopped or the name matched a
// pattern without wildcards, 2 printed.
int PrintVariableLine(ValueRecord& r, const char* pattern, const char* name);
// Lines printed for the pattern in the scope of the code address.
uint32_t ListMatchingSymbols(const char* pattern, uint32_t scope);
// 1 stopped, 2 no scope, else the last line's result.
int PrintScopeChainVariables(uint32_t address, const char* pattern);
// The variables of the scope whose record (0-based) is block, where they live at pc (a variable
// with no place there is left out); the last line's result.
int PrintScopeVariables(uint32_t block, const char* pattern, uint32_t pc);
// 1 when the user stopped.
int StartValueLine();
