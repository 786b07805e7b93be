/*
 * Turns command text into raw target units and raw units back into text. A command first moves
 * past its name, then takes a type letter, then reads values; each step continues where the shared
 * gLexPos was left, so the order matters. Parse failures are signalled through gErrorFlag, and
 * float values travel as bit patterns in the same 64-bit slots as integers.
 */
#include "target/memory/memory_values.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/sjis.h"
#include "target/memory/memory_access.h"

namespace {

// The cast to unsigned char matters because toupper is undefined for negative values, which bytes
// from 0x80 up become where char is signed.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

int UnitSizeOf(uint16_t typeLetter) {
  switch (typeLetter) {
    case 'W': return 2;
    case 'D': case 'S': return 4;
    case 'L': case 'T': return 8;
    default: return 1;
  }
}

bool IsIntegerType(uint16_t t) { return t == 'B' || t == 'W' || t == 'D'; }
bool IsFloatType(uint16_t t) { return t == 'S' || t == 'L' || t == 'T'; }

// 0xFF is -1 at size 1 but 255 at size 4: the narrowing cast drops the upper bits and the return
// extends the sign.
int32_t SignedUnit(uint32_t value, int size) {
  if (size == 1) return static_cast<int8_t>(value);
  if (size == 2) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

uint16_t ReadTypeLetter(const char* letters) {
  char c = Upper(*gLexPos);
  // strchr also finds the terminating null, so the end of the line has to be excluded first.
  if (c != 0 && std::strchr(letters, c)) {
    ++gLexPos;
    return static_cast<uint16_t>(c);
  }
  return 'B';
}

void SkipCommandName(int letters) {
  gLexPos = SkipBlanksFrom(gDispatchLine);
  for (int i = 0; i < letters && *gLexPos; ++i) ++gLexPos;
}

int ParseValueList(uint16_t typeLetter, ValueList& values) {
  values.count = 0;
  SkipBlanks();
  if (typeLetter == 'B' && (*gLexPos == '\'' || *gLexPos == '"')) {
    char quote = *gLexPos++;
    while (*gLexPos != quote) {
      if (*gLexPos == 0 || values.count == kMaxValues) {
        gErrorFlag = 1;
        return 0;
      }
      values.units[values.count++] = static_cast<uint8_t>(*gLexPos++);
    }
    ++gLexPos;
    SkipBlanks();
    if (*gLexPos != 0 && *gLexPos != '/') {
      gErrorFlag = 1;
      return 0;
    }
    return values.count;
  }
  for (;;) {
    SkipBlanks();
    if (*gLexPos == 0 || *gLexPos == '/') break;
    if (values.count == kMaxValues) {
      gErrorFlag = 1;
      return 0;
    }
    uint64_t unit;
    if (IsFloatType(typeLetter)) {
      double d = 0;
      ParseFloatArgument(&d);
      unit = typeLetter == 'S' ? DoubleToFloat(d) : DoubleBits(d);
    } else {
      unit = GetArgument();
    }
    // Nothing in this function clears the flag first, so it should be 0 on entry.
    if (gErrorFlag) return 0;
    values.units[values.count++] = unit;
    SkipBlanks();
    if (*gLexPos != ',') break;
    ++gLexPos;
  }
  if (values.count == 0 || (*gLexPos != 0 && *gLexPos != '/')) {
    gErrorFlag = 1;
    return 0;
  }
  return values.count;
}

uint32_t DoubleToFloat(double value) {
  float f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

uint64_t DoubleBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void FormatFloatUnit(char* out, int size, uint64_t bits, int unitSize) {
  const bool wide = unitSize == 8;
  const double value = wide ? std::bit_cast<double>(bits) : std::bit_cast<float>(static_cast<uint32_t>(bits));
  char text[64];
  std::snprintf(text, sizeof text, wide ? "%#21.15e" : "%#12.6e", value);
  // A two-digit exponent gets a 0 after its sign.
  char* e = std::strchr(text, 'e');
  // 1.5 as a float prints as 1.500000e+00 and becomes 1.500000e+000; three bytes move so that the
  // terminating null goes along. Infinity and NaN have no e and pass unchanged.
  if (e && (e[1] == '+' || e[1] == '-') && std::strlen(e + 2) == 2) {
    std::memmove(e + 3, e + 2, 3);
    e[2] = '0';
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", text);
}

uint64_t ReadTargetDouble(uint32_t address) {
  uint64_t low = ReadTargetDword(address);
  uint64_t high = ReadTargetDword(address + 4);
  return low | (high << 32);
}

void WriteTargetDouble(uint32_t address, uint64_t bits) { WriteVerifyTargetQword(address, bits); }

// Output stays at one character per input byte: a lead byte is held back until the next byte
// decides between a pair and a dot. After a failed pair the second byte is judged afresh, so 0x82
// 0x20 gives a dot and a blank.
void FormatTextColumn(const uint8_t* bytes, int count, char* out) {
  int n = 0;
  uint8_t lead = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (lead) {
      if (IsSjisTrailByte(byte)) {
        out[n++] = static_cast<char>(lead);
        out[n++] = static_cast<char>(byte);
        lead = 0;
        continue;
      }
      out[n++] = '.';
      lead = 0;
    }
    if (IsSjisLeadByte(byte))
      lead = byte;
    else if ((byte >= 0x20 && byte < 0x7F) || IsHalfWidthKana(byte))
      out[n++] = static_cast<char>(byte);
    else
      out[n++] = '.';
  }
  if (lead) out[n++] = '.';
  out[n] = 0;
}
