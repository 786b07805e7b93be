/*
 * Reads and prints 32-bit values in which single hex digits or bits may be left open. The parser
 * works out the mask itself and leaves the number to GetNextArgument, so gLexPos points into a
 * local copy for a moment. The formatter chooses hexadecimal or binary from the mask.
 */
#include "target/events/masked_values.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"

namespace {

bool IsX(char c) { return c == 'X' || c == 'x'; }

bool EndsDigits(char c) { return c == 0 || c == ',' || c == '\t' || c == ' ' || c == '/' || c == '-'; }

}  // namespace

// X digits become 0 in a copy of the text, which is then evaluated as the next argument;
// gLexPos moves as far through the real text as the evaluator read in the copy.
uint32_t ParseMaskedValue32(uint32_t* mask) {
  char text[kLineSize];
  std::strncpy(text, gLexPos, sizeof text - 1);
  text[sizeof text - 1] = 0;
  char* p = text;
  if (*p == ',') ++p;
  while (*p == ' ' || *p == '\t') ++p;
  // Starting from all ones keeps leading digits that were not typed significant: 1X3 gives value
  // 0x103 and mask 0xFFFFFF0F.
  uint32_t m = 0xFFFFFFFFu;
  if (*p == '@') {
    for (char* q = p + 1; !EndsDigits(*q); ++q) {
      m = (m << 1) | (IsX(*q) ? 0u : 1u);
      if (IsX(*q)) *q = '0';
    }
  } else {
    for (char* q = p; !EndsDigits(*q); ++q) {
      m = (m << 4) | (IsX(*q) ? 0u : 0xFu);
      if (IsX(*q)) *q = '0';
    }
  }
  const char* real = gLexPos;
  gLexPos = text;
  uint32_t value = GetNextArgument();
  // Replacing X by 0 keeps the length, so the distance read in the copy also holds in the real
  // text.
  gLexPos = real + (gLexPos - text);
  *mask = m;
  return value;
}

void FormatMaskedValue(char* out, size_t size, uint32_t value, uint32_t mask, int digits) {
  if (size == 0) return;
  if (digits > 8) digits = 8;
  bool binary = false;
  // One partly masked nibble, such as 0xC, puts the whole value in binary.
  for (int i = 0; i < digits; ++i) {
    uint32_t nibble = (mask >> (4 * i)) & 0xF;
    if (nibble != 0 && nibble != 0xF) {
      binary = true;
      break;
    }
  }
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  if (binary) {
    put('@');
    for (int bit = 4 * digits - 1; bit >= 0; --bit)
      put(((mask >> bit) & 1) == 0 ? 'X' : ((value >> bit) & 1) ? '1' : '0');
  } else {
    for (int i = digits - 1; i >= 0; --i)
      put(((mask >> (4 * i)) & 0xF) == 0 ? 'X' : "0123456789abcdef"[(value >> (4 * i)) & 0xF]);
  }
  out[n] = 0;
}
