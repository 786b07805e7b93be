/*
 * Keeps the text page, an array of character and attribute pairs, and writes console output into
 * it through one of several viewports. The current viewport's cursor and row range live in
 * gCursorX, gCursorY, gViewTop and gViewEnd, and the others wait in gSlots until ExchangeViewport
 * swaps them in. PutScreenChar passes command output to the observer and the scroll-back before
 * PutPageChar interprets control, colour and double-byte sequences. Those sequences may span
 * calls, so their state is kept between bytes. PutScreenText is the quicker route for runs of
 * printable bytes.
 */
#include "engine/text_page.h"

#include <cstring>

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/scroll_back_ring.h"
#include "engine/sjis.h"

uint8_t gTextPage[kPageRows * kPageRowBytes];
uint16_t gCaptureLimit = kPageColumns;
uint16_t gConsoleRows = 20;
uint16_t gCodeRows = kInitialRegionRows, gCommandRows = kInitialRegionRows;
uint16_t gCursorX = 0, gCursorY = 0;
uint16_t gViewTop = 0, gViewEnd = 0;
uint16_t gViewWidth = kPageColumns;
uint16_t gTextAttribute = 7;
uint16_t gCurrentViewport = 0;
uint8_t gCodeViewSourceMode = 0;

namespace {

// Set between a 0xFF byte and the byte after it; no real attribute has this value, since
// attributes fit in 8 bits.
constexpr uint16_t kAwaitingColour = 0xFFFF;
constexpr uint8_t kNormalAttribute = 7;
constexpr int kCodeViewport = 1;
constexpr int kNoFeedViewport = 2;
constexpr int kScratchViewport = 3;
constexpr int kCommandWindowKind = 11;

// Cursor column, cursor row, first row, and the row just past the last one: slot 1 covers rows 1
// to 16.
constexpr Viewport kInitialSlots[kViewportCount] = {{0, 0, 0, 0}, {0, 1, 1, 17}, {0, 0, 0, 0}, {0, 0, 0, 160}};
Viewport gSlots[kViewportCount] = {kInitialSlots[0], kInitialSlots[1], kInitialSlots[2], kInitialSlots[3]};

struct StackEntry {
  uint16_t viewport, width, attribute;
};
constexpr int kViewportStackDepth = 3;
StackEntry gViewportStack[kViewportStackDepth];
int gViewportStackDepth = 0;

uint8_t gPendingLead = 0;
bool gLeadPending = false;

// Block cursor: position (row 0xFFFF when none) and the attributes it replaced.
uint16_t gBlockColumn = 0, gBlockRow = 0xFFFF;
// What was there before, and what the cursor put there; the second shows whether a cell has been
// written since.
uint8_t gBlockSaved[2], gBlockShown[2];
int gBlockCells = 0;

void (*gObserver)(uint8_t) = nullptr;

// Attributes selected by the byte after 0xFF.
constexpr uint8_t kColourBytes[8] = {0, 0x20, 0x30, 0x60, 0x70, 0x02, 0x03, 0x06};

bool IsPageControl(uint8_t c) { return c == 8 || c == 9 || c == 10 || c == 13 || c == 0xFE || c == 0xFF; }

uint8_t* Cell(int column, int row) { return gTextPage + row * kPageRowBytes + column * 2; }

// The end row is exclusive and may lie beyond the page, hence the extra test against kPageRows.
bool RowInView(int row) { return row >= gViewTop && row < gViewEnd && row < kPageRows; }

// The words of viewport n: the current ones when n is current, else its slot.
Viewport& ViewportWords(int n, Viewport& current) {
  // For the current viewport the result refers to the caller's copy, so changes take effect only
  // after StoreCurrent. For the others it refers to the slot itself.
  if (n == gCurrentViewport) {
    current = {gCursorX, gCursorY, gViewTop, gViewEnd};
    return current;
  }
  return gSlots[n];
}
void StoreCurrent(const Viewport& v) {
  gCursorX = v.cursorX;
  gCursorY = v.cursorY;
  gViewTop = v.top;
  gViewEnd = v.end;
}

void BlankRow(int row) {
  uint8_t* p = Cell(0, row);
  for (int c = 0; c < kPageColumns; ++c) {
    p[2 * c] = ' ';
    p[2 * c + 1] = kNormalAttribute;
  }
}

void ScrollViewportUp() {
  // A region of a single row, or one reaching past the page, is not shifted; only its top row is
  // blanked.
  if (gViewEnd > kPageRows || gViewTop + 1 >= gViewEnd) {
    if (gViewTop < gViewEnd && gViewTop < kPageRows) BlankRow(gViewTop);
    return;
  }
  // With top 20 and end 24, rows 21 to 23 move to 20 to 22 and row 23 is blanked. The ranges
  // overlap, so this must be memmove.
  std::memmove(Cell(0, gViewTop), Cell(0, gViewTop + 1), static_cast<size_t>(gViewEnd - gViewTop - 1) * kPageRowBytes);
  BlankRow(gViewEnd - 1);
}

void StoreCell(uint8_t c) {
  if (RowInView(gCursorY) && gCursorX < gViewWidth && gCursorX < kPageColumns) {
    uint8_t* p = Cell(gCursorX, gCursorY);
    p[0] = c;
    p[1] = static_cast<uint8_t>(gTextAttribute);
  }
  // The cursor advances even when the cell was clipped, so the column still counts the whole text.
  ++gCursorX;
}

void LineFeed() {
  if (gCurrentViewport == kNoFeedViewport) return;
  gCursorX = 0;
  if (gViewTop >= gViewEnd) return;
  // On the last row or below it, the cursor is held at the last row and the region scrolls
  // instead.
  if (gCursorY + 1 >= gViewEnd) {
    gCursorY = gViewEnd - 1;
    ScrollViewportUp();
  } else {
    ++gCursorY;
  }
}

void Backspace() {
  // Does nothing at column 0, so it never goes back to the previous row, nor when the cursor has
  // run past the page width.
  if (gCursorX == 0 || gCursorX >= kPageColumns) return;
  --gCursorX;
  if (RowInView(gCursorY) && gCursorX < gViewWidth) {
    uint8_t* p = Cell(gCursorX, gCursorY);
    p[0] = ' ';
    p[1] = kNormalAttribute;
  }
}

void Tab() {
  // In the code view outside source mode the stops are shifted by 5 (columns 5, 13, 21), elsewhere
  // they are multiples of 8. At least one blank is written even when the cursor is already on a
  // stop.
  int margin = (gCurrentViewport == kCodeViewport && !gCodeViewSourceMode) ? 5 : 0;
  do StoreCell(' ');
  while ((gCursorX - margin) % 8 != 0);
}

void WriteTrailByte(uint8_t c) {
  if (RowInView(gCursorY) && gCursorX < gViewWidth) {
    // The pair is stored only when both halves fit. With one column left, that column becomes a
    // blank, so half a character is never shown; the cursor moves by 2 either way.
    if (gCursorX + 2 <= gViewWidth) {
      uint8_t* p = Cell(gCursorX, gCursorY);
      p[0] = gPendingLead;
      p[1] = static_cast<uint8_t>(gTextAttribute);
      p[2] = c;
      p[3] = static_cast<uint8_t>(gTextAttribute);
    } else {
      Cell(gCursorX, gCursorY)[0] = ' ';
      Cell(gCursorX, gCursorY)[1] = static_cast<uint8_t>(gTextAttribute);
    }
  }
  gCursorX += 2;
}

}  // namespace

