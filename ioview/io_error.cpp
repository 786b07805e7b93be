/*
 * Keeps the first error since the last clear and turns it into one line of text; the formatter
 * adds a prefix only for the parts of the record that are nonzero.
 */
#include "ioview/io_error.h"

#include <cstring>

#include "engine/formatter.h"
#include "engine/messages.h"
#include "ioview/io_lexer.h"

IoErrorRecord gIoError = {};
uint16_t gIoReportLines = 0;

namespace {
constexpr int kIoErrorTextBase = 1382;  // string of code n: 1382 + n
}

void ClearIoError() { gIoError = {}; }

void SetIoError(uint16_t code, uint16_t value) {
  // While gIoReportLines is 0 the line is stored as 0, which the formatter reads as no line to
  // show.
  SetIoErrorAtLine(code, value, gIoReportLines ? IoLexerLine() : 0);
}

void SetIoErrorAtLine(uint16_t code, uint16_t value, uint32_t line) {
  if (IoErrorRecorded()) return;
  gIoError = {code, value, line};
}

void FormatIoErrorText(const char* fileName, const char* path, char* buffer, size_t size) {
  if (size == 0) return;
  buffer[0] = 0;
  size_t used = 0;
  auto append = [&](int n) {
    if (n > 0) used += static_cast<size_t>(n);
    // Text that was cut is counted as size - 1, so size - used stays at least 1 and the next
    // append cannot run past the buffer.
    if (used >= size) used = size - 1;
  };
  if (gIoError.code == kIoFileMissing) append(FormatToBuffer(buffer, size, "%s: ", path));
  if (gIoError.line) append(FormatToBuffer(buffer + used, size - used, "%s:%u: ", fileName, gIoError.line));
  if (gIoError.value) append(FormatToBuffer(buffer + used, size - used, "'%c' ", gIoError.value));
  FormatToBuffer(buffer + used, size - used, "%s", LoadStringText(kIoErrorTextBase + gIoError.code));
}
