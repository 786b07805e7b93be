/*
 * Shows parts of the shared text page in terminal windows, and passes keys and window events to
 * the engine and engine requests back to the windows. Input goes through globals: a handler fills
 * gKeyCode, gKeyChar, gKeyModifiers or gGuiEventKind and then pumps. The pump runs the engine,
 * repaints rows whose cells changed, and places the carets. One code window at a time is live on
 * the page, and another one paints from its own frozen copy in shown_. Requests travel the other
 * way, through ServeInterpreterRequest, with their arguments and results in the gRequest globals.
 */
#include "frontend/main_window.h"

#include <QAbstractSlider>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "codeview/code_view.h"
#include "codeview/code_view_scroll.h"
#include "codeview/code_view_state.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/scroll_back_ring.h"
#include "engine/sjis.h"
#include "engine/text_page.h"
#include "frontend/app_commands.h"
#include "frontend/code_windows.h"
#include "frontend/dialogs.h"
#include "frontend/frame.h"
#include "frontend/inspect_window.h"
#include "frontend/memory_window.h"
#include "frontend/target_views.h"
#include "frontend/watch_views.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_clock.h"
#include "target/run/run_control.h"

// The code window that reads the text page directly. It may be null, so callers test it before
// use.
TCODEWindow* gActiveMainWindow = nullptr;
// The terminal window that holds the focus, or null. The kill-focus handler and the destructor
// reset it only if it still names that window, so a focus already taken by another one is kept.
TMainWindow* gFocusWindow = nullptr;

namespace {

// Upper limit for the rows reported to the engine. A code window adds two to it, so gCodeRows is
// at most 80.
constexpr int kMaxRows = 78;
constexpr int kEsc = 27;

// A code view row's bar, by the attribute of its first cell past the mark columns.
bool RowWithBar(const uint8_t* cells, uint8_t attribute) { return cells && cells[kMarkColumns * 2 + 1] == attribute; }

struct KeyRow {
  int key;
  uint16_t code;
};
constexpr KeyRow kKeyCodes[] = {
    {Qt::Key_PageDown, KEY_PAGE_DOWN}, {Qt::Key_PageUp, KEY_PAGE_UP}, {Qt::Key_Insert, KEY_INSERT},
    {Qt::Key_Delete, KEY_DELETE},      {Qt::Key_Up, KEY_UP},          {Qt::Key_Left, KEY_LEFT},
    {Qt::Key_Right, KEY_RIGHT},        {Qt::Key_Down, KEY_DOWN},      {Qt::Key_Home, KEY_HOME},
    {Qt::Key_Clear, KEY_HOME},         {Qt::Key_End, KEY_END},        {Qt::Key_Help, KEY_END},
};

// Returns 0 for a key that has no engine code, which sends EvKeyDown on to the typed text. The
// function keys are computed from their distance to F1, so both numberings must run without gaps:
// F3 gives KEY_F1 + 2.
uint16_t TranslateKey(int key) {
  for (const KeyRow& k : kKeyCodes)
    if (k.key == key) return k.code;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return static_cast<uint16_t>(KEY_F1 + (key - Qt::Key_F1));
  return 0;
}

// Keys that still reach the engine while a window is minimised or a mouse selection runs.
bool PassedWhileHeld(int key) {
  return key == Qt::Key_Home || key == Qt::Key_Clear || key == Qt::Key_Escape || key == Qt::Key_End ||
         key == Qt::Key_Help || key == Qt::Key_F5 || key == Qt::Key_F7 || key == Qt::Key_F8 || key == Qt::Key_F10;
}


// Inverts the 24 colour bits and clears the byte above them: 0x0000FF becomes 0xFFFF00.
int32_t Complement(int32_t color) { return (~color) & 0xFFFFFF; }

// A size change moves the command region and its cursor: the line being written moves with the
// cursor, the lines above it come back from the scroll-back ring, the rest is blank.
void KeepCommandRows(const Viewport& before, const Viewport& after) {
  // With the region and its cursor unmoved the rows are already right, and blanking them would be
  // wasted.
  if (before.top == after.top && before.end == after.end && before.cursorY == after.cursorY) return;
  uint8_t live[kPageRowBytes];
  bool liveShown = before.cursorY >= before.top && before.cursorY < before.end;
  // The line is saved before the blanking below, because the old and the new region may overlap
  // and the loop could wipe it.
  if (liveShown) std::memcpy(live, gTextPage + before.cursorY * kPageRowBytes, kPageRowBytes);
  for (int row = after.top; row < after.end; ++row) DrawPageRow(row, nullptr, 0);
  // With the cursor outside the new region there is no row to put the live line on, so the region
  // stays blank.
  if (after.cursorY < after.top || after.cursorY >= after.end) return;
  if (liveShown) std::memcpy(gTextPage + after.cursorY * kPageRowBytes, live, kPageRowBytes);
  RedrawLinesAbove(after.cursorY);
  // The global cursor follows only if it stood on the command cursor's row. Otherwise it belongs
  // elsewhere on the page and must not be moved.
  if (gCursorRow == before.cursorY) gCursorRow = static_cast<int16_t>(after.cursorY);
}

}  // namespace