void ResetViewports() {
  for (int i = 0; i < kViewportCount; ++i) gSlots[i] = kInitialSlots[i];
  gCurrentViewport = 0;
  StoreCurrent(gSlots[0]);
  gViewportStackDepth = 0;
  gViewWidth = kPageColumns;
  gTextAttribute = kNormalAttribute;
  gLeadPending = false;
}

void AllocTextPage() {
  std::memset(gTextPage, 0, sizeof gTextPage);
  ResetScrollBack();
  // The cells the cursor covered are gone, so it is forgotten rather than restored.
  gBlockRow = 0xFFFF;
  gBlockCells = 0;
}

void SetConsoleGeometry(int changedKind) {
  // Has to come before the row counts change, because the live rows are put back where the old
  // layout had them.
  ReturnToLiveEnd();
  uint16_t oldColumns = gCaptureLimit;
  gCaptureLimit = kPageColumns;
  // Keeps the amount by which the view was narrower than the old limit: with a limit of 100 and a
  // width of 90, the new width is 10 below kPageColumns.
  gViewWidth = static_cast<uint16_t>(kPageColumns - (oldColumns > gViewWidth ? oldColumns - gViewWidth : 0));
  if (gCodeRows + gCommandRows > kMaxConsoleRows) {
    // When the two windows together are too tall, the one being resized keeps its rows up to the
    // maximum and the other gets what remains.
    if (changedKind == kCommandWindowKind) {
      if (gCommandRows > kMaxConsoleRows) gCommandRows = kMaxConsoleRows;
      gCodeRows = static_cast<uint16_t>(kMaxConsoleRows - gCommandRows);
    } else {
      if (gCodeRows > kMaxConsoleRows) gCodeRows = kMaxConsoleRows;
      gCommandRows = static_cast<uint16_t>(kMaxConsoleRows - gCodeRows);
    }
  }
  int rows = gCodeRows + gCommandRows;
  gConsoleRows = static_cast<uint16_t>(rows);

  Viewport scratch;
  Viewport& command = ViewportWords(0, scratch);
  // The cursor keeps its distance from the end row, inside the region.
  int fromEnd = command.end > command.cursorY ? command.end - command.cursorY : 1;
  command.end = static_cast<uint16_t>(rows);
  // With the end at 40 and the cursor on row 38 the distance is 2, so a new end of 50 puts it on
  // row 48.
  int row = command.end - fromEnd;
  if (row < gCodeRows) row = gCodeRows;
  command.cursorY = static_cast<uint16_t>(row);
  if (gCurrentViewport == 0) StoreCurrent(command);
  SetCommandRegionTop(gCodeRows);
}

