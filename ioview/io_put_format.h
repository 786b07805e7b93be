// Put formats of value fields: the form the file's format is kept in, and the text of a value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The format as kept: after the first '%' that is no "%%" and its flag and width characters an
// 'l' (unless one is there), and a following 'x' becomes 'X' (%4x becomes %4lX, %d becomes %ld,
// %c becomes %lc).
std::string KeepPutFormat(const char* format);

// The value formatted with the format when it holds exactly one conversion that reads an
// integer (c, d, u, o, x, X; flags '-', '0', '+' and '#', width and precision) and otherwise
// only "%%"; any other format (%s, %n, '*') is shown as it stands. Hexadecimal digits are
// upper-case; c shows the low byte as one character, a dot for a byte that is none.
void FormatIoPutValue(const char* format, uint32_t value, char* buffer, size_t size);

// The text a dialog for the value starts from: the value as shown, but a character as its
// hexadecimal code, as the dialog reads it back.
std::string IoPutEditText(const char* format, uint32_t value);

// The radix of the format's conversion: 10 for d and u, 8 for o, 16 for x, X and c; 0 when it
// shows no value.
int IoPutFormatRadix(const char* format);
