/*
 * Packs and spreads register fields whose bits may lie apart, and checks typed values against a
 * radix and a bit mask.
 */
#include "ioview/io_field_values.h"

#include <bit>
#include <cctype>

#include "ioview/io_library.h"
#include "ioview/io_put_format.h"

uint32_t ExtractIoFieldValue(uint32_t value, uint32_t mask) {
  uint32_t field = 0, out = 1;
  for (uint32_t bit = 1; bit; bit <<= 1) {
    if (!(mask & bit)) continue;
    if (value & bit) field |= out;
    // out moves only on mask bits, which closes the gaps: value 0x84 under mask 0x8C gives 5.
    out <<= 1;
  }
  return field;
}

uint32_t InsertIoFieldValue(uint32_t value, uint32_t mask, uint32_t field) {
  uint32_t in = 1;
  for (uint32_t bit = 1; bit; bit <<= 1) {
    if (!(mask & bit)) continue;
    value = (field & in) ? value | bit : value & ~bit;
    in <<= 1;
  }
  return value;
}

IoInputFormat IoFieldInputFormat(const char* getFormat, const char* putFormat, uint32_t fieldMask) {
  IoInputFormat f;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(getFormat ? *getFormat : 0)));
  if (letter == 'H' || letter == 'D')
    f.radix = letter == 'D' ? 10 : 16;
  else
    f.radix = IoPutFormatRadix(putFormat ? putFormat : "") == 10 ? 10 : 16;
  const int bits = std::popcount(fieldMask);
  // Shifting a 32-bit one by 32 is undefined, so a full mask is a case of its own; three bits give
  // 7.
  f.mask = bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
  return f;
}

int IoInputDigits(const IoInputFormat& format) {
  int digits = 1;
  // For mask 0xFF in radix 10 rest runs 25, 2, 0, which makes 3 digits.
  for (uint32_t rest = format.mask / static_cast<uint32_t>(format.radix); rest; rest /= static_cast<uint32_t>(format.radix)) ++digits;
  return digits;
}

int CheckIoTypedValue(const IoInputFormat& format, const char* text, uint32_t* typed) {
  uint32_t value = 0;
  if (IoEvaluateValue(text, &value, format.radix) != 0) return 1;
  // Refused before *typed is written, so the caller keeps its earlier value.
  if (value & ~format.mask) return 1;
  *typed = value;
  return 0;
}
