// Put formats of value fields: the form the file's format is kept in, and the text of a value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The format as kept: after the first '%' that is no "%%" and its flag and width characters an
// 'l' (unless one is there), and a
// following 'x' becomes 'X' (%4x becomes %4lX, %d becomes %ld).
std::string KeepPutFormat(const char* format);

// The value formatted with the format when it holds exactly one integer conversion (d, u, o,
// x, X, with '-' or '0', width and precision) and otherwise only "%%"; any other format is
// shown as it stands.
void FormatIoPutValue(const char* format, uint32_t value, char* buffer, size_t size);

// The radix of the format's integer conversion: 10 for d and u, 8 for o, 16 for x and X; 0 when
// it shows no value.
int IoPutFormatRadix(const char* format);