// Null for a kind outside the table, for an empty slot and for a window that is no terminal, so
// callers can pass an unchecked kind and need just one test.
TMainWindow* TerminalWindow(int kind) {
  return kind >= 0 && kind < kDebuggerWindowKinds ? dynamic_cast<TMainWindow*>(gWindowTable[kind]) : nullptr;
}

// Null while a window of another kind, such as the watch window, is current.
TMainWindow* CurrentTerminal() {
  for (int kind : {kCommandKind, kCodeKind, kCode1Kind})
    if (TMainWindow* w = TerminalWindow(kind); w && gCurrentKind == kind) return w;
  return nullptr;
}

TMainWindow::TMainWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TOVWindow(client, kind, title) {
  // Thumb positions are thousandths of the text, not line numbers. EvScroll and REQ_SET_SCROLL_POS
  // clamp to the same 0 to 1000.
  SetScrollRange(true, 0, 1000);
}

TMainWindow::~TMainWindow() {
  if (gFocusWindow == this) gFocusWindow = nullptr;
}

// The command window is always live. A code window is live only while it is gActiveMainWindow, and
// otherwise must not read the page, whose code rows belong to the other one.
bool TMainWindow::Live() const { return Kind() == kCommandKind || gActiveMainWindow == this; }

// Maps a window row to its page row, or to -1 when the region has no such row. With a command
// region from 30 up to but not including 50, row 5 is page row 35 and row 20 gives -1.
int TMainWindow::PageRowOf(int row) const {
  if (row < 0) return -1;
  if (Kind() == kCommandKind) {
    Viewport command = GetViewport(0);
    int page = command.top + row;
    return page < command.end ? page : -1;
  }
  int page = row + 1;  // page row 0 is the code view's title
  return page < GetViewport(1).end ? page : -1;
}

int TMainWindow::MinHeight() { return LineHeight() * 2; }

// Draws one row from its cells, which are pairs of a character byte and an attribute byte. The row
// is filled first, so columns past the page's width get the background too. The row below is
// needed just for the height of the breakpoint underline, and may be null.
void TMainWindow::DrawRow(QImage& image, int row, const uint8_t* cells, const uint8_t* below) {
  gui::UDC dc(image);
  dc.SelectFont(Font());
  const int32_t* c = Layout().colors;
  int cw = CharWidth(), lh = LineHeight();
  int end = std::min(Columns(), kPageColumns);
  int y = row * lh;
  dc.FillRect(QRect(0, y, Columns() * cw, lh), gui::UBrush(c[0]));
  for (int col = 0; col < end;) {
    uint8_t attr = cells[col * 2 + 1];
    // A lead byte takes its trail byte along even if that has another attribute or lies one column
    // past the window's edge. The page width still bounds the run, so text below cannot overflow.
    int stop = col;
    // Runs of one attribute; a double-byte character stays whole.
    while (stop < end && cells[stop * 2 + 1] == attr) stop += IsSjisLeadByte(cells[stop * 2]) && stop + 1 < kPageColumns ? 2 : 1;
    // The layout's colours are used as background c[0], text c[1] and accent c[2]. The attributes
    // listed recolour the run, and the rest are drawn plain.
    int32_t back = c[0], fore = c[1];
    bool plain = false;
    switch (attr) {
      case 3: fore = c[2]; break;
      case 32:
      case 48: back = c[2], fore = c[0]; break;
      case 96: back = Complement(c[0]), fore = Complement(c[1]); break;
      case 112: back = c[1], fore = c[0]; break;
      default: plain = true; break;
    }
    char text[kPageColumns];
    int n = stop - col;
    for (int i = 0; i < n; ++i) text[i] = cells[(col + i) * 2] ? static_cast<char>(cells[(col + i) * 2]) : ' ';
    int first = 0, last = n;
    if (plain) {  // blanks around the text are only filled
      while (first < last && text[first] == ' ') ++first;
      while (last > first && text[last - 1] == ' ') --last;
    }
    // The whole run is filled, including the blanks trimmed from the text, since the text call
    // covers only the cells from first to last.
    dc.FillRect(QRect(col * cw, y, n * cw, lh), gui::UBrush(back));
    dc.SetBkColor(back);
    dc.SetTextColor(fore);
    if (last > first) dc.TextCells((col + first) * cw, y, text + first, last - first);
    col = stop;
  }
  // A breakpoint row is underlined on its bottom pixel row; above the PC bar, whose colour may
  // be the line's, one pixel higher so that a pixel of background keeps them apart.
  if (end > kMarkColumns && RowWithBar(cells, kBreakBarAttribute)) {
    // With 16-pixel lines, row 3 starts at 48: the underline is at 63, or at 62 above the PC bar.
    const int line = y + lh - (RowWithBar(below, kPcBarAttribute) ? 2 : 1);
    dc.Line(0, line, end * cw - 1, line, gui::UPen(c[1]));
  }
}

