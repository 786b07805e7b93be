#include "debuginfo/navigation/source_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "codeview/code_view.h"
#include "codeview/code_view_scroll.h"
#include "debuginfo/store/source_files.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/scroll_back_ring.h"
#include "engine/text_page.h"
#include "target/run/run_control.h"

namespace {

// The find block of REQ_FIND_TEXT: little-endian words.
constexpr int kFindBlockSize = 64;
constexpr int kBlockTarget = 0, kBlockOptions = 4, kBlockFirstLine = 8, kBlockLastColumn = 12,
              kBlockLastLine = 16, kBlockFound = 48, kBlockFoundLine = 52, kBlockMatchStart = 56,
              kBlockMatchEnd = 60;
constexpr uint32_t kAgain = 1, kBackward = 2;
enum Target : uint32_t { kCommandArea = 1, kSourceView = 2, kDisassemblyView = 4 };

constexpr uint8_t kMatchAttribute = 32;
constexpr int kTabStop = 8;
constexpr char kOffRight[] = ">>>";

struct SearchMemory {
  uint32_t options = 0;
  int lastLine = 0;     // 1-based line of the last match, 0 none
  int lastColumn = 0;
  int shownBottom = 0;  // command area: the line its last row showed then
  uint32_t topAddress = 0;  // disassembly: the top row and the cursor row then
  uint8_t topKind = 0;
  int cursorRow = -1;
};
SearchMemory gCommandSearch, gCodeSearch;

uint32_t GetWord(const uint8_t* b, int at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void PutWord(uint8_t* b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The screen column of byte `column` of a line as the window lays it out: tabs to the next
// multiple of 8 from the margin, colour escapes (0xFE, 0xFF and the byte after it) take none.
int ScreenColumn(const std::string& text, int column, int margin) {
  int x = margin;
  for (int i = 0; i < column && i < static_cast<int>(text.size()); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
    if (c == 0xFF) {
      ++i;
    } else if (c == '\t') {
      x = margin + ((x - margin) / kTabStop + 1) * kTabStop;
    } else if (c != 0xFE) {
      ++x;
    }
  }
  return x;
}

// The cells of the match shown last: as they were, and as the highlight made them.
struct ShownMatch {
  int row = -1, first = 0;
  std::string before, after;
};
ShownMatch gShownMatch;

uint8_t* Cells(int row, int column) { return gTextPage + row * kPageRowBytes + column * 2; }

// The last match's highlight goes, from its row or from where output scrolled it, unless its
// cells were drawn anew meanwhile.
void ForgetShownMatch() {
  ShownMatch& m = gShownMatch;
  for (int offset = 0; m.row >= 0 && offset <= m.row; ++offset) {
    uint8_t* cells = Cells(m.row - offset, m.first);
    if (std::memcmp(cells, m.after.data(), m.after.size()) != 0) continue;
    std::memcpy(cells, m.before.data(), m.before.size());
    break;
  }
  m.row = -1;
}

// The matched cells in the highlight attribute; a match beyond the page's right edge shows
// ">>>" there instead.
void HighlightMatch(int row, int start, int end) {
  if (row < 0 || row >= kPageRows) return;
  const bool offRight = start >= kPageColumns - 1;
  const int first = offRight ? kPageColumns - 3 : std::max(0, start);
  const int last = offRight ? kPageColumns : std::min(end, kPageColumns);
  if (first >= last) return;
  const size_t bytes = static_cast<size_t>(last - first) * 2;
  gShownMatch = {row, first, std::string(reinterpret_cast<char*>(Cells(row, first)), bytes), {}};
  for (int c = first; c < last; ++c) {
    if (offRight) Cells(row, c)[0] = static_cast<uint8_t>(kOffRight[c - first]);
    SetPageCell(c, row, kMatchAttribute);
  }
  gShownMatch.after.assign(reinterpret_cast<char*>(Cells(row, first)), bytes);
}

int ViewRows() { return std::max(0, CodeViewEndRow() - CodeViewFirstRow()); }

void FillCommandArea(uint8_t* block, int mode) {
  SearchMemory& m = gCommandSearch;
  const int current = CommandAreaBottomLine();
  if (mode == kSearchNew) m.options = kBackward;
  const bool unmoved = mode != kSearchNew && m.lastLine > 0 && m.shownBottom == current;
  if (!unmoved) m.lastColumn = 0;
  PutWord(block, kBlockFirstLine, static_cast<uint32_t>(unmoved ? m.lastLine : std::max(1, current - 1)));
  PutWord(block, kBlockLastColumn, static_cast<uint32_t>(m.lastColumn));
  PutWord(block, kBlockLastLine, static_cast<uint32_t>(unmoved ? m.lastLine : 0));
}

void ShowCommandMatch(int line, int start, int end) {
  SearchMemory& m = gCommandSearch;
  if (CommandAreaRowOfLine(line) < 0) {
    // Half a window above the bottom row.
    const Viewport area = GetViewport(0);
    const int rows = std::max(1, area.end - area.top);
    RedrawCommandArea(std::max(1, line - (rows - std::max(1, rows / 2))));
  }
  m.shownBottom = CommandAreaBottomLine();
  char text[kSourceLineMax + 1];
  if (GetScrollBackLine(line, text, sizeof text) < 0) return;
  const std::string s = text;
  HighlightMatch(CommandAreaRowOfLine(line), ScreenColumn(s, start, 0), ScreenColumn(s, end, 0));
}

// The source line's text column under the cursor (tabs as the view lays them out).
int CursorTextColumn() { return CodeCursorColumn() - kMarkColumns + gCodeViewScrollColumn; }

// The byte of raw text at screen text column `cells` (tabs expanded).
int ByteAtCells(const std::string& raw, int cells) {
  int x = 0;
  for (int i = 0; i < static_cast<int>(raw.size()); ++i) {
    if (x >= cells) return i;
    x = raw[static_cast<size_t>(i)] == '\t' ? (x / kTabStop + 1) * kTabStop : x + 1;
  }
  return static_cast<int>(raw.size());
}

std::string RawSourceLine(uint32_t line) {
  char text[kSourceLineMax + 1];
  return CopyShownSourceLine(line, text, sizeof text) ? std::string(text) : std::string();
}

void FillSourceView(uint8_t* block, int mode) {
  // A cursor on a row past the file's end searches from the first line.
  const uint32_t line = std::max<uint32_t>(1, GetCodeRow(CodeViewFirstRow() + CodeCursorRow()).value);
  const int column = ByteAtCells(RawSourceLine(line), CursorTextColumn());
  PutWord(block, kBlockFirstLine, line);
  PutWord(block, kBlockLastColumn, static_cast<uint32_t>(column));
  PutWord(block, kBlockLastLine, mode == kSearchNew ? 0 : line);
}

void ShowSourceMatch(int line, int start, int end) {
  const int rows = ViewRows();
  const int top = std::max(1, line - rows / 2);
  const std::string raw = RawSourceLine(static_cast<uint32_t>(line));
  const int cells = ScreenColumn(raw, start, 0);
  HideCursorMark();
  if (cells < gCodeViewScrollColumn) gCodeViewScrollColumn = 0;
  if (ShowSourceAt(ShownSourceFile(), static_cast<uint32_t>(top)) != 0) return;
  SetCodeCursorRow(line - top);
  SetCodeCursorColumn(static_cast<uint16_t>(cells - gCodeViewScrollColumn + kMarkColumns));
  ScrollSourceToCursor();
  ShowCursorMark();
  const int row = CodeViewFirstRow() + line - top;
  const int shift = kMarkColumns - gCodeViewScrollColumn;
  HighlightMatch(row, ScreenColumn(raw, start, 0) + shift, ScreenColumn(raw, end, 0) + shift);
}

// Disassembly rows are numbered by page row: the front end reads them off the window.
void FillDisassemblyView(uint8_t* block, int mode) {
  SearchMemory& m = gCodeSearch;
  const int cursorRow = CodeViewFirstRow() + CodeCursorRow();
  const CodeRow top = GetCodeRow(CodeViewFirstRow());
  const bool unmoved = mode != kSearchNew && m.cursorRow == cursorRow && m.topAddress == top.value &&
                       m.topKind == CodeKindBeforeTop();
  PutWord(block, kBlockFirstLine, static_cast<uint32_t>(cursorRow));
  PutWord(block, kBlockLastColumn, static_cast<uint32_t>(unmoved ? m.lastColumn : 0));
  PutWord(block, kBlockLastLine, static_cast<uint32_t>(unmoved ? cursorRow : 0));
}

void ShowDisassemblyMatch(int row, int start, int end) {
  SearchMemory& m = gCodeSearch;
  if (row < CodeViewFirstRow() || row >= CodeViewEndRow()) return;
  SetCodeCursorRow(row - CodeViewFirstRow());
  m.cursorRow = row;
  m.topAddress = GetCodeRow(CodeViewFirstRow()).value;
  m.topKind = CodeKindBeforeTop();
  HighlightMatch(row, start, end);
}

}  // namespace

void SearchSourceText(int mode) {
  const bool code = CodeCursorBarOn() && gCodeViewMode != kCodeViewNone;
  if (code && gCodeViewMode == kCodeViewDisassembly && RefuseWhileRunning()) return;
  const Target target = !code ? kCommandArea : gCodeViewMode == kCodeViewSource ? kSourceView : kDisassemblyView;
  SearchMemory& m = target == kCommandArea ? gCommandSearch : gCodeSearch;
  uint8_t block[kFindBlockSize] = {};
  PutWord(block, kBlockTarget, target);
  if (target == kCommandArea)
    FillCommandArea(block, mode);
  else if (target == kSourceView)
    FillSourceView(block, mode);
  else
    FillDisassemblyView(block, mode);
  PutWord(block, kBlockOptions, (mode == kSearchNew ? (target == kCommandArea ? kBackward : 0) : m.options | kAgain));
  gRequestCode = REQ_FIND_TEXT;
  gRequestArg1 = reinterpret_cast<intptr_t>(block);
  YieldToGui();
  gRequestArg1 = 0;
  if (GetWord(block, kBlockFound) == 0) return;
  m.options = GetWord(block, kBlockOptions) & kBackward;
  const int line = static_cast<int>(GetWord(block, kBlockFoundLine)) + 1;
  const int start = static_cast<int>(GetWord(block, kBlockMatchStart));
  const int end = static_cast<int>(GetWord(block, kBlockMatchEnd));
  m.lastLine = line;
  m.lastColumn = start;
  ForgetShownMatch();
  if (target == kCommandArea)
    ShowCommandMatch(line, start, end);
  else if (target == kSourceView)
    ShowSourceMatch(line, start, end);
  else
    ShowDisassemblyMatch(line, start, end);
}
