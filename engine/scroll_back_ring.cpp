#include "engine/scroll_back_ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_bindings.h"
#include "engine/text_page.h"

namespace {

uint8_t gRing[kScrollBackSize];
uint32_t gOldest = 0;  // start of the oldest line
uint32_t gWrite = 0;   // next byte
uint32_t gNewest = 0;  // start of the line being written (the live line)
uint32_t gUsed = 0;
int gLines = 0;        // complete lines

// Browsing: the line shown in the window's top row (0 the oldest), and the window's rows as
// they were before browsing began, put back at the live end.
bool gBrowsing = false;
int gTopLine = 0;
uint8_t gLiveRows[kMaxConsoleRows * kPageRowBytes];
Viewport gLiveView{};
int gPostedLivePosition = -1;

// A line start found last (index 0 the oldest line): reading the lines one after another (a
// search, a redraw) walks from it instead of from the oldest line. Dropping a line renumbers
// them all.
struct LineMark {
  int index = -1;
  uint32_t start = 0;
};
LineMark gMark;

uint32_t Next(uint32_t p) { return (p + 1) % kScrollBackSize; }
uint32_t Previous(uint32_t p) { return (p + kScrollBackSize - 1) % kScrollBackSize; }

void DropOldestLine() {
  // The line feed that ends it, searched in the ring's two contiguous pieces.
  const uint8_t* start = gRing + gOldest;
  const void* end = std::memchr(start, '\n', kScrollBackSize - gOldest);
  uint32_t length = end ? static_cast<uint32_t>(static_cast<const uint8_t*>(end) - start)
                        : kScrollBackSize - gOldest +
                              static_cast<uint32_t>(static_cast<const uint8_t*>(std::memchr(gRing, '\n', gOldest)) - gRing);
  gOldest = (gOldest + length + 1) % kScrollBackSize;
  gUsed -= length + 1;
  --gLines;
  gMark.index = -1;
}

// Lines in the ring, the live line counted.
int TotalLines() { return gLines + 1; }
int WindowRows() {
  Viewport v = GetViewport(0);
  return v.end > v.top ? v.end - v.top : 0;
}
int LiveTopLine() {
  int top = TotalLines() - WindowRows();
  return top > 0 ? top : 0;
}

// Start of line index, 0 the oldest, gLines the live line; from the nearest known start.
uint32_t LineStart(int index) {
  LineMark from{0, gOldest};
  if (gLines - index < index - from.index) from = {gLines, gNewest};
  if (gMark.index >= 0 && std::abs(gMark.index - index) < std::abs(from.index - index)) from = gMark;
  uint32_t p = from.start;
  for (int i = from.index; i < index; ++i) {
    while (gRing[p] != '\n') p = Next(p);
    p = Next(p);
  }
  for (int i = from.index; i > index; --i) {
    // Back over the line feed that ends the line before, then to that line's start.
    p = Previous(p);
    while (p != gOldest && gRing[Previous(p)] != '\n') p = Previous(p);
  }
  gMark = {index, p};
  return p;
}

// One line into one row: the ring's bytes unwrapped, up to the line's end.
void DrawScrollBackLine(uint32_t start, int row) {
  static uint8_t line[kScrollBackSize];
  uint32_t n = 0;
  for (uint32_t p = start; p != gWrite && gRing[p] != '\n'; p = Next(p)) line[n++] = gRing[p];
  DrawPageRow(row, line, n);
}

void DrawBrowsedWindow() {
  Viewport v = GetViewport(0);
  uint32_t p = LineStart(gTopLine);
  for (int row = v.top, line = gTopLine; row < v.end; ++row, ++line) {
    if (line < TotalLines()) {
      DrawScrollBackLine(p, row);
      while (p != gWrite && gRing[p] != '\n') p = Next(p);
      if (p != gWrite) p = Next(p);
    } else {
      DrawPageRow(row, nullptr, 0);
    }
  }
}

bool BeginBrowsing() {
  if (gCurrentViewport != 0 || WindowRows() == 0) return false;
  if (gBrowsing) return true;
  gLiveView = GetViewport(0);
  std::memcpy(gLiveRows, gTextPage + gLiveView.top * kPageRowBytes,
              static_cast<size_t>(gLiveView.end - gLiveView.top) * kPageRowBytes);
  gBrowsing = true;
  gTopLine = LiveTopLine();
  return true;
}

void ShowFromLine(int top) {
  if (top < 0) top = 0;
  if (top >= LiveTopLine()) {
    ReturnToLiveEnd();
    return;
  }
  gTopLine = top;
  DrawBrowsedWindow();
  UpdateCommandScrollBar();
}

int ShownTopLine() { return gBrowsing ? gTopLine : LiveTopLine(); }

// The view keys go to the code view while its cursor bar is on.
bool CodeViewKeys() {
  return gKeyActionSeams.codeCursorBarOn && gKeyActionSeams.codeCursorBarOn() && gEngineSeams.codeViewPage &&
         gEngineSeams.codeViewLine;
}

int PageLines() {
  int p = WindowRows() - 1;
  return p > 0 ? p : 1;
}

}  // namespace

void ResetScrollBack() {
  gOldest = gWrite = gNewest = gUsed = 0;
  gLines = 0;
  gMark.index = -1;
  gBrowsing = false;
  gPostedLivePosition = -1;
}

