// What the memory commands share: units by type letter, value lists, float text, 64-bit
// floats in target memory, and the text column of a dump.
#pragma once
#include <cstdint>

// Bytes of one unit of a type letter (B 1, W 2, D 4, S 4, L 8, A 1, T as L).
int UnitSizeOf(uint16_t typeLetter);
bool IsIntegerType(uint16_t typeLetter);  // B, W, D
bool IsFloatType(uint16_t typeLetter);    // S, L, T
// An integer unit of size 1, 2 or 4 bytes as a signed number.
int32_t SignedUnit(uint32_t value, int size);

// Reads a type letter after a command's name letters: one of letters (upper case) is taken,
// anything else is left unread and gives B.
uint16_t ReadTypeLetter(const char* letters);
// Moves gLexPos past the command's own name letters, which the name table also counts in.
void SkipCommandName(int letters);

constexpr int kMaxValues = 16;
// Units as their raw little-endian bits (S: the float's, L and T: the double's).
struct ValueList {
  uint64_t units[kMaxValues];
  int count;
};
// Values at gLexPos for type: B with a quote takes the quoted characters; otherwise up to 16
// comma-separated values up to "/" or the end. 0 and gErrorFlag set on any error.
int ParseValueList(uint16_t typeLetter, ValueList& values);

// The text of a float unit's raw bits: "%#12.6e" of a widened float (unitSize 4, the low 32
// bits), "%#21.15e" of a double (unitSize 8); the exponent always three digits.
void FormatFloatUnit(char* out, int size, uint64_t bits, int unitSize);
uint32_t DoubleToFloat(double value);
uint64_t DoubleBits(double value);

// Two words, the low word at the lower address; the write is whole or nothing, and verified.
uint64_t ReadTargetDouble(uint32_t address);
void WriteTargetDouble(uint32_t address, uint64_t bits);

// The text column of count bytes into out (room for count + 1): printable ASCII and half-width
// katakana as themselves, a Shift-JIS pair as itself, anything else (a lead byte whose trail
// byte is not among them included) as ".".
void FormatTextColumn(const uint8_t* bytes, int count, char* out);
