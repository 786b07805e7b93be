/*
 * Compares, copies and fills text, raw bytes and two-byte screen cells, and converts
 * segment:offset addresses. AppendString builds on CopyString, which together with
 * CopyWholeCharacters leaves room for the NUL. The byte and cell routines take a count and trust
 * the caller for the buffer's size.
 */
#include "engine/text_routines.h"

#include <cstring>

#include "engine/sjis.h"

// Bytes compare as signed, so a byte from 0x80 up sorts below ASCII and even below the end of the
// string: "a\x81" comes before "a".
int CompareStrings(const char* a, const char* b) {
  for (;; ++a, ++b) {
    signed char x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

int CompareStringsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    signed char x = static_cast<signed char>(UpperAscii(static_cast<uint8_t>(*a)));
    signed char y = static_cast<signed char>(UpperAscii(static_cast<uint8_t>(*b)));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

void UpperCaseText(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    // The second byte may have the value of a letter, so it is stepped over. A lead byte at the
    // very end has no partner and takes the other branch.
    if (IsSjisLeadByte(c) && i + 1 < length)
      ++i;
    else
      text[i] = static_cast<char>(UpperAscii(c));
  }
}

size_t StringLength(const char* s) { return s ? std::strlen(s) : 0; }

size_t CopyString(char* dst, size_t size, const char* src) {
  if (!dst || size == 0) return 0;
  size_t n = StringLength(src);
  if (n >= size) n = size - 1;
  std::memmove(dst, src, n);
  dst[n] = 0;
  return n;
}

size_t CopyWholeCharacters(char* dst, size_t size, const char* src) {
  if (!dst || size == 0) return 0;
  size_t n = 0;
  while (src && src[n]) {
    size_t width = IsSjisLeadByte(static_cast<uint8_t>(src[n])) && src[n + 1] ? 2 : 1;
    // With size 4, "ab" and a double-byte character stop here at n = 2, since 2 + 2 exceeds the 3
    // bytes left beside the NUL.
    if (n + width > size - 1) break;
    n += width;
  }
  std::memmove(dst, src, n);
  dst[n] = 0;
  return n;
}

size_t AppendString(char* dst, size_t size, const char* src) {
  // A null dst, or one without a NUL within size, counts as full, and nothing is appended.
  size_t used = dst ? strnlen(dst, size) : size;
  if (used >= size) return 0;
  return CopyString(dst + used, size - used, src);
}

void CopyBytes(const void* src, void* dst, uint32_t count) {
  if (count) std::memmove(dst, src, count);
}

void FillBytes(void* dst, uint32_t count, uint8_t value) {
  if (count) std::memset(dst, value, count);
}

void FillWords(uint16_t* dst, uint32_t count, uint16_t value) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = value;
}

void CopyToCells(uint8_t* cells, const char* text, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) cells[2 * i] = static_cast<uint8_t>(text[i]);
}

void CopyFromCells(char* text, const uint8_t* cells, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) text[i] = static_cast<char>(cells[2 * i]);
}

void FillCellBytes(uint8_t* cells, int offset, uint32_t count, uint8_t value) {
  for (uint32_t i = 0; i < count; ++i) cells[2 * i + offset] = value;
}

uint32_t SegOffToLinear(uint16_t segment, uint16_t offset) {
  // Wraps at 1 MB: FFFF:0010 gives 0x100000, masked to 0.
  return (static_cast<uint32_t>(offset) + static_cast<uint32_t>(segment) * 16) & 0xFFFFF;
}

int CompareSegmentedAddresses(uint32_t a, uint32_t b) {
  // Different pairs can name one place: 1234:0005 and 1230:0045 both give paragraph 0x1234 and low
  // digit 5, so they are equal. Nothing wraps here, unlike in SegOffToLinear.
  auto paragraph = [](uint32_t v) { return (v >> 16) + ((v & 0xFFFF) >> 4); };
  uint32_t pa = paragraph(a), pb = paragraph(b);
  if (pa != pb) return pa < pb ? -1 : 1;
  uint32_t la = a & 0xF, lb = b & 0xF;
  if (la != lb) return la < lb ? -1 : 1;
  return 0;
}