void SetCommandRegionTop(int top) {
  Viewport scratch;
  Viewport& command = ViewportWords(0, scratch);
  command.top = static_cast<uint16_t>(top);
  if (gCurrentViewport == 0) StoreCurrent(command);
  Viewport& code = ViewportWords(kCodeViewport, scratch);
  // Row top - 1 belongs to neither region: with top 20 the code view ends after row 18 and row 19
  // separates the two.
  code.end = static_cast<uint16_t>(top > 0 ? top - 1 : 0);
  if (gCurrentViewport == kCodeViewport) StoreCurrent(code);
}

void ClearViewport() {
  if (gCurrentViewport == 0) ReturnToLiveEnd();
  for (int r = gViewTop; r < gViewEnd && r < kPageRows; ++r) BlankRow(r);
  LocateCursor(0, gViewTop);
}

void ClearTextRows(int n) {
  if (n > kPageRows) n = kPageRows;
  for (int r = 0; r < n; ++r) BlankRow(r);
}

void LocateCursor(int column, int row) {
  gCursorX = static_cast<uint16_t>(column);
  gCursorY = static_cast<uint16_t>(row);
}

int ConsoleLastRow() {
  Viewport v = GetViewport(0);
  return v.end > 0 ? v.end - 1 : 0;
}

Viewport GetViewport(int n) {
  Viewport scratch;
  return ViewportWords(n, scratch);
}

// Saves the live words into slot a, so a must be the current viewport, and loads slot b. Setting
// gCurrentViewport is left to the caller. The result is the byte offset of the new cursor cell in
// the page.
uint32_t ExchangeViewport(int a, int b) {
  gSlots[a] = {gCursorX, gCursorY, gViewTop, gViewEnd};
  StoreCurrent(gSlots[b]);
  return static_cast<uint32_t>(gCursorY) * kPageRowBytes + gCursorX * 2;
}