// A live window forgets what it has shown, so that every row counts as changed and is drawn from
// the page. A frozen one has nothing but shown_ to draw from and must keep it.
void TMainWindow::EvPaint(QImage& image) {
  if (sizing_ || IsMinimized()) return;
  {
    gui::UDC dc(image);
    dc.FillRect(image.rect(), gui::UBrush(Layout().colors[0]));
  }
  if (Live()) {
    shown_.clear();
    RepaintChangedRows();
    return;
  }
  const int rows = std::min(static_cast<int>(shown_.size()), Rows());
  // Null for a row past the copy or one that was never filled. Such a row keeps the background,
  // and as the row below it simply counts as having no PC bar.
  auto frozen = [&](int row) { return row < rows && !shown_[static_cast<size_t>(row)].empty() ? shown_[static_cast<size_t>(row)].data() : nullptr; };
  for (int row = 0; row < rows; ++row)
    if (const uint8_t* cells = frozen(row)) DrawRow(image, row, cells, frozen(row + 1));
}

// Compares the page with the cells last drawn and draws just the rows that differ, so it is cheap
// enough to call after each pump. It does nothing for a frozen window, whose copy it would
// overwrite.
void TMainWindow::RepaintChangedRows() {
  if (IsMinimized() || sizing_ || !Live()) return;
  QImage& image = Image();
  if (image.isNull()) return;
  // Rows added by a growing window start empty. They fail the size test below and are therefore
  // drawn.
  shown_.resize(static_cast<size_t>(std::max(0, Rows())));
  // Stands in for window rows that have no page row: spaces with attribute 7, which DrawRow treats
  // as plain.
  static const std::vector<uint8_t> blank = [] {
    std::vector<uint8_t> b(kPageRowBytes, 0);
    for (int i = 0; i < kPageColumns; ++i) b[static_cast<size_t>(i) * 2] = ' ', b[static_cast<size_t>(i) * 2 + 1] = 7;
    return b;
  }();
  auto pageCells = [&](int row) {
    const int page = PageRowOf(row);
    return page >= 0 ? gTextPage + static_cast<ptrdiff_t>(page) * kPageRowBytes : blank.data();
  };
  int lh = LineHeight();
  // The order from top to bottom matters: when a row is tested, shown_ for the row below still
  // holds what was drawn last time, which is how a PC bar that came or went is noticed.
  for (int row = 0; row < Rows(); ++row) {
    const uint8_t* cells = pageCells(row);
    const uint8_t* below = row + 1 < Rows() ? pageCells(row + 1) : nullptr;
    std::vector<uint8_t>& seen = shown_[static_cast<size_t>(row)];
    // A row is drawn again when the PC bar came to or left the row below: its underline moves.
    const std::vector<uint8_t>* seenBelow = below ? &shown_[static_cast<size_t>(row + 1)] : nullptr;
    const bool barWasBelow = seenBelow && seenBelow->size() == kPageRowBytes && RowWithBar(seenBelow->data(), kPcBarAttribute);
    if (seen.size() == kPageRowBytes && std::memcmp(seen.data(), cells, kPageRowBytes) == 0 &&
        barWasBelow == RowWithBar(below, kPcBarAttribute))
      continue;
    seen.assign(cells, cells + kPageRowBytes);
    DrawRow(image, row, cells, below);
    InvalidateRect(QRect(0, row * lh, Columns() * CharWidth(), lh));
  }
}

// Turns the engine's page cursor into a window cell, with -1 for both when the cursor lies outside
// this window's region. The caret is touched only if the cell changed, so handlers that need it
// built again first set caretColumn_ and caretRow_ to -1.
void TMainWindow::PlaceCaret() {
  int column = gCursorColumn, row = -1;
  if (column >= 0 && gCursorRow >= 0) {
    if (Kind() == kCommandKind) {
      Viewport command = GetViewport(0);
      if (gCursorRow >= command.top && gCursorRow < command.end) row = gCursorRow - command.top;
    } else if (Live() && gCursorRow >= 1 && gCursorRow < GetViewport(1).end) {
      row = gCursorRow - 1;
    }
  }
  if (row < 0 || row >= Rows()) column = -1, row = -1;
  if (column == caretColumn_ && row == caretRow_) return;
  caretColumn_ = static_cast<int16_t>(column);
  caretRow_ = static_cast<int16_t>(row);
  if (column < 0) {
    ShowCaret(false);
    return;
  }
  CreateCaret(CharWidth(), LineHeight());
  SetCaretPos(column * CharWidth(), row * LineHeight());
  ShowCaret(gCurrentKind == Kind());  // only the window that takes the keys shows it
}

