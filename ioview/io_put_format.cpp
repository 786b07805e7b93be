#include "ioview/io_put_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/formatter.h"
#include "engine/sjis.h"

namespace {

constexpr uint32_t kUnlimited = 0x7FFF;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsFlag(char c) { return c == '-' || c == '0' || c == '+' || c == '#'; }

// The one conversion of a put format that shows the value.
struct PutConversion {
  size_t begin = 0, end = 0;  // its '%', and one past its letter
  bool left = false, zero = false, plus = false, alternate = false;
  uint32_t width = 0, precision = kUnlimited;
  char letter = 0;
};

uint32_t ReadNumber(const char*& f) {
  uint32_t n = 0;
  for (; IsDigit(*f); ++f)
    if (n < 1000) n = n * 10 + static_cast<uint32_t>(*f - '0');
  return n;
}

// Whether format holds exactly one conversion, one that reads an integer, besides "%%"; it is
// then in *c.
bool FindConversion(const char* format, PutConversion* c) {
  int count = 0;
  for (const char* f = format; *f;) {
    if (*f++ != '%') continue;
    if (*f == '%') {
      ++f;
      continue;
    }
    PutConversion at;
    at.begin = static_cast<size_t>(f - 1 - format);
    for (; IsFlag(*f); ++f) {
      if (*f == '-') at.left = true;
      else if (*f == '0') at.zero = true;
      else if (*f == '+') at.plus = true;
      else at.alternate = true;
    }
    at.width = ReadNumber(f);
    if (*f == '.') at.precision = ReadNumber(++f);
    if (*f == 'l') ++f;
    if (!*f || !std::strchr("cduoxX", *f)) return false;
    at.letter = *f++;
    at.end = static_cast<size_t>(f - format);
    *c = at;
    ++count;
  }
  return count == 1;
}

// The field of the conversion: its sign or radix prefix and digits, cut to the precision and
// padded to the width; zeros go between the prefix and the digits.
std::string FieldText(const PutConversion& c, uint32_t value) {
  char digits[16];
  char* const end = digits + sizeof digits;
  std::string prefix, body;
  switch (c.letter) {
    case 'c': {
      // One cell: a byte that is no character of its own shows as a dot, as in a memory dump.
      const auto byte = static_cast<uint8_t>(value);
      body = (byte >= 0x20 && byte < 0x7F) || IsHalfWidthKana(byte) ? static_cast<char>(byte) : '.';
      break;
    }
    case 'd': {
      const bool negative = static_cast<int32_t>(value) < 0;
      if (negative) prefix = "-";
      else if (c.plus) prefix = "+";
      body.assign(FormatUnsigned(negative ? 0u - value : value, 10, end), end);
      break;
    }
    case 'u': body.assign(FormatUnsigned(value, 10, end), end); break;
    case 'o':
      body.assign(FormatUnsigned(value, 8, end), end);
      if (c.alternate && value) prefix = "0";
      break;
    default:
      body.assign(FormatUnsigned(value, 16, end), end);
      if (c.alternate && value) prefix = std::string("0") + c.letter;
      break;
  }
  std::string text = prefix + body;
  if (text.size() > c.precision) text.resize(c.precision);
  const size_t pad = c.width > text.size() ? c.width - text.size() : 0;
  if (c.left) return text + std::string(pad, ' ');
  if (c.zero) return text.insert(std::min(prefix.size(), text.size()), pad, '0');
  return std::string(pad, ' ') + text;
}

// Literal text of a format: "%%" stands for one '%'.
std::string LiteralText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

std::string KeepPutFormat(const char* format) {
  std::string kept(format);
  size_t at = kept.find('%');
  while (at != std::string::npos && at + 1 < kept.size() && kept[at + 1] == '%') at = kept.find('%', at + 2);
  if (at == std::string::npos) return kept;
  ++at;
  while (at < kept.size() && (IsFlag(kept[at]) || IsDigit(kept[at]) || kept[at] == '.')) ++at;
  if (at == kept.size() || kept[at] != 'l') kept.insert(at, 1, 'l');
  if (at + 1 < kept.size() && kept[at + 1] == 'x') kept[at + 1] = 'X';
  return kept;
}

void FormatIoPutValue(const char* format, uint32_t value, char* buffer, size_t size) {
  if (size == 0) return;
  PutConversion c;
  std::string text;
  if (FindConversion(format, &c)) {
    const std::string f(format);
    text = LiteralText(f.substr(0, c.begin)) + FieldText(c, value) + LiteralText(f.substr(c.end));
  } else {
    text = format;
  }
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

std::string IoPutEditText(const char* format, uint32_t value) {
  char text[128];
  PutConversion c;
  if (FindConversion(format, &c) && c.letter == 'c')
    std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(value));
  else
    FormatIoPutValue(format, value, text, sizeof text);
  return text;
}

int IoPutFormatRadix(const char* format) {
  PutConversion c;
  if (!FindConversion(format, &c)) return 0;
  return c.letter == 'd' || c.letter == 'u' ? 10 : c.letter == 'o' ? 8 : 16;
}