void RestoreDefaultViewport() {
  ExchangeViewport(gCurrentViewport, 0);
  gCurrentViewport = 0;
  // An abort may leave pushes behind; the next command starts with an empty stack.
  gViewportStackDepth = 0;
  gViewWidth = kPageColumns;
  // A colour sequence cut short must not swallow the first byte of the next output.
  if (gTextAttribute == kAwaitingColour) gTextAttribute = kNormalAttribute;
}

// Flag 0 pushes the current viewport, width and attribute and enters the scratch viewport; any
// other flag pops them. Nested pushes share the scratch slot, so its cursor carries on. A push on
// a full stack or a pop on an empty one changes nothing.
void SwitchViewport(uint16_t attribute, int flag) {
  if (flag == 0) {
    if (gViewportStackDepth >= kViewportStackDepth) return;
    gViewportStack[gViewportStackDepth++] = {gCurrentViewport, gViewWidth, gTextAttribute};
    gTextAttribute = attribute;
    gViewWidth = kPageColumns;
    ExchangeViewport(gCurrentViewport, kScratchViewport);
    gCurrentViewport = kScratchViewport;
    return;
  }
  if (gViewportStackDepth == 0) return;
  const StackEntry& e = gViewportStack[--gViewportStackDepth];
  gTextAttribute = e.attribute;
  gViewWidth = e.width;
  ExchangeViewport(kScratchViewport, e.viewport);
  gCurrentViewport = e.viewport;
}

void PutPageChar(uint8_t c) {
  // Bytes 1 to 7 after 0xFF choose a colour and are used up. Any other byte selects attribute 3
  // and is then handled as ordinary output.
  if (gTextAttribute == kAwaitingColour) {
    if (c >= 1 && c <= 7) {
      gTextAttribute = kColourBytes[c];
      return;
    }
    gTextAttribute = 3;
  }
  // The lead byte has not moved the cursor yet; the pair is written once the trail arrives. Any
  // other byte turns the lead into a blank and is then processed itself.
  if (gLeadPending) {
    gLeadPending = false;
    if (IsSjisTrailByte(c)) {
      WriteTrailByte(c);
      return;
    }
    // A lead byte without its trail keeps its cell as a blank.
    StoreCell(' ');
  }
  if (IsPageControl(c)) {
    switch (c) {
      case '\r': gCursorX = 0; break;
      case '\n': LineFeed(); break;
      case '\b': Backspace(); break;
      case '\t': Tab(); break;
      case 0xFF: gTextAttribute = kAwaitingColour; break;
      default: gTextAttribute = kNormalAttribute; break;  // 0xFE
    }
    return;
  }
  // Beyond the page width bytes are only counted, until a carriage return or line feed brings the
  // cursor back.
  if (gCursorX >= kPageColumns) {
    ++gCursorX;
    return;
  }
  if (gLanguage == 1 && IsSjisLeadByte(c)) {
    // In the last column there is no cell for a trail byte, so the lead becomes a blank at once.
    if (gCursorX == kPageColumns - 1) {
      StoreCell(' ');
    } else {
      gPendingLead = c;
      gLeadPending = true;
    }
    return;
  }
  StoreCell(c);
}

void PutScreenChar(uint8_t c) {
  // The observer comes before the console check, so it receives command output even while nothing
  // is drawn.
  if (gObserver && gCurrentViewport == 0) gObserver(c);
  if (!gInConsole && gCurrentViewport == 0) return;
  if (gCurrentViewport == 0) {
    // The live rows must be back before the byte is stored, or it would land among rows that show
    // older lines.
    ReturnToLiveEnd();
    PutScrollBackChar(c);
  }
  PutPageChar(c);
}