// One round of the engine and then of the screen. The order counts: text, title and carets are
// brought up to date from what the engine has just left. While a message is pending nothing runs,
// so a key or event stored before the call is not handed over by it.
void TMainWindow::Pump() {
  if (gPendingMessage || !gFrame) return;
  gFrame->PumpEngine();
  RepaintDirtyText();
  if (gCodeTitle[0] && gActiveMainWindow) gActiveMainWindow->UpdateTitle();
  for (int kind : {kCommandKind, kCodeKind, kCode1Kind})
    if (TMainWindow* w = TerminalWindow(kind)) w->PlaceCaret();
}

void TMainWindow::PumpInterpreter() { Pump(); }

void ReLayPage() { ExecuteGuiCommand(nullptr, GOP_REDRAW_PAGE); }

// Hands a GEV_ event to the engine through the key globals. gKeyChar is cleared so that an earlier
// character is not taken along with it.
void TMainWindow::PostEvent(uint16_t event) {
  gGuiEventKind = Kind();
  gKeyCode = event;
  gKeyChar = 0;
  PumpInterpreter();
}

// The row's text without trailing blanks, and on request its attributes, cut to the same length so
// that both can be indexed together. A frozen window reads its copy, and a row without cells gives
// an empty text.
std::string TMainWindow::CopyRowText(int row, std::vector<uint8_t>* attrs) {
  std::string text;
  if (attrs) attrs->clear();
  int page = PageRowOf(row);
  const uint8_t* cells = nullptr;
  if (!Live()) {
    if (row >= 0 && row < static_cast<int>(shown_.size()) && !shown_[static_cast<size_t>(row)].empty())
      cells = shown_[static_cast<size_t>(row)].data();
  } else if (page >= 0) {
    cells = gTextPage + static_cast<ptrdiff_t>(page) * kPageRowBytes;
  }
  if (!cells) return text;
  int end = std::min(Columns(), kPageColumns);
  for (int col = 0; col < end; ++col) {
    text += cells[col * 2] ? static_cast<char>(cells[col * 2]) : ' ';
    if (attrs) attrs->push_back(cells[col * 2 + 1]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (attrs) attrs->resize(text.size());
  return text;
}

// A code window that shows disassembly, or the twin's frozen copy, has no lines beyond its rows:
// the engine numbers a disassembly search by window rows.
bool TMainWindow::ReadsRows() const { return Kind() != kCommandKind && (!Live() || gCodeViewMode == kCodeViewDisassembly); }

bool TMainWindow::GetLine(int line, std::string& text) {
  if (ReadsRows()) {
    if (line < 1 || line > Rows()) return false;
    text = CopyRowText(line - 1);
    return true;
  }
  char buffer[kViewLineSize];
  if (Kind() == kCommandKind ? GetScrollBackLine(line, buffer, sizeof buffer) < 0 : GetViewLineText(buffer, line) != 0)
    return false;
  text = buffer;
  return true;
}

// An exclusive bound: a window of 20 rows that reads rows returns 21, and its last line is 20.
int TMainWindow::LineCount() {
  if (ReadsRows()) return Rows() + 1;
  return (Kind() == kCommandKind ? ScrollBackLineCount() + 1 : ViewLineCount()) + 1;
}

void TMainWindow::EvSize(QSize client) {
  // While the flag is set EvPaint and RepaintChangedRows return at once, so the base class can
  // resize without rows being drawn for a page layout that is not yet adjusted.
  sizing_ = true;
  TOVWindow::EvSize(client);
  sizing_ = false;
  if (IsMinimized()) return;
  // A frozen window has no part in the page, so its size must not change the engine's row counts.
  if (!Live()) {
    RepaintAll();
    return;
  }
  ApplyRows();
}

// Gives the engine this window's new height and lays the page out again. The viewport is read
// before SetConsoleGeometry changes it, because KeepCommandRows needs the old and the new place of
// the command region.
void TMainWindow::ApplyRows() {
  int rows = std::min(Rows(), kMaxRows);
  if (Kind() == kCommandKind) gCommandRows = static_cast<uint16_t>(rows);
  else gCodeRows = static_cast<uint16_t>(rows + 2);  // the title row and the split row
  Viewport before = GetViewport(0);
  SetConsoleGeometry(Kind());
  // The engine may be writing into the code view (a stop shown in the twin): the command rows
  // are put back through the command viewport all the same.
  uint16_t viewport = gCurrentViewport;
  if (viewport != 0) ExchangeViewport(viewport, 0);
  KeepCommandRows(before, GetViewport(0));
  // Undoes the exchange above, so that the engine goes on writing in the viewport it was using.
  if (viewport != 0) ExchangeViewport(0, viewport);
  gGuiEventKind = Kind();
  ReLayPage();
  // The page has been laid out anew, so what was drawn before is no basis for comparison.
  shown_.clear();
  RepaintAll();
  // The other live window's rows moved with the region between them.
  if (TMainWindow* other = Kind() == kCommandKind ? gActiveMainWindow : TerminalWindow(kCommandKind)) other->RepaintAll();
}

// Copies the page rows into shown_, from which the window is painted once it is no longer live. It
// has to run while the page still holds this window's text. Rows without a page row stay empty and
// are skipped when painting.
void TMainWindow::FreezeRows() {
  shown_.assign(static_cast<size_t>(std::max(0, Rows())), {});
  for (int row = 0; row < Rows(); ++row)
    if (int page = PageRowOf(row); page >= 0) {
      const uint8_t* cells = gTextPage + static_cast<ptrdiff_t>(page) * kPageRowBytes;
      shown_[static_cast<size_t>(row)].assign(cells, cells + kPageRowBytes);
    }
}

// A chain of filters, where the first that takes the key ends it: pasted input, the base class,
// held states, menus, then Esc, special keys and typed text. Moving a step changes which of them
// wins. Every path returns true, so no key is passed on from here.
bool TMainWindow::EvKeyDown(int key, uint16_t modifiers, const QString& text) {
  if (gQueuedInput && *gQueuedInput) {  // a key stops pasted text being fed; the key itself is lost
    gQueuedInput = nullptr;
    return true;
  }
  if (TOVWindow::EvKeyDown(key, modifiers, text)) return true;
  if ((modifiers & (gui::kModCtrl | gui::kModAlt)) == (gui::kModCtrl | gui::kModAlt)) return true;
  bool selecting = MouseState() == kMouseSelecting || MouseState() == kMouseBelow || MouseState() == kMouseAbove;
  if ((IsMinimized() || selecting) && !PassedWhileHeld(key)) return true;
  if (key == Qt::Key_F10 && modifiers == gui::kModAlt) {  // the context menu at the caret
    // The menu opens one cell right of and below the caret's corner. A caret at column 4, row 2
    // with cells of 8 by 16 gives (40, 48); a hidden caret, stored as -1, counts as cell 0.
    EvRButtonDown(QPoint((std::max<int>(caretColumn_, 0) + 1) * CharWidth(), (std::max<int>(caretRow_, 0) + 1) * LineHeight()), 0);
    return true;
  }
  if (MenuKey(key, modifiers)) return true;
  gKeyModifiers = modifiers;
  if (key == Qt::Key_Escape) {
    gKeyChar = kEsc;
    gKeyCode = 0;
    PumpInterpreter();
    return true;
  }
  if (uint16_t code = TranslateKey(key)) {
    gKeyCode = code;
    gKeyChar = 0;
    PumpInterpreter();
    return true;
  }
  // The engine takes CP932 bytes, not Unicode. Enter, Backspace and Tab replace whatever text came
  // with the key, and Ctrl+C becomes byte 3.
  std::string bytes = gui::ToCp932(text);
  if (key == Qt::Key_Return || key == Qt::Key_Enter) bytes = "\r";
  else if (key == Qt::Key_Backspace) bytes = "\b";
  else if (key == Qt::Key_Tab) bytes = "\t";
  // Ctrl and a letter types its control character whatever text the platform gave.
  if ((modifiers & gui::kModCtrl) && key >= Qt::Key_A && key <= Qt::Key_Z) bytes = std::string(1, static_cast<char>(key - Qt::Key_A + 1));
  if (bytes.empty()) {  // a modifier alone: the engine sees the shift state
    PumpInterpreter();
    return true;
  }
  for (char c : bytes) {
    // The byte is sign-extended to 16 bits, so that 0x82 arrives as 0xFF82 while ASCII is
    // unchanged. A double-byte character takes two pumps, one for each byte.
    gKeyChar = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c)));
    gKeyCode = 0;
    gKeyModifiers = modifiers;
    PumpInterpreter();
  }
  return true;
}

