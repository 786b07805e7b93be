/*
 * Sends each byte of engine output to a single destination, which ConsolePutChar picks in a fixed
 * order: line capture first, then the caller's buffer, then a viewport other than the console, and
 * last the screen with its log. The string and number writers all end in that choice, except that
 * ConsolePutString hands runs of plain bytes straight to the screen when nothing else would take
 * them. Both captures are global state, opened by a start call and closed by the matching end
 * call.
 */
#include "engine/console_output.h"

#include "engine/command_files.h"
#include "engine/text_page.h"
#include "engine/coroutine.h"
#include "engine/formatter.h"
#include "engine/sjis.h"

uint8_t gOutputOn = 1;
uint8_t gLastCharWritten = 0;
uint16_t gLineCapture = 0;
uint16_t gTypeLetter = 'B';

namespace {

struct LineCaptureState {
  char* buffer = nullptr;
  size_t capacity = 0;
  size_t write = 0;       // next byte of buffer
  uint32_t lines = 0;
  uint32_t column = 0;
} gLines;

char* gCaptureBuffer = nullptr;
uint16_t gCaptureCount = 0;

void StoreLineByte(char c) {
  // One byte always stays free for the NUL that ends the current line.
  if (gLines.write + 1 < gLines.capacity) {
    gLines.buffer[gLines.write++] = c;
    ++gLines.column;
  }
}

}  // namespace

void BeginLineCapture(char* buffer, size_t capacity) {
  gLines = {};
  gLines.buffer = buffer;
  gLines.capacity = buffer ? capacity : 0;
  // The mode is on even without a buffer; output is then swallowed, as CaptureLineChar returns
  // early.
  gLineCapture = 1;
}

// A last line that got no newline is neither counted nor NUL-terminated, so the text must end in a
// newline before this call.
uint32_t EndLineCapture() {
  gLineCapture = 0;
  uint32_t lines = gLines.lines;
  gLines = {};
  return lines;
}

void CaptureLineChar(uint8_t c) {
  if (!gLines.buffer) return;
  if (c == '\t') {
    // Goes to the next multiple of 8 and writes at least one blank: column 3 gives five, column 8
    // gives eight. The capacity test is needed because a full buffer stops the column from
    // growing, and the loop would not end.
    do StoreLineByte(' ');
    while (gLines.column % 8 != 0 && gLines.write + 1 < gLines.capacity);
  } else if (c == '\n' || c == '\r') {
    // Column 0 means nothing was stored, so "\r\n" ends one line, not two. It also protects the
    // end: with capacity 4, "abcd" keeps "abc", the NUL fills the last byte, and from then on the
    // column stays 0 and no further NUL is written.
    if (gLines.column > 0) {
      gLines.buffer[gLines.write++] = 0;  // room was kept by StoreLineByte
      ++gLines.lines;
      gLines.column = 0;
    }
  } else {
    StoreLineByte(static_cast<char>(c));
  }
}

void StartOutputCapture(char* buffer) {
  gCaptureBuffer = buffer;
  gCaptureCount = 0;
}

uint16_t EndOutputCapture() {
  uint16_t n = gCaptureCount;
  // The count stops at kCaptureBufferSize - 1, so the NUL still fits in a full buffer.
  if (gCaptureBuffer) gCaptureBuffer[n] = 0;
  gCaptureBuffer = nullptr;
  gCaptureCount = 0;
  return n;
}

bool OutputCaptureActive() { return gCaptureBuffer != nullptr; }

uint16_t OutputCaptureLength() { return gCaptureCount; }

void ConsolePutChar(uint8_t c) {
  if (gLineCapture) {
    CaptureLineChar(c);
    return;
  }
  if (gCaptureBuffer) {
    bool attributeEscape = c == 0xFE || c == 0xFF;
    // The bytes 0xFE and 0xFF are kept only while the engine coroutine runs; captures made from
    // the GUI side drop them.
    if (gCaptureCount < kCaptureBufferSize - 1 && (gInConsole || !attributeEscape))
      gCaptureBuffer[gCaptureCount++] = static_cast<char>(c);
    return;
  }
  if (gCurrentViewport != 0) {
    PutPageChar(c);
    return;
  }
  if (!gOutputOn) return;
  PutScreenChar(c);
  // Bytes below 8 and the two attribute bytes reach the screen but not the log.
  if (c >= 8 && c < 0xFE && gLogFileHandle != 0) WriteLogChar(c);
  gLastCharWritten = c;
}

namespace {

bool IsPlainText(uint8_t c) { return c >= 0x20 && c < 0x7F; }

// Output that goes to the console screen (and the log) alone, where a run of plain bytes can
// be written at once.
bool ScreenOutputOnly() { return !gLineCapture && !gCaptureBuffer && gCurrentViewport == 0 && gOutputOn; }

}  // namespace

void ConsolePutString(const char* s) {
  if (!s) return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
  while (*p) {
    uint32_t n = 0;
    while (IsPlainText(p[n])) ++n;
    if (n > 1 && ScreenOutputOnly()) {
      PutScreenText(p, n);
      if (gLogFileHandle != 0) WriteLogText(p, n);
      // Leaves the same state as sending the run byte by byte; plain bytes all pass the log's
      // range test too.
      gLastCharWritten = p[n - 1];
      p += n;
      continue;
    }
    // A byte that is not plain goes alone through ConsolePutChar.
    if (n == 0) n = 1;
    for (uint32_t i = 0; i < n; ++i) ConsolePutChar(p[i]);
    p += n;
  }
}

void ConsolePutStringFrom(const char* s, int n) {
  if (!s) return;
  int skipped = 0;
  while (*s && skipped < n) {
    // A lead byte right before the NUL counts as a single character, so the step of two cannot
    // jump over the end.
    if (IsSjisLeadByte(static_cast<uint8_t>(*s)) && s[1]) {
      if (skipped + 1 == n) {
        // The cut falls between the two bytes: a blank stands for the second one.
        ConsolePutChar(' ');
        s += 2;
        skipped += 2;
        break;
      }
      s += 2;
      skipped += 2;
    } else {
      ++s;
      ++skipped;
    }
  }
  ConsolePutString(s);
}

void ConsolePutNumberField(const char* s) {
  ConsolePutString("    ");
  // The blank stands where a minus sign would, so the digits of "5" and "-5" start in the same
  // column.
  if (!s || *s != '-') ConsolePutChar(' ');
  ConsolePutString(s);
}

void PrintHex32(uint32_t value) { ConsolePrintf("%08lx ", value); }

void PrintAddressLine(uint32_t value) {
  ConsolePutChar('\n');
  PrintHex32(value);
}