void PutScreenText(const uint8_t* text, uint32_t n) {
  if (gObserver)
    for (uint32_t i = 0; i < n; ++i) gObserver(text[i]);
  if (!gInConsole) return;
  ReturnToLiveEnd();
  // With a colour or a trail byte outstanding, the first byte is not plain text, so the run goes
  // through the full interpreter byte by byte.
  if (gTextAttribute == kAwaitingColour || gLeadPending) {
    for (uint32_t i = 0; i < n; ++i) {
      PutScrollBackChar(text[i]);
      PutPageChar(text[i]);
    }
    return;
  }
  // Passes the column where the run starts, so it must come before gCursorX is advanced below.
  PutScrollBackText(text, n, gCursorX);
  // Plain cells: they land in the cursor row up to the stored width; the cursor moves on.
  const uint32_t x = gCursorX;
  const uint32_t stored = gViewWidth < kPageColumns ? gViewWidth : kPageColumns;
  if (RowInView(gCursorY) && x < stored) {
    uint8_t* cell = Cell(static_cast<int>(x), gCursorY);
    const uint8_t attribute = static_cast<uint8_t>(gTextAttribute);
    // With 80 stored columns, the cursor at 75 and 10 bytes, 5 cells are written and the cursor
    // ends at 85.
    const uint32_t cells = n < stored - x ? n : stored - x;
    for (uint32_t i = 0; i < cells; ++i) {
      cell[2 * i] = text[i];
      cell[2 * i + 1] = attribute;
    }
  }
  gCursorX = static_cast<uint16_t>(x + n);
}

// Redraws one row without feeding the observer or the scroll-back, then puts the cursor and
// attribute back. The text is stored only if the row lies inside the current viewport; otherwise
// the row is just blanked.
void DrawPageRow(int row, const uint8_t* text, uint32_t length) {
  if (row < 0 || row >= kPageRows) return;
  uint16_t x = gCursorX, y = gCursorY, attribute = gTextAttribute;
  bool leadPending = gLeadPending;
  BlankRow(row);
  LocateCursor(0, row);
  gTextAttribute = kNormalAttribute;
  gLeadPending = false;
  // Stops before a line feed, which would move to another row or scroll the region.
  for (uint32_t i = 0; i < length && text[i] != '\n'; ++i) PutPageChar(text[i]);
  LocateCursor(x, y);
  gTextAttribute = attribute;
  gLeadPending = leadPending;
}

uint8_t GetPageCell(int column, int row) {
  if (column < 0 || column >= kPageColumns || row < 0 || row >= kPageRows) return 0;
  return Cell(column, row)[1];
}

void SetPageCell(int column, int row, uint8_t attribute) {
  if (column < 0 || column >= kPageColumns || row < 0 || row >= kPageRows) return;
  Cell(column, row)[1] = attribute;
}

void ShowBlockCursor(int column, int row) {
  if (gBlockRow != 0xFFFF && (gBlockColumn != column || gBlockRow != row)) HideBlockCursor();
  if (gBlockRow != 0xFFFF) return;
  if (column < 0 || column >= kPageColumns || row < 0 || row >= kPageRows) return;
  // A cell whose low four bits are 0 gets no cursor, since the swapped attribute below would be 0.
  if ((GetPageCell(column, row) & 0x0F) == 0) return;
  // On a double-byte character the cursor covers both halves.
  gBlockCells = (IsSjisLeadByte(Cell(column, row)[0]) && column + 1 < kPageColumns) ? 2 : 1;
  for (int i = 0; i < gBlockCells; ++i) {
    uint8_t a = GetPageCell(column + i, row);
    gBlockSaved[i] = a;
    // The low four bits move to the high ones: attribute 7 is shown as 0x70.
    gBlockShown[i] = static_cast<uint8_t>((a & 0x0F) << 4);
    SetPageCell(column + i, row, gBlockShown[i]);
  }
  gBlockColumn = static_cast<uint16_t>(column);
  gBlockRow = static_cast<uint16_t>(row);
}

void HideBlockCursor() {
  if (gBlockRow == 0xFFFF) return;
  // Cells written over since keep what was written.
  for (int i = 0; i < gBlockCells; ++i)
    if (GetPageCell(gBlockColumn + i, gBlockRow) == gBlockShown[i]) SetPageCell(gBlockColumn + i, gBlockRow, gBlockSaved[i]);
  gBlockRow = 0xFFFF;
  gBlockCells = 0;
}

void SetConsoleScreenObserver(void (*observer)(uint8_t)) { gObserver = observer; }

void RequestRefresh() {
  // Outside the console no request is made and control is not yielded.
  if (!gInConsole) return;
  gRequestCode = REQ_REFRESH_VIEWS;
  YieldToGui();
}