// The answer is cleared first, so a pump that returns without running the engine reads as false
// and not as the answer to an earlier event. Bit 0 of the engine's answer is the result.
bool TMainWindow::ScrollOneLine(uint16_t event) {
  gScrollAnswer = 0;
  PostEvent(event);
  return (gScrollAnswer & 1) != 0;
}

bool TMainWindow::ScrollLineUp() { return ScrollOneLine(GEV_LINE_UP); }
bool TMainWindow::ScrollLineDown() { return ScrollOneLine(GEV_LINE_DOWN); }

// A release only refreshes the shift state. Ctrl and Alt held together are ignored here as they
// are on key down.
void TMainWindow::EvKeyUp(int, uint16_t modifiers) {
  if ((modifiers & (gui::kModCtrl | gui::kModAlt)) == (gui::kModCtrl | gui::kModAlt)) return;
  gKeyModifiers = modifiers;
  PumpInterpreter();
}

void TMainWindow::EvScroll(bool vertical, int action, int position) {
  if (!vertical) return;
  uint16_t event = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: event = GEV_LINE_UP; break;
    case QAbstractSlider::SliderSingleStepAdd: event = GEV_LINE_DOWN; break;
    case QAbstractSlider::SliderPageStepSub: event = GEV_PAGE_UP; break;
    case QAbstractSlider::SliderPageStepAdd: event = GEV_PAGE_DOWN; break;
    case QAbstractSlider::SliderToMinimum: event = GEV_TOP; break;
    case QAbstractSlider::SliderToMaximum: event = GEV_BOTTOM; break;
    case QAbstractSlider::SliderMove: event = GEV_THUMB_TRACK; break;
    case gui::kScrollThumbReleased: event = GEV_THUMB_POSITION; break;
    default: return;
  }
  // The position is stored for every action, although line and page steps are told apart by the
  // event code alone.
  gGuiEventValue = static_cast<int16_t>(std::clamp(position, 0, 1000));
  PostEvent(event);
}

