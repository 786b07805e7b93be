// What lies under the code view's cursor: the C expression around it in a source line, the
// bracketed text it stands on, or the instruction text of a disassembly row.
#pragma once
#include <cstddef>
#include <cstdint>

// A digit, a letter or "_".
bool IsIdentifierChar(char c);

// The access token at text[position] as the expression scan meets it, with depth the subscript
// nesting: "." 1, "->" (at its ">") 2, "]" 0x4001, "[" 0x2001 inside a subscript, else 0x8001
// when a constant subscript ("+"/"-", decimal digits or "0x" and hex digits, "]") follows it,
// anything else 0. The low nibble is the token's length.
int ClassifyAccessToken(const char* text, int position, int depth);

enum WordMode {
  kWordExpression = 0,  // the expression around the cursor, also from a "[" or "]" there
  kWordPlain = 1,       // the same, but "[" and "]" take the bracketed text
};
// The expression under the source view's cursor into out (size bytes): 1 when there is one,
// 0 when the cursor stands on none or it does not fit.
int SelectWordAtCursor(char* out, size_t size, int mode);
// The disassembly cursor row's instruction as the A command takes it: the mnemonic, then a
// blank and the operands without blanks or comment. 0 (after a beep) on a row without one.
int GetCursorInstructionText(char* out, size_t size);