void PutScrollBackChar(uint8_t c) {
  if (gCursorX >= gCaptureLimit && c != '\n' && c != '\r') return;
  if (c == '\b') {
    // Only inside the live line: a backspace never takes a line feed back.
    if (gWrite != gNewest) {
      gWrite = (gWrite + kScrollBackSize - 1) % kScrollBackSize;
      --gUsed;
    }
    return;
  }
  // A byte of the live line keeps one byte free for the line feed that ends it, and the ring
  // itself keeps one byte free, so that the write position meets the oldest line only when the
  // ring is empty.
  uint32_t need = c == '\n' ? 1 : 2;
  while (gUsed + need > kScrollBackSize - 1) {
    if (gLines == 0) return;  // the live line fills the ring: its further bytes are not kept
    DropOldestLine();
  }
  gRing[gWrite] = c;
  gWrite = Next(gWrite);
  ++gUsed;
  if (c == '\n') {
    ++gLines;
    gNewest = gWrite;
    UpdateCommandScrollBar();
  }
}

void PutScrollBackText(const uint8_t* text, uint32_t n, uint32_t x) {
  uint32_t count = x < gCaptureLimit ? gCaptureLimit - x : 0;
  if (n < count) count = n;
  // As many bytes as PutScrollBackChar would keep, one by one: the live line keeps one byte
  // free for its line feed and the ring one more.
  while (gUsed + count + 1 > kScrollBackSize - 1 && gLines > 0) DropOldestLine();
  if (gUsed + 2 > kScrollBackSize - 1) return;
  const uint32_t room = kScrollBackSize - 2 - gUsed;
  if (count > room) count = room;
  const uint32_t first = count < kScrollBackSize - gWrite ? count : kScrollBackSize - gWrite;
  std::memcpy(gRing + gWrite, text, first);
  std::memcpy(gRing, text + first, count - first);
  gWrite = (gWrite + count) % kScrollBackSize;
  gUsed += count;
}

int ScrollBackLineCount() { return gLines; }

int GetScrollBackLine(int n, char* text, uint32_t size) {
  if (n < 1 || n > TotalLines() || size == 0) return -1;
  uint32_t length = 0;
  for (uint32_t p = LineStart(n - 1); p != gWrite && gRing[p] != '\n' && length + 1 < size; p = Next(p))
    text[length++] = static_cast<char>(gRing[p]);
  text[length] = 0;
  return static_cast<int>(length);
}

void ScrollViewPageUp(int toStart) {
  if (CodeViewKeys()) {
    gEngineSeams.codeViewPage(false, toStart != 0);
    return;
  }
  if (!BeginBrowsing()) return;
  ShowFromLine(toStart ? 0 : gTopLine - PageLines());
}

int ScrollViewPageDown(int toEnd) {
  if (CodeViewKeys()) return gEngineSeams.codeViewPage(true, toEnd != 0);
  if (!gBrowsing) return 3;
  ShowFromLine(toEnd ? LiveTopLine() : gTopLine + PageLines());
  return 0;
}

int ScrollViewLineUp() {
  if (CodeViewKeys()) return gEngineSeams.codeViewLine(false);
  if (!BeginBrowsing()) return 0;
  int before = gTopLine;
  ShowFromLine(gTopLine - 1);
  return ShownTopLine() != before;
}

int ScrollViewLineDown() {
  if (CodeViewKeys()) return gEngineSeams.codeViewLine(true);
  if (!gBrowsing) {
    if (gEngineSeams.continueListing) gEngineSeams.continueListing();
    return 0;
  }
  int before = gTopLine;
  ShowFromLine(gTopLine + 1);
  return ShownTopLine() != before;
}

void ScrollViewToPosition(int value) {
  if (!BeginBrowsing()) return;
  int rows = WindowRows();
  int bottom = static_cast<int>(static_cast<int64_t>(std::clamp(value, 0, 1000)) * TotalLines() / 1000);
  if (bottom < rows - 1) bottom = rows - 1;
  ShowFromLine(bottom - (rows - 1));
}

bool BrowsingScrollBack() { return gBrowsing; }

int CommandAreaRowOfLine(int line) {
  const Viewport v = GetViewport(0);
  // At the live end the lines stand above the console's cursor, the live line on its row.
  const int row = gBrowsing ? v.top + (line - 1 - gTopLine) : gCursorY - (TotalLines() - line);
  return line >= 1 && line <= TotalLines() && row >= v.top && row < v.end ? row : -1;
}

int CommandAreaBottomLine() { return gBrowsing ? std::min(gTopLine + WindowRows(), TotalLines()) : TotalLines(); }

void RedrawCommandArea(int top) {
  if (!BeginBrowsing()) return;
  ShowFromLine(top - 1);
}

void RedrawLinesAbove(int row) {
  Viewport v = GetViewport(0);
  int first = std::max(0, gLines - (row - v.top));
  uint32_t p = LineStart(first);
  for (int r = row - (gLines - first); r < row; ++r) {
    DrawScrollBackLine(p, r);
    while (gRing[p] != '\n') p = Next(p);
    p = Next(p);
  }
}

void ReturnToLiveEnd() {
  if (!gBrowsing) return;
  gBrowsing = false;
  std::memcpy(gTextPage + gLiveView.top * kPageRowBytes, gLiveRows,
              static_cast<size_t>(gLiveView.end - gLiveView.top) * kPageRowBytes);
  UpdateCommandScrollBar();
}

void RepostCommandScrollBar() {
  gPostedLivePosition = -1;
  UpdateCommandScrollBar();
}

void UpdateCommandScrollBar() {
  if (!gInConsole) return;
  int rows = WindowRows();
  int position;
  if (gLines <= rows)
    position = 0;
  else if (!gBrowsing)
    position = 1000;
  else
    position = gTopLine * 1000 / (TotalLines() - rows);
  if (!gBrowsing) {
    if (position == gPostedLivePosition) return;
    gPostedLivePosition = position;
  } else {
    gPostedLivePosition = -1;
  }
  gRequestCode = REQ_SET_SCROLL_POS;
  gRequestArg1 = 1;
  gRequestArg2 = position;
  YieldToGui();
}
