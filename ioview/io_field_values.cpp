#include "ioview/io_field_values.h"

#include <cctype>

#include "ioview/io_library.h"

uint32_t ExtractIoFieldValue(uint32_t value, uint32_t mask) {
  uint32_t field = 0, out = 1;
  for (uint32_t bit = 1; bit; bit <<= 1) {
    if (!(mask & bit)) continue;
    if (value & bit) field |= out;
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

namespace {

bool TakeNumber(const char** p, uint32_t* number) {
  if (!std::isdigit(static_cast<unsigned char>(**p))) return false;
  uint32_t n = 0;
  while (std::isdigit(static_cast<unsigned char>(**p))) {
    if (n < 1000) n = n * 10 + static_cast<uint32_t>(**p - '0');
    ++*p;
  }
  *number = n;
  return true;
}

}  // namespace

IoInputFormat ParseIoGetFormat(const char* format) {
  IoInputFormat f;
  if (!format) return f;
  const char* p = format;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (letter == 'H') f.radix = 16;
  else if (letter == 'D') f.radix = 10;
  else return f;
  ++p;
  uint32_t first, last;
  if (*p++ != ':' || !TakeNumber(&p, &first) || *p++ != '-' || !TakeNumber(&p, &last)) return f;
  if (last >= first && last < 32) {
    f.shift = static_cast<uint16_t>(first);
    const uint32_t width = last - first + 1;
    f.mask = width >= 32 ? 0xFFFFFFFF : (1u << width) - 1;
  }
  return f;
}

int CheckIoTypedValue(const IoInputFormat& format, const char* text, uint32_t* typed) {
  uint32_t value = 0;
  if (IoEvaluateValue(text, &value, format.radix) != 0) return 1;
  if (value & ~(format.mask << format.shift)) return 1;
  *typed = (value >> format.shift) & format.mask;
  return 0;
}