// The code cursor bar should be on exactly when the window is a code window. If it is not so, the
// toggle is followed by a pump to let the engine act on it.
void TMainWindow::MatchCodeCursor() {
  bool on = CodeCursorBarOn();
  if (on == (Kind() != kCommandKind)) return;
  ToggleCodeCursor();
  Pump();
}

void TMainWindow::EvActivate(bool active) {
  if (active) {
    // A running target is stopped first, since MatchCodeCursor needs the engine to respond to its
    // pump.
    ForceBreakTarget(true);
    MatchCodeCursor();
  }
  TOVWindow::EvActivate(active);
  if (!active) {
    ShowCaret(false);
    return;
  }
  // Forgetting the cell makes PlaceCaret create the caret again even if the cursor has not moved.
  caretColumn_ = caretRow_ = -1;
  PlaceCaret();
}

void TMainWindow::EvSetFocus() {
  if (gPendingMessage & 0x8000) return;
  // A click gives the focus before its window becomes current: a switch. The focus coming back to
  // the current window (a dialog closed, the frame came to the front) is none, and a code cursor
  // that a stop has just given back is the keyboard's way to the code window: it stays.
  const bool switching = gCurrentKind != Kind();
  ForceBreakTarget(switching);
  if (switching) MatchCodeCursor();
  gFocusWindow = this;
  caretColumn_ = caretRow_ = -1;
  PlaceCaret();
}

void TMainWindow::EvKillFocus() {
  ShowCaret(false);
  if (gFocusWindow == this) gFocusWindow = nullptr;
}

void TMainWindow::EvLButtonDown(QPoint p, uint16_t modifiers) {
  ShowCaret(false);
  TOVWindow::EvLButtonDown(p, modifiers);
}

void TMainWindow::EvLButtonUp(QPoint p) {
  TOVWindow::EvLButtonUp(p);
  // The caret hidden by the button press comes back only if it had a place and this window is the
  // one that takes the keys.
  if (caretColumn_ >= 0 && gCurrentKind == Kind()) ShowCaret(true);
}

void RepaintDirtyText() {
  if (TMainWindow* w = TerminalWindow(kCommandKind)) w->RepaintChangedRows();
  if (gActiveMainWindow) gActiveMainWindow->RepaintChangedRows();
}

