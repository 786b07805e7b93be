#include "debuginfo/expressions/expression_lexer.h"

#include <cstring>

#include "debuginfo/expressions/expression_evaluator.h"
#include "engine/command_lexer.h"
#include "engine/sjis.h"

namespace {

constexpr char kIdentifierDelimiters[] = "+-*/&|!^<>=:().[],% \t";

// The matching ">" of the "<" at `open`, or null when a blank or control byte comes first.
const char* AngleBracketEnd(const char* open) {
  int depth = 0;
  for (const char* p = open;; ++p) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (c <= ' ') return nullptr;
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (--depth == 0) return p;
    } else if (IsSjisLeadByte(c) && static_cast<uint8_t>(p[1]) > ' ') {
      ++p;
    }
  }
}

int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// The value of the escape sequence after a backslash at *p; advances *p past it.
uint32_t ReadEscape(const char** p) {
  static constexpr char kLetters[] = "abtnvfr";  // 7 .. 13
  uint8_t c = static_cast<uint8_t>(**p);
  if (c != 0 && std::strchr(kLetters, c)) {
    ++*p;
    return 7 + static_cast<uint32_t>(std::strchr(kLetters, c) - kLetters);
  }
  if (c >= '0' && c <= '7') return ParseNumber(p, 8);
  if (c == 'x' || c == 'X') {
    ++*p;
    return ParseNumber(p, 16);
  }
  ++*p;
  return c;
}

}  // namespace

const char* FindIdentifierEnd(const char* text) {
  const char* p = text;
  for (;;) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (c == 0) return p;
    if (IsSjisLeadByte(c) && p[1] != 0) {
      p += 2;
    } else if (c == ':' && p[1] == ':') {
      p += 2;
    } else if (c == '<' && gEvalMode == kEvalNumeric) {
      const char* close = AngleBracketEnd(p);
      if (!close) return p;
      p = close + 1;
    } else if (std::strchr(kIdentifierDelimiters, c) || (c == '?' && gEvalMode != kEvalNumeric)) {
      // In C, "a?b:c" needs no blank before the "?".
      return p;
    } else {
      ++p;
    }
  }
}

uint32_t ParseNumber(const char** text, uint16_t radix) {
  const char* p = *text;
  uint32_t value = 0;
  bool anyDigit = false;
  if (radix >= 2 && radix <= 36) {
    for (;; ++p) {
      uint8_t c = static_cast<uint8_t>(*p);
      if (c == '_' && p != *text && (radix == 2 || radix == 16)) continue;
      int digit = DigitValue(c);
      if (digit >= radix) break;
      if (value > (0xFFFFFFFFu - static_cast<uint32_t>(digit)) / radix) gNumberTooWide = 1;
      value = value * radix + static_cast<uint32_t>(digit);
      anyDigit = true;
    }
  }
  if (!anyDigit) FailEvaluation();
  *text = p;
  return value;
}

uint32_t ParseCharConstant() {
  const char* p = gEvalCursor + 1;
  uint32_t value = 0;
  int count = 0;
  for (;;) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (c == '\'') {
      ++p;
      break;
    }
    // A control byte (the end of the text among them) ends the constant unread.
    if (c < ' ' || (c == '\\' && static_cast<uint8_t>(p[1]) < ' ')) break;
    ++p;
    if (c == '\\') {
      value = (value << 8) + ReadEscape(&p);
    } else if (IsSjisLeadByte(c) && static_cast<uint8_t>(*p) >= ' ') {
      // The second byte of a double-byte character is never a quote or an escape.
      value = (value << 16) + (static_cast<uint32_t>(c) << 8) + static_cast<uint8_t>(*p++);
    } else {
      value = (value << 8) + c;
    }
    ++count;
  }
  if (count == 0) FailEvaluation();
  gEvalCursor = p;
  return value;
}
