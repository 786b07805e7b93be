// Lexical routines of the expression evaluator, shared with the type-name parser and the inspect
// lines.
#pragma once
#include <cstdint>

// Position after the identifier that starts at `text`.
const char* FindIdentifierEnd(const char* text);

// Reads a number in `radix` (2..36) at *text and advances *text past it; no digit sets
// gErrorFlag. The value wraps modulo 2^32 (and sets gNumberTooWide).
uint32_t ParseNumber(const char** text, uint16_t radix);

// Reads the character constant whose opening quote is at gEvalCursor and leaves the cursor after
// it; an empty constant sets gErrorFlag.
uint32_t ParseCharConstant();
