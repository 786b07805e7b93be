// The lexer of peripheral definition files, over the preprocessed scratch file: identifiers, the
// 19 keywords, numbers, "strings", [bracket strings], comments and single characters. A
// Shift-JIS character is one character of two bytes.
#pragma once
#include <cstdint>

enum IoTokenKind : int32_t {
  kIoEnd = -1,  // the end of the file
  // 0-0xFFFF: a character of its own (a double-byte one as lead * 256 + trail)
  kIoIdent = 0x10000,
  kIoNumber,
  kIoString,   // "..."
  kIoBracket,  // [...]
  // The keywords, in the order of their table.
  kIoKwDefault,
  kIoKwRead,
  kIoKwWrite,
  kIoKwFlag,
  kIoKwValue,
  kIoKwSize,
  kIoKwValid,
  kIoKwByte,
  kIoKwWord,
  kIoKwLong,
  kIoKwHelp,
  kIoKwTitle,
  kIoKwPut,
  kIoKwGet,
  kIoKwAddress,
  kIoKwStr,
  kIoKwStrd,
  kIoKwCR,
  kIoKwOffset,
};

constexpr uint32_t kIoTokenTextSize = 128;

struct IoToken {
  int32_t kind;
  char text[kIoTokenTextSize + 1];  // identifiers and strings, NUL-terminated
  uint32_t length;
  uint32_t number;
  uint32_t start;          // where reading for this token began
  uint32_t identPosition;  // an identifier's first character
  uint32_t line;           // the line of its first character
};
extern IoToken gIoToken;

// A new scratch file: nothing read before counts (the file stands at its start).
void EmptyIoLexerBuffer();
// Reading starts over at position of the scratch file (the position counter takes it).
void SeekIoLexer(uint32_t position);
// Lines counted from firstLine (where reading starts), no push-back, no comment; reads the first
// token.
void StartIoLexer(uint32_t firstLine = 1);
// The next token into gIoToken: 0, or -1 (nothing read) once an error is recorded.
int NextIoToken();
// The current token must be the character: then the next one is read (0); else error 5 with the
// character (-1), on the line of the token it should have followed.
int ExpectIoToken(int character);
// The line an error is reported on: while a token is read the lexer's, else the token's.
uint32_t IoLexerLine();
