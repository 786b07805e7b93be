/*
 * Turns the preprocessed scratch file into tokens. Bytes come from the buffered reader, ReadIoChar
 * joins them into characters, and ReadToken groups those into gIoToken, with gLex.current holding
 * one character of lookahead. To read from another place, a caller uses SeekIoLexer and then
 * StartIoLexer, which drops the old lookahead and reads the first token. Once an error is
 * recorded, NextIoToken refuses to go on until the record is cleared.
 */
#include "ioview/io_lexer.h"

#include <cstring>

#include "engine/sjis.h"
#include "ioview/io_error.h"
#include "ioview/io_file_reader.h"
#include "ioview/io_preprocessor.h"

IoToken gIoToken = {};

namespace {

constexpr int kEndChar = -1;
constexpr uint32_t kReadBufferSize = 4096;
constexpr uint32_t kPushBackSize = 128;

// An entry's index is added to kIoKwDefault to give its token kind, so a keyword inserted here
// must go in at the same place in IoTokenKind.
const char* const kKeywords[] = {"default", "read", "write", "flag", "value", "size", "valid",
                                 "byte", "word", "long", "help", "title", "put", "get",
                                 "address", "str", "strd", "CR", "offset"};
// The length of "default" and "address"; a longer identifier skips the table search, so a longer
// new keyword must raise this.
constexpr uint32_t kLongestKeyword = 7;

struct PushedChar {
  int c;
  uint32_t position;
  uint32_t line;
};

struct Lexer {
  IoFileReader<kReadBufferSize> reader;
  uint32_t position = 0;  // bytes of the scratch file consumed
  PushedChar pushed[kPushBackSize];
  uint32_t pushCount = 0;
  int current = ' ';
  uint32_t currentPosition = 0;
  uint32_t currentLine = 1;
  uint32_t line = 1;
  uint32_t previousTokenLine = 1;
  bool comment = false;  // the rest of the line after "//"
  bool readingToken = false;
};
Lexer gLex;

bool NextByte(uint8_t* b) { return gLex.reader.Peek(gIoTempFile, b); }
void TakeByte() {
  gLex.reader.Take();
  ++gLex.position;
}

// The next character and where it began. Line ends give no character.
int ReadIoChar(uint32_t* position, uint32_t* line) {
  if (gLex.pushCount) {
    const PushedChar& p = gLex.pushed[--gLex.pushCount];
    *position = p.position;
    *line = p.line;
    return p.c;
  }
  uint8_t b;
  for (;;) {
    *position = gLex.position;
    *line = gLex.line;
    if (!NextByte(&b)) return kEndChar;
    TakeByte();
    if (b != '\r') break;
    if (NextByte(&b) && b == '\n') TakeByte();
    ++gLex.line;
    gLex.comment = false;
  }
  // Inside a "//" comment each byte reads as a blank, so the ordinary blank skipping passes over
  // the rest of the line.
  if (gLex.comment || b == '\t') return ' ';
  uint8_t trail;
  // The trail byte is only peeked at until it proves valid; a lead byte without one is returned
  // alone. Bytes 0x83 0x41 give 0x8341.
  if (IsSjisLeadByte(b) && NextByte(&trail) && IsSjisTrailByte(trail)) {
    TakeByte();
    return b << 8 | trail;
  }
  return b;
}

// The character keeps its own position and line, so reading it again reports the place it came
// from and not the reader's present one.
void UnreadIoChar(int c, uint32_t position, uint32_t line) {
  if (gLex.pushCount < kPushBackSize) gLex.pushed[gLex.pushCount++] = {c, position, line};
}

void Advance() { gLex.current = ReadIoChar(&gLex.currentPosition, &gLex.currentLine); }

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsOctal(int c) { return c >= '0' && c <= '7'; }
int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 also serves as the test for "no hex digit" and covers kEndChar.
  return -1;
}

int Fail(uint16_t code) {
  SetIoError(code, 0);
  return -1;
}

// Blanks and comments. -1 for a "/*" comment that the file ends in.
int SkipBlanksAndComments() {
  for (;;) {
    while (gLex.current == ' ') Advance();
    if (gLex.current != '/') return 0;
    uint32_t nextPosition;
    uint32_t nextLine;
    // Read past current, which stays on the slash: if no comment follows, the character is pushed
    // back and the slash can become a token of its own.
    int next = ReadIoChar(&nextPosition, &nextLine);
    if (next == '/') {
      // Must be set before Advance, so that the very next character already reads as a blank.
      gLex.comment = true;
      Advance();
    } else if (next == '*') {
      int previous = 0;
      for (;;) {
        Advance();
        if (gLex.current == kEndChar) return Fail(kIoSyntaxError);
        if (previous == '*' && gLex.current == '/') break;
        previous = gLex.current;
      }
      Advance();
    } else {
      UnreadIoChar(next, nextPosition, nextLine);
      return 0;
    }
  }
}

void ReadIdentifier() {
  IoToken& t = gIoToken;
  t.kind = kIoIdent;
  t.identPosition = gLex.currentPosition;
  // A slash after the first letter belongs to the name, so A/B is one identifier.
  while (IsLetter(gLex.current) || IsDigit(gLex.current) || gLex.current == '/') {
    // Characters beyond the limit are consumed but not stored: a long identifier is cut, whereas a
    // long string is an error.
    if (t.length < kIoTokenTextSize) t.text[t.length++] = static_cast<char>(gLex.current);
    Advance();
  }
  t.text[t.length] = 0;
  if (t.length > kLongestKeyword) return;
  for (size_t i = 0; i < sizeof kKeywords / sizeof *kKeywords; ++i)
    if (kKeywords[i][0] == t.text[0] && std::strcmp(t.text, kKeywords[i]) == 0) t.kind = kIoKwDefault + static_cast<int32_t>(i);
}