namespace {

// Reads four bytes, lowest first: 34 12 00 00 (hex) is 0x1234. The top byte is widened to unsigned
// before the shift, which would otherwise reach the sign bit.
uint32_t GetWord(const uint8_t* b, int at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void PutWord(uint8_t* b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Runs a search described by the engine's block and writes the outcome into the same block. Words
// at 0 to 16 are input, those at 48 to 60 the result, and the direction at 4 is both, so the block
// must be at least 64 bytes long.
void FindInMainWindow(TMainWindow* window, uint8_t* block) {
  uint32_t mode = GetWord(block, 0), direction = GetWord(block, 4);
  bool again = (mode & 0x1000) || (direction & 1);
  window->SetFindForward((direction & 2) == 0);
  int lastLine = static_cast<int32_t>(GetWord(block, 16));
  int lastColumn = block[12] | (block[13] << 8);
  // The last match is where the search resumes. A line of zero or below means there was none, and
  // the match gets length 0.
  window->SetMatch(lastLine, lastColumn, lastLine > 0 ? 1 : 0);
  int found = SearchWindowText(window, again, static_cast<int32_t>(GetWord(block, 8)), 0);
  PutWord(block, 48, static_cast<uint32_t>(found));
  // Written even if nothing was found, and as 0 or 2, which drops the repeat bit from the
  // direction.
  PutWord(block, 4, window->FindForward() ? 0 : 2);
  if (!found) return;
  PutWord(block, 52, static_cast<uint32_t>(window->MatchLine() - 1));
  PutWord(block, 56, static_cast<uint32_t>(window->MatchColumn()));
  PutWord(block, 60, static_cast<uint32_t>(window->MatchColumn() + window->MatchLength()));
}

// Carries out one request of the engine. The text is repainted first, so that a dialog opens over
// the current page. Windows may be closed at this point, hence the null test in nearly every case.
void ServeInterpreterRequest(uint16_t request) {
  RepaintDirtyText();
  TMainWindow* current = CurrentTerminal();
  switch (request) {
    case REQ_OPEN_INSPECT:
      ServeOpenInspectRequest();
      break;
    case REQ_MODULE_DIALOG:
      RunModuleDialog(current ? static_cast<QWidget*>(current) : gFrame);
      break;
    case REQ_HISTORY_DIALOG:
      if (auto* command = dynamic_cast<TCMDWindow*>(TerminalWindow(kCommandKind))) command->HistoryDialog();
      else gRequestArg3 = 0;
      break;
    case REQ_OPTION_DIALOG:
      RunOptionDialog(gFrame);
      break;
    case REQ_LINE_DIALOG:
      if (auto* code = dynamic_cast<TCODEWindow*>(current); code && code->Kind() != kCommandKind) code->LineNumberDialog();
      break;
    case REQ_FIND_TEXT:
      if (uint8_t* block = reinterpret_cast<uint8_t*>(gRequestArg1)) {
        // The engine names the area it searches (1 the command area, 2 and 4 the code view);
        // without one the current terminal window decides.
        const uint32_t area = GetWord(block, 0) & 7;
        const bool command = area ? area == 1 : current && current->Kind() == kCommandKind;
        if (TMainWindow* w = command ? TerminalWindow(kCommandKind) : gActiveMainWindow) FindInMainWindow(w, block);
      }
      break;
    case REQ_REPAINT_TEXT:
      gCursorColumn = 0;
      // Here a non-zero argument means the code window. REQ_SET_SCROLL_POS below reads its
      // argument the other way round.
      if (TMainWindow* w = gRequestArg1 ? gActiveMainWindow : TerminalWindow(kCommandKind)) w->PlaceCaret();
      break;
    case REQ_STATUS_HINT:
      // An argument of 2 gives 13 with bit 0x4000 set, that is 0x400D.
      if (current) gStatusHintId = static_cast<uint16_t>((gRequestArg1 + 11) | 0x4000);
      break;
    case REQ_HELP:
      ShowHelpContext(static_cast<int>(gRequestArg1));
      break;
    case REQ_PAGE_COPY:
      if (TMainWindow* w = current && current->Kind() == kCommandKind ? current : gActiveMainWindow) w->PageCopy();
      break;
    case REQ_CYCLE_WINDOW:
      CycleWindowKind(gRequestArg1 ? 1 : 0);
      break;
    case REQ_COPY_TEXT:
      // Ends the buffer, so the clipboard call cannot read past it even if the engine filled it
      // completely.
      gMessageText[kMessageTextSize - 1] = 0;
      gui::SetClipboardText(gMessageText);
      break;
    case REQ_TOGGLE_MAXIMIZE:
      ToggleMaximizeCurrent();
      break;
    case REQ_SET_SCROLL_POS:
      if (TMainWindow* w = gRequestArg1 ? TerminalWindow(kCommandKind) : gActiveMainWindow)
        w->SetScrollPos(true, static_cast<int>(std::clamp<intptr_t>(gRequestArg2, 0, 1000)));
      break;
    case REQ_RELOAD_LAYOUT:
      LoadProjectSection(kSectionSys | kReloadMark);
      break;
    case REQ_SWITCH_CODE_WINDOW:
      SwitchCodeWindow();
      break;
    case REQ_CHECK_CODE_ADDRESS:
      gRequestResult = CheckCodeAddress(gRequestArg1, gRequestArg2, static_cast<uint32_t>(gRequestArg3));
      break;
    case REQ_RESET_CODE_TWIN:
      ResetCodeTwin();
      break;
    case REQ_SCROLL_TO_PC:
      ScrollCodeWindowToPC();
      break;
    case REQ_SHOW_WATCH:
      // Stored as kind plus one, so that 0 can mean no window to go back to. It is set before the
      // watch window is activated, because gCurrentKind may change then, and is cleared if no
      // switch takes place.
      gReactivateKind = static_cast<uint16_t>(gCurrentKind + 1);
      if (auto* watch = dynamic_cast<TWatchWindow*>(gWindowTable[kWatchKind])) {
        watch->ShowNewWatch();
        if (gCurrentKind == kWatchKind) gReactivateKind = 0;
        else ActivateWindowKind(kWatchKind);
      } else {
        gReactivateKind = 0;
      }
      break;
    case REQ_PASTE:
      TCMDWindow::PasteClipboard();
      break;
    case REQ_REFRESH_BREAKS:
      if (auto* breaks = dynamic_cast<TBreakWindow*>(gWindowTable[kBreakKind])) breaks->Refresh((gRequestArg1 & 1) != 0);
      break;
    case REQ_REFRESH_HISTORY:
      if (TOVWindow* w = gWindowTable[kHistoryKind]; w && gWindowHooks.updateView) gWindowHooks.updateView(w, 1);
      break;
    case REQ_ACTIVATE_WINDOW:
      // The range is checked before the kind is used, and a window already current is not
      // activated again.
      if (gRequestArg1 >= 0 && gRequestArg1 < kDebuggerWindowKinds && gRequestArg1 != gCurrentKind)
        ActivateWindowKind(static_cast<int>(gRequestArg1));
      // The address is set whether or not the window had to be activated, as long as a memory
      // window exists.
      if (gRequestArg1 == kMemoryKind)
        if (TMemoryWindow* memory = MemoryView()) memory->SetAddress(static_cast<uint32_t>(gRequestArg2), 0);
      break;
    default:
      break;
  }
}

// Turns a command of the user interface into the key the engine knows for it. A value with bit
// 0x8000 is already an event code and goes through unchanged. The key globals are cleared first,
// so no modifier of an earlier key clings to the action.
void PostInterpreterAction(uint16_t action) {
  gKeyModifiers = 0;
  gKeyChar = 0;
  gKeyCode = 0;
  if (action & 0x8000) {
    gKeyCode = action;
  } else {
    switch (action) {
      case 1: gKeyCode = KEY_F1 + 9; break;  // F10 step
      case 2: gKeyCode = KEY_F1 + 7; break;  // F8 trace
      case 3: gKeyCode = KEY_F1 + 4; break;  // F5 go
      case 4:
        gKeyChar = kEsc;
        // The Esc alone has to wait for the next tick, but the state already shows that a stop was
        // asked for.
        if (gActivity == kActivityGo) ChangeActivity(kActivityStopRequested);
        break;
      case 5: gKeyCode = KEY_F1 + 6; break;  // F7 come
      case 6:
        gKeyCode = KEY_F1 + 4;
        gKeyModifiers = gui::kModCtrl;
        break;
      case 7: gKeyCode = KEY_F1 + 8; break;  // F9 breakpoint
      // An unknown action leaves the key globals empty and schedules no tick.
      default: return;
    }
  }
  // The tick hands it over, from the event loop rather than from inside the caller.
  if (gFrame) QTimer::singleShot(0, gFrame, [] { FrameTick(); });
}

namespace {
// Set while the program itself moves the keyboard to a window. ForceBreakTarget then returns at
// once, so such a move does not stop the target as a user's switch would.
bool gKeyboardMoving = false;
}  // namespace

// Activates a window without breaking into the target. The former flag value is put back rather
// than false, so that a nested call does not end the protection of the outer one.
void MoveKeyboardTo(int kind) {
  const bool was = gKeyboardMoving;
  gKeyboardMoving = true;
  ActivateWindowKind(kind);
  gKeyboardMoving = was;
}

// Sends Esc again and again until the target no longer runs. For a window switch the test is
// TargetBusy, otherwise the status bit for a running target. It gives up when there is no window
// or frame, when the engine cannot be resumed or is ending, and after the time limit, so callers
// cannot count on a stopped target.
void ForceBreakTarget(bool switching) {
  static bool trying = false;  // the pump below may activate windows, which come back here
  if (trying || gKeyboardMoving) return;
  trying = true;
  uint32_t start = host::TickCount();
  auto runs = [switching] { return switching ? TargetBusy() : (gInterpreterStatus & kStatusTargetRuns) != 0; };
  // Inside a resume (a request being served) the engine cannot be resumed to take the Esc.
  while (runs() && gActiveMainWindow && gFrame && !gFrame->Pumping() &&
         !ConsoleCoroutineEnded() && !gPendingMessage && !(gFatalExit & 1)) {
    // Set anew on every pass, because the pump in between may have used or changed the key
    // globals.
    gKeyChar = kEsc;
    gKeyCode = 0;
    if (switching) KeepKeyboardAtStop();
    // The qualified name calls this class's pump directly, whatever a derived window may put in
    // its place.
    gActiveMainWindow->TMainWindow::PumpInterpreter();
    if (gActivity == kActivityGo) ChangeActivity(kActivityStopRequested);
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it is
    // 0x20.
    if (host::TickCount() - start > 10000) break;
  }
  trying = false;
}
