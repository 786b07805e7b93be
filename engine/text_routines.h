// Small string and byte routines of the engine. Byte copies take the source first, text copies
// the destination first; text copies are given the destination's size and cut to it.
#pragma once
#include <cstddef>
#include <cstdint>

// An ASCII letter in upper case; any other byte as it is.
constexpr uint8_t UpperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }
constexpr char UpperAscii(char c) { return static_cast<char>(UpperAscii(static_cast<uint8_t>(c))); }

int CompareStrings(const char* a, const char* b);        // by the first differing (signed) byte
int CompareStringsNoCase(const char* a, const char* b);  // the same on upper-cased bytes
size_t StringLength(const char* s);
// Copies src into dst (NUL-terminated, cut to size) and returns the length copied.
size_t CopyString(char* dst, size_t size, const char* src);
inline size_t CopyText(char* dst, size_t size, const char* src) { return CopyString(dst, size, src); }
// As CopyString, but a cut never splits a double-byte character.
size_t CopyWholeCharacters(char* dst, size_t size, const char* src);
// Appends src to the text in dst (cut to size) and returns the length appended.
size_t AppendString(char* dst, size_t size, const char* src);
// A fixed set of texts, each cut to its slot without splitting a double-byte character. An
// index out of range reads "" and stores nothing.
template <int Count, size_t Size>
class TextSlots {
 public:
  const char* Get(int index) const { return InRange(index) ? texts_[index] : ""; }
  void Set(int index, const char* text) {
    if (InRange(index)) CopyWholeCharacters(texts_[index], Size, text ? text : "");
  }
  void Clear() {
    for (auto& text : texts_) text[0] = 0;
  }

 private:
  static bool InRange(int index) { return index >= 0 && index < Count; }
  char texts_[Count][Size] = {};
};
// Upper-cases the letters of length bytes of text; the second byte of a double-byte character
// is no letter.
void UpperCaseText(char* text, size_t length);

// Overlapping areas are copied correctly.
void CopyBytes(const void* src, void* dst, uint32_t count);
inline void CopyBytesShort(const void* src, void* dst, uint16_t count) { CopyBytes(src, dst, count); }
void FillBytes(void* dst, uint32_t count, uint8_t value);
void FillWords(uint16_t* dst, uint32_t count, uint16_t value);

// Rows of text cells: character byte, attribute byte.
void CopyToCells(uint8_t* cells, const char* text, uint32_t count);
void CopyFromCells(char* text, const uint8_t* cells, uint32_t count);
// value into every second byte from offset (0 the characters, 1 the attributes).
void FillCellBytes(uint8_t* cells, int offset, uint32_t count, uint8_t value);

// segment:offset operands of the memory layer (segment in the high half).
uint32_t SegOffToLinear(uint16_t segment, uint16_t offset);
inline uint32_t ToLinearAddress(uint32_t address) { return address; }
int CompareSegmentedAddresses(uint32_t a, uint32_t b);