int ReadNumber() {
  IoToken& t = gIoToken;
  t.kind = kIoNumber;
  if (gLex.current == '0') {
    uint32_t nextPosition;
    uint32_t nextLine;
    int next = ReadIoChar(&nextPosition, &nextLine);
    if (next == 'x' || next == 'X') {
      Advance();
      if (HexValue(gLex.current) < 0) return Fail(kIoSyntaxError);
      for (; HexValue(gLex.current) >= 0; Advance()) t.number = t.number * 16 + static_cast<uint32_t>(HexValue(gLex.current));
      return 0;
    }
    // A leading zero does not mean octal: the character after it is pushed back and 010 reads as
    // ten.
    UnreadIoChar(next, nextPosition, nextLine);
  }
  // Unsigned arithmetic keeps the low 32 bits of a number that is too large; no error is raised.
  for (; IsDigit(gLex.current); Advance()) t.number = t.number * 10 + static_cast<uint32_t>(gLex.current - '0');
  return 0;
}

// After a backslash: the character code it stands for; the current character is the one after.
int ReadEscape() {
  int c = gLex.current;
  if (IsOctal(c)) {
    int code = 0;
    // At most three octal digits: \101 runs 1, 8, 65. The mask below brings \777 down to 255.
    for (int i = 0; i < 3 && IsOctal(gLex.current); ++i, Advance()) code = code * 8 + gLex.current - '0';
    return code & 0xFF;
  }
  Advance();
  if (c == 'x' && HexValue(gLex.current) >= 0) {
    int code = 0;
    for (int i = 0; i < 2 && HexValue(gLex.current) >= 0; ++i, Advance()) code = code * 16 + HexValue(gLex.current);
    return code;
  }
  switch (c) {
    case 'b': return 8;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    default: return c;  // 'x' alone, the closing character, anything else
  }
}

int ReadString() {
  IoToken& t = gIoToken;
  const int close = gLex.current == '"' ? '"' : ']';
  t.kind = close == '"' ? kIoString : kIoBracket;
  Advance();
  while (gLex.current != close) {
    if (gLex.current == kEndChar) return Fail(kIoSyntaxError);
    int c = gLex.current;
    if (c == '\\') {
      Advance();
      if (gLex.current == kEndChar) return Fail(kIoSyntaxError);
      c = ReadEscape();
    } else {
      Advance();
    }
    // A double-byte character arrives here as one value, so a trail byte of 0x5C or 0x5D is not
    // mistaken for a backslash or a closing bracket. It is stored again as lead, then trail.
    uint32_t bytes = c > 0xFF ? 2 : 1;
    if (t.length + bytes > kIoTokenTextSize) return Fail(kIoStringTooLong);
    if (bytes == 2) t.text[t.length++] = static_cast<char>(c >> 8);
    t.text[t.length++] = static_cast<char>(c);
  }
  t.text[t.length] = 0;
  Advance();
  return 0;
}

int ReadToken() {
  IoToken& t = gIoToken;
  if (SkipBlanksAndComments() < 0) return -1;
  // Taken after the skipping, so the token gets the line of its own first character and not that
  // of a comment before it.
  t.line = gLex.currentLine;
  const int c = gLex.current;
  if (c == kEndChar) {
    t.kind = kIoEnd;
    return 0;
  }
  if (IsLetter(c)) {
    ReadIdentifier();
    return 0;
  }
  if (IsDigit(c)) return ReadNumber();
  if (c == '"' || c == '[') return ReadString();
  t.kind = c;
  Advance();
  return 0;
}

}  // namespace

void EmptyIoLexerBuffer() { gLex.reader.Restart(); }

// Leaves the lookahead and pushed-back characters as they were; StartIoLexer must follow to drop
// them.
void SeekIoLexer(uint32_t position) {
  gLex.position = position;
  gLex.reader.SeekTo(gIoTempFile, position);
}

void StartIoLexer(uint32_t firstLine) {
  gLex.pushCount = 0;
  gLex.line = gLex.currentLine = gLex.previousTokenLine = firstLine;
  gIoToken.line = firstLine;
  // A blank makes the first ReadToken advance to a fresh character instead of using one left from
  // the previous place.
  gLex.current = ' ';
  gLex.currentPosition = gLex.position;
  gLex.comment = false;
  NextIoToken();
}

int NextIoToken() {
  if (IoErrorRecorded()) return -1;
  IoToken& t = gIoToken;
  // t.line still belongs to the token being left; ReadToken overwrites it, and ExpectIoToken needs
  // the old one for its error.
  gLex.previousTokenLine = t.line;
  t.start = gLex.currentPosition;
  t.length = 0;
  t.text[0] = 0;
  t.number = 0;
  // Errors raised while this is set carry the line reading has reached, for instance the last one
  // for an unclosed string.
  gLex.readingToken = true;
  const int result = ReadToken();
  gLex.readingToken = false;
  return result;
}

int ExpectIoToken(int character) {
  if (gIoToken.kind != character) {
    SetIoErrorAtLine(kIoCharMissing, static_cast<uint16_t>(character), gIoReportLines ? gLex.previousTokenLine : 0);
    return -1;
  }
  return NextIoToken();
}

uint32_t IoLexerLine() { return gLex.readingToken ? gLex.line : gIoToken.line; }
