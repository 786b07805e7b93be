#include "ioview/io_put_format.h"

#include <cstring>

#include "engine/formatter.h"

namespace {

bool IsWidthChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of integer conversions in format; -1 when it holds any other conversion. The letter
// of the last one in *letter.
int CountIntegerConversions(const char* f, char* letter = nullptr) {
  int count = 0;
  while (*f) {
    if (*f++ != '%') continue;
    if (*f == '%') {
      ++f;
      continue;
    }
    if (*f == '-' || *f == '0') ++f;
    while (IsDigit(*f)) ++f;
    if (*f == '.')
      for (++f; IsDigit(*f);) ++f;
    if (*f == 'l') ++f;
    if (!*f || !std::strchr("duoxX", *f)) return -1;
    if (letter) *letter = *f;
    ++f;
    ++count;
  }
  return count;
}

}  // namespace

std::string KeepPutFormat(const char* format) {
  std::string kept(format);
  size_t at = kept.find('%');
  while (at != std::string::npos && at + 1 < kept.size() && kept[at + 1] == '%') at = kept.find('%', at + 2);
  if (at == std::string::npos) return kept;
  ++at;
  while (at < kept.size() && IsWidthChar(kept[at])) ++at;
  if (at == kept.size() || kept[at] != 'l') kept.insert(at, 1, 'l');
  if (at + 1 < kept.size() && kept[at + 1] == 'x') kept[at + 1] = 'X';
  return kept;
}

void FormatIoPutValue(const char* format, uint32_t value, char* buffer, size_t size) {
  if (size == 0) return;
  if (CountIntegerConversions(format) != 1) {
    FormatToBuffer(buffer, size, "%s", format);
    return;
  }
  // The file's format is no PRINTF text: '%' is its escape whatever the console is doing.
  const uint16_t saved = gTargetStringFormat;
  gTargetStringFormat = 0;
  FormatToBuffer(buffer, size, format, value);
  gTargetStringFormat = saved;
}

int IoPutFormatRadix(const char* format) {
  char letter = 0;
  if (CountIntegerConversions(format, &letter) != 1) return 0;
  return letter == 'd' || letter == 'u' ? 10 : letter == 'o' ? 8 : 16;
}
