/*
 * Shows a scrolling list of numbered lines with a cursor bar, search, keys and mouse handling. A
 * position is the pair top_ (first line shown) and cursorRow_ (row in the window), and their sum
 * is the cursor line. Movement changes the pair, then RedrawAfterMove or UpdateView brings the
 * image up to date. UpdateView starts from the saved pair, so a move must be stored with
 * TakeSavedPosition before it or it is lost. drawn_ remembers what each row of the image shows and
 * lets Redraw skip unchanged rows, so code that alters the pixels another way must drop the
 * entries concerned.
 */
#include "frontend/sub_window.h"

#include <QAbstractSlider>
#include <algorithm>
#include <cstdlib>

#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/sjis.h"
#include "frontend/code_windows.h"
#include "frontend/main_window.h"
#include "platform/gui/gui_services.h"

namespace {

constexpr int kThumbRange = 1000;
constexpr uint16_t kCmdFind = 482, kCmdFindAgain = 483;
constexpr int32_t kYellow = 0x00FFFF;

int32_t Complement(int32_t color) { return (~color) & 0xFFFFFF; }

bool TargetExecuting() { return (gRunState & kRunRunning) != 0; }

// Bytes of text that fit count cells without splitting a double-byte character.
int FittingBytes(const std::string& text, int count) {
  int n = 0;
  const int length = static_cast<int>(text.size());
  while (n < length) {
    // A lead byte at the very end of the text counts as one cell because its partner is absent.
    // With count 3 and two double-byte characters the result is 2, as the second would need cell
    // 4.
    int width = IsSjisLeadByte(static_cast<uint8_t>(text[static_cast<size_t>(n)])) && n + 1 < length ? 2 : 1;
    if (n + width > count) break;
    n += width;
  }
  return n;
}

// The character a key gives, -1 none: Ctrl and a letter its control character.
int CharacterOf(int key, uint16_t modifiers, const QString& text) {
  // A gives 1 and Z gives 26, so Ctrl+C arrives in EvChar as 3 whatever text the key event
  // carries.
  if ((modifiers & gui::kModCtrl) && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    default: break;
  }
  std::string bytes = gui::ToCp932(text);
  // A key without text, or one whose character takes two bytes in CP932, gives no character.
  return bytes.size() == 1 ? static_cast<uint8_t>(bytes[0]) : -1;
}

}  // namespace

TSubWindow::TSubWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TOVWindow(client, kind, title) {
  setObjectName("TSubWindow");  // the window class; each view names its own
  Commands().On(kCmdFind, [this] { FindText(false); }, [](gui::CommandEnabler& ce) { ce.Enable(!TargetExecuting()); });
  Commands().On(kCmdFindAgain, [this] { FindText(true); },
                [](gui::CommandEnabler& ce) { ce.Enable(HasSearchText() && !TargetExecuting()); });
}

// ---- Lines ----

bool TSubWindow::SaysTargetRuns() const { return showsStoppedState_ && (gRunState & kRunRunning); }

bool TSubWindow::RowShown(int row) const {
  // While the running notice is shown, row 0 carries it and the other rows count as empty.
  return row >= 0 && (SaysTargetRuns() ? row == 0 : top_ + static_cast<uint32_t>(row) < lineCount_);
}

// Returns 1 when the text is already settled: a pending message, the running notice, or nothing
// for a line past the end. It returns 0 with text untouched when the line exists and its content
// is still to be supplied. Callers take the result as the row's attribute.
int TSubWindow::GetLine(uint16_t, uint32_t line, std::string& text) {
  if (gPendingMessage) {
    text = BoxText(LoadStringText(gPendingMessage & 0x7FFF));
    if (text.size() > kViewLineMax) text.resize(kViewLineMax);
    return 1;
  }
  if (SaysTargetRuns()) {
    text = BoxText(LoadMessageText(MSG_TARGET_RUNNING));
    return 1;
  }
  if (line >= lineCount_) {
    text.clear();
    return 1;
  }
  return 0;
}

bool TSubWindow::GetLine(int line, std::string& text) {
  // Lines count from 1 here and from 0 in the other GetLine, hence the subtraction below.
  if (line < 1 || static_cast<uint32_t>(line) > lineCount_) return false;
  GetLine(kSearchRow, static_cast<uint32_t>(line - 1), text);
  return true;
}

std::string TSubWindow::CopyRowText(int row, std::vector<uint8_t>* attrs) {
  std::string text;
  int attribute = kLineHidden;
  if (RowShown(row))
    attribute = GetLine(static_cast<uint16_t>(row), top_ + static_cast<uint32_t>(row), text);
  if (attribute == kLineHidden) text.clear();
  // The attributes reach at least to the last column, so the blank cells after a short text have
  // one too.
  if (attrs) attrs->assign(std::max(text.size(), static_cast<size_t>(Columns())), static_cast<uint8_t>(attribute));
  return text;
}

// ---- Drawing ----

bool TSubWindow::Drawable() { return !Image().isNull() && !IsMinimized(); }

void TSubWindow::RowColors(int attribute, int32_t* back, int32_t* fore) {
  const int32_t* c = Layout().colors;
  *back = c[0];
  *fore = c[1];
  // The bar is drawn in complement colours only in the active window: a white background 0xFFFFFF
  // becomes 0x000000. In an inactive window the cursor row looks like a normal one.
  if (attribute == kLineCursor) {
    if (active_) *back = Complement(c[0]), *fore = Complement(c[1]);
  } else if (attribute == kLineHighlighted) {
    *fore = kYellow;
  } else if (attribute != kLineNormal) {
    *fore = c[2];
  }
}

void TSubWindow::DrawRowText(gui::UDC& dc, int row, const std::string& text, int32_t back, int32_t fore) {
  const int cw = CharWidth(), lh = LineHeight(), y = row * lh;
  const int n = FittingBytes(text, Columns());
  dc.SetBkColor(back);
  dc.SetTextColor(fore);
  int cells = n > 0 ? dc.TextCells(0, y, text.data(), n) : 0;
  // The rest of the row is filled so that a longer text drawn earlier leaves nothing behind. With
  // 80 columns and 30 cells of text, columns 30 to 79 are filled.
  if (cells < Columns()) dc.FillRect(QRect(cells * cw, y, (Columns() - cells) * cw, lh), gui::UBrush(back));
}

void TSubWindow::DrawHit(gui::UDC& dc, int row, const std::string& text, int column) {
  if (MatchLine() == 0 || static_cast<uint32_t>(MatchLine()) != top_ + static_cast<uint32_t>(row) + 1) return;
  const int32_t* c = Layout().colors;
  dc.SetTextColor(Complement(c[0]));
  dc.SetBkColor(Complement(c[1]));
  const int y = row * LineHeight();
  // A hit starting in the last column is treated as outside as well: with 80 columns, column 78 is
  // the last one drawn in place. A hit running over the edge is cut to whole characters.
  if (column >= 0 && column + 1 < Columns()) {
    int length = std::min(MatchLength(), static_cast<int>(text.size()) - column);
    std::string hit = length > 0 ? text.substr(static_cast<size_t>(column), static_cast<size_t>(length)) : "";
    int n = FittingBytes(hit, Columns() - column);
    if (n > 0) dc.TextCells(column * CharWidth(), y, hit.data(), n);
  } else {
    // The hit lies beyond the right edge.
    int at = Columns() < 3 ? 0 : Columns() - 3;
    dc.TextCells(at * CharWidth(), y, ">>>", std::min(3, Columns() - at));
  }
}

void TSubWindow::DrawLine(gui::UDC& dc, int row, const std::string& text, int attribute) {
  int32_t back, fore;
  RowColors(attribute, &back, &fore);
  DrawRowText(dc, row, text, back, fore);
  DrawHit(dc, row, text, MatchColumn());
}

void TSubWindow::DrawShownRow(gui::UDC& dc, int row, bool always) {
  if (Selecting()) return;  // the selection draws its rows
  DrawnRow now;
  const int attribute = GetLine(static_cast<uint16_t>(row), top_ + static_cast<uint32_t>(row), now.text);
  if (attribute == kLineHidden) return;
  // Stored as row + 1 so that 0 can mean that no bar is drawn. It is set before the comparison
  // below, so a skipped row still reports its bar.
  if (attribute == kLineCursor) barRow_ = static_cast<uint16_t>(row + 1);
  const int32_t* c = Layout().colors;
  const bool hit = MatchLine() != 0 && static_cast<uint32_t>(MatchLine()) == top_ + static_cast<uint32_t>(row) + 1;
  const std::array<int32_t, 4> own = OwnDrawState();
  // Every value that affects the row's pixels belongs in this state. One left out would make a
  // changed row compare equal and stay stale on the screen. OwnDrawState gives a derived view four
  // places for its own values.
  now.state = {attribute, active_, c[0], c[1], c[2], CharWidth(), LineHeight(), Columns(), hit,
               hit ? MatchColumn() : 0, hit ? MatchLength() : 0, own[0], own[1], own[2], own[3]};
  if (drawn_.size() <= static_cast<size_t>(row)) drawn_.resize(static_cast<size_t>(row) + 1);
  std::optional<DrawnRow>& seen = drawn_[static_cast<size_t>(row)];
  if (!always && seen == now) return;
  DrawLine(dc, row, now.text, attribute);
  seen = std::move(now);
}

void TSubWindow::DrawRow(int row) {
  if (!Drawable() || row < 0 || row >= Rows()) return;
  const int lh = LineHeight();
  {
    gui::UDC dc(Image());
    dc.SelectFont(Font());
    if (RowShown(row)) {
      // Drawn even if the remembered state is equal, because callers use DrawRow after the row's
      // pixels were moved or its bar was left.
      DrawShownRow(dc, row, true);
    } else if (!Selecting()) {
      dc.FillRect(QRect(0, row * lh, Columns() * CharWidth(), lh), gui::UBrush(Layout().colors[0]));
      ForgetDrawnRow(row);
    }
  }
  InvalidateRect(QRect(0, row * lh, Image().width(), lh));
}

void TSubWindow::DrawSelectedRow(int row, int firstColumn, int endColumn) {
  // The selection paints over the row, so its entry is dropped and the next Redraw draws it
  // afresh.
  ForgetDrawnRow(row);
  TOVWindow::DrawSelectedRow(row, firstColumn, endColumn);
}

void TSubWindow::EvPaint(QImage& image) {
  drawn_.clear();  // the image is cleared first
  TOVWindow::EvPaint(image);
}

// Rows that show what they showed when last drawn are left as they are.
void TSubWindow::Redraw(QImage& image) {
  if (IsMinimized()) return;
  const int lh = std::max(1, LineHeight());
  // The image height is rounded up to whole rows: 105 pixels at 10 per line give 11, which Rows()
  // may then lower.
  const int end = std::min(Rows(), (image.height() + lh - 1) / lh);
  int drawn = 0;
  {
    gui::UDC dc(image);
    dc.SelectFont(Font());
    for (int row = 0; row < end && RowShown(row); ++row) {
      DrawShownRow(dc, row, false);
      drawn = row + 1;
    }
    // The fill below wipes the rows after the last line, so their entries must go too. Otherwise a
    // line that returned unchanged would be skipped and stay blank.
    if (drawn_.size() > static_cast<size_t>(drawn)) drawn_.resize(static_cast<size_t>(drawn));
    gui::UBrush back(Layout().colors[0]);
    dc.FillRect(QRect(0, drawn * lh, image.width(), image.height() - drawn * lh), back);
    dc.FillRect(QRect(Columns() * CharWidth(), 0, image.width(), drawn * lh), back);
  }
}

void TSubWindow::RepaintNow() {
  if (!Drawable()) {
    RepaintAll();
    return;
  }
  Redraw(Image());
  InvalidateRect();
}

void TSubWindow::SetThumb() {
  // UpdateView sets 3 when it shows the bar and clears bit 1 when it hides it. Bit 0 stays set,
  // which keeps the scroll range from being set again.
  if (scrollState_ != 3) return;
  // 64 bits: a view of 4 GiB in 16-byte lines has 0x10000000 of them.
  const uint64_t rows = static_cast<uint64_t>(std::max(0, Rows()));
  int position = kThumbRange;
  // With 240 lines, 40 rows and top_ 50 the position is 50 * 1000 / 200 = 250. On the last page
  // the condition fails and the thumb stays at 1000, so the divisor is never zero.
  if (rows + top_ < lineCount_) position = static_cast<int>(uint64_t{top_} * kThumbRange / (lineCount_ - rows));
  SetScrollPos(true, position);
}

void TSubWindow::UpdateView(bool force) {
  shownRunning_ = (gRunState & kRunRunning) != 0;
  cursorRow_ = savedCursorRow_;
  top_ = savedTop_;
  const uint32_t rows = static_cast<uint32_t>(std::max(1, Rows()));
  // If the list shrank below the cursor line, the cursor goes to the new last line at the bottom
  // of the window. With 10 lines and 4 rows, top_ becomes 6 and cursorRow_ 3. An empty list gives
  // 0 and 0.
  if (uint64_t{cursorRow_} + top_ >= lineCount_) {
    cursorRow_ = 0;
    top_ = 0;
    if (lineCount_) {
      top_ = lineCount_ < rows ? 0 : lineCount_ - rows;
      cursorRow_ = static_cast<uint16_t>(lineCount_ - top_ - 1);
    }
    force = true;
  }
  TakeSavedPosition();
  if (force) {
    // The bar also stays while top_ is not 0, since lines above the window could not be reached
    // with it otherwise.
    if (static_cast<uint32_t>(std::max(0, Rows())) < lineCount_ || top_ != 0) {
      if (scrollState_ == 0) SetScrollRange(true, 0, kThumbRange);
      scrollState_ = 3;
      ShowScrollBar(true, true);
    } else {
      scrollState_ &= static_cast<uint16_t>(~2u);
      ShowScrollBar(true, false);
    }
    if (!IsMinimized()) SetMinimumClientHeight(MinHeight());
  }
  RepaintNow();
  SetThumb();
}

// A result of true tells MoveLeft and MoveRight that the view has already been redrawn, so they
// draw nothing more. This base never scrolls sideways.
bool TSubWindow::AdjustColumns(bool) { return false; }

int TSubWindow::MinHeight() {
  uint32_t rows = headerRows_ + 2u;
  // A list shorter than the header and two rows needs only its own lines, while an empty one keeps
  // the full minimum.
  if (lineCount_ != 0 && lineCount_ < rows) rows = lineCount_;
  return static_cast<int>(rows) * LineHeight();
}

// ---- The cursor ----

void TSubWindow::CursorDown() {
  // The last line is the end. Like CursorUp, this changes only the pair; saving and drawing are
  // left to the caller.
  if (uint64_t{top_} + cursorRow_ + 1 >= lineCount_) return;
  if (cursorRow_ + 1 >= Rows()) ++top_;
  else ++cursorRow_;
}

bool TSubWindow::CursorUp() {
  if (cursorRow_ > headerRows_) {
    --cursorRow_;
    return false;
  }
  if (top_ == 0) return false;
  // True only when this step brought the first line into the window, as when top_ goes from 1 to
  // 0. Callers then force UpdateView, because the scroll bar may no longer be needed.
  return --top_ == 0;
}

bool TSubWindow::PageDown() {
  if (cursorRow_ == 0 && headerRows_) cursorRow_ = headerRows_;
  if (Rows() <= 0) return false;
  const uint16_t row = cursorRow_;
  // With the cursor parked on the bottom row each CursorDown scrolls by one line and stops once
  // the last line is there. With 100 lines, 20 rows and top_ 70, the page ends at top_ 80. The
  // real row is put back afterwards.
  cursorRow_ = static_cast<uint16_t>(Rows() - 1);
  for (int i = headerRows_; i < Rows(); ++i) CursorDown();
  cursorRow_ = row;
  TakeSavedPosition();
  return false;
}

bool TSubWindow::PageUp() {
  const uint16_t row = cursorRow_;
  // Row 0 is never below the header, so each CursorUp scrolls instead of moving the bar.
  cursorRow_ = 0;
  bool atTop = false;
  for (int i = headerRows_; i < Rows(); ++i) atTop |= CursorUp();
  cursorRow_ = row;
  TakeSavedPosition();
  return atTop;
}

void TSubWindow::MoveDown() {
  const uint16_t row = cursorRow_;
  const uint32_t top = top_;
  CursorDown();
  RedrawAfterMove(row, top);
}

void TSubWindow::MoveUp() {
  const uint16_t row = cursorRow_;
  const uint32_t top = top_;
  if (CursorUp()) {
    TakeSavedPosition();
    UpdateView(true);
  } else {
    RedrawAfterMove(row, top);
  }
}

void TSubWindow::MoveLeft() {
  if (subColumns_ == 0 || lineCount_ == 0) return;
  const uint16_t row = cursorRow_;
  const uint32_t top = top_;
  bool atTop = false;
  if (subColumn_ > 0) {
    --subColumn_;
  } else {
    atTop = CursorUp();
    if (cursorRow_ == row && top_ == top) return;  // the first line
    subColumn_ = static_cast<uint16_t>(subColumns_ - 1);
  }
  TakeSavedPosition();  // a sideways scroll updates the view from it
  if (AdjustColumns(false)) return;
  if (atTop) {
    TakeSavedPosition();
    UpdateView(true);
  } else {
    RedrawAfterMove(row, top);
  }
}

void TSubWindow::MoveRight() {
  if (subColumns_ == 0 || lineCount_ == 0) return;
  const uint16_t row = cursorRow_;
  const uint32_t top = top_;
  if (subColumn_ + 1 < subColumns_) {
    ++subColumn_;
  } else {
    CursorDown();
    if (cursorRow_ == row && top_ == top) return;  // the last line
    subColumn_ = 0;
  }
  TakeSavedPosition();
  if (!AdjustColumns(false)) RedrawAfterMove(row, top);
}

void TSubWindow::RedrawAfterMove(uint16_t oldRow, uint32_t oldTop) {
  // Moving the cursor forgets the last hit. FindText therefore stores its hit only after GotoLine
  // has come through here.
  SetLastMatchLine(0);
  if (lineCount_ == 0 || !Drawable()) {
    TakeSavedPosition();
    if (lineCount_) RepaintAll();
    return;
  }
  const int rows = Rows();
  if (top_ != oldTop) {
    const int64_t shift = static_cast<int64_t>(oldTop) - top_;  // rows the text moves down
    // Only a scroll by one line reuses the pixels on the screen; a longer jump or a very low
    // window is repainted through Redraw.
    if (std::llabs(shift) != 1 || rows <= headerRows_ + 2) {
      TakeSavedPosition();
      RepaintNow();
      SetThumb();
      return;
    }
    const int lh = LineHeight();
    ScrollClient(QRect(0, headerRows_ * lh, Image().width(), (rows - headerRows_) * lh), static_cast<int>(shift) * lh);
    drawn_.clear();  // the rows' pixels moved
    // Text moving down uncovers the first row under the header, text moving up the bottom row.
    const int exposed = shift > 0 ? headerRows_ : rows - 1;
    // The old bar's pixels moved with the text: barRow_ 6 is row 5, and after a shift of -1 the
    // bar stands in row 4. That row is redrawn unless it is the uncovered row or the new cursor
    // row, which are drawn anyway.
    const int oldBar = barRow_ ? barRow_ - 1 + static_cast<int>(shift) : -1;
    barRow_ = 0;
    DrawRow(exposed);
    if (oldBar >= headerRows_ && oldBar < rows && oldBar != exposed && oldBar != cursorRow_) DrawRow(oldBar);
    SetThumb();
  } else if (cursorRow_ != oldRow && barRow_) {
    const int oldBar = barRow_ - 1;
    barRow_ = 0;
    DrawRow(oldBar);
  }
  if (cursorRow_ < rows) DrawRow(cursorRow_);
  TakeSavedPosition();
}

bool TSubWindow::ScrollLineUp() {
  const uint16_t row = cursorRow_;
  const uint32_t top = top_;
  // The cursor is parked under the header so that CursorUp has to scroll. If top_ does not change,
  // the first line was already shown and the row is restored.
  cursorRow_ = headerRows_;
  CursorUp();
  if (top_ == top) {
    cursorRow_ = row;
    return false;
  }
  // The same line stays under the bar, which keeps inside the window.
  cursorRow_ = static_cast<uint16_t>(std::min(row + 1, std::max(Rows() - 1, 0)));
  RedrawAfterMove(row, top);
  return true;
}

bool TSubWindow::ScrollLineDown() {
  const uint16_t row = cursorRow_;
  const uint32_t top = top_;
  cursorRow_ = static_cast<uint16_t>(std::max(Rows() - 1, 0));
  CursorDown();
  if (top_ == top) {
    cursorRow_ = row;
    return false;
  }
  // The bar follows its line up, from row 5 to row 4, but never into the header.
  cursorRow_ = static_cast<uint16_t>(std::max<int>(row - 1, headerRows_));
  RedrawAfterMove(row, top);
  return true;
}

void TSubWindow::EndSelection() {
  if (Rows() > 0 && cursorRow_ >= Rows()) cursorRow_ = static_cast<uint16_t>(Rows() - 1);
  TakeSavedPosition();
}

void TSubWindow::GotoLine() {
  if (MatchLine() <= 0) return;
  const uint32_t target = static_cast<uint32_t>(MatchLine() - 1);
  const uint32_t rows = static_cast<uint32_t>(std::max(0, Rows()));
  // A target already visible below the header only moves the bar, and the text stays where it is.
  if (uint64_t{top_} + headerRows_ <= target && target < uint64_t{top_} + rows) {
    const uint16_t row = cursorRow_;
    const uint32_t top = top_;
    cursorRow_ = static_cast<uint16_t>(target - top_);
    RedrawAfterMove(row, top);
    return;
  }
  top_ = target > rows / 3 ? target - rows / 3 : 0;
  if (lineCount_ - rows < top_) top_ = lineCount_ - rows;  // unsigned: a short view keeps its top
  cursorRow_ = static_cast<uint16_t>(target - top_);
  TakeSavedPosition();
  UpdateView(false);
}

void TSubWindow::FindText(bool again) {
  if (!RequireTargetStopped()) return;
  if (!SearchWindowText(this, again, static_cast<int>(CursorLine() + 1), static_cast<int>(lineCount_ + 1))) return;
  const int hit = MatchLine();
  GotoLine();
  // The hit was painted by GotoLine while MatchLine was still set. Clearing it afterwards leaves
  // the pixels until the next redraw, which finds the row's state changed and draws it without the
  // mark.
  SetLastMatchLine(hit);  // find again goes on after it
  ClearMatchLine();
}

// ---- Keys ----

void TSubWindow::KeyF1() { ToggleMaximizeCurrent(); }
void TSubWindow::KeyF2() { CycleWindowKind((KeyModifiers() & gui::kModCtrl) ? 1 : 0); }
void TSubWindow::KeyF4() { FindText((KeyModifiers() & gui::kModCtrl) != 0); }
void TSubWindow::KeyF5() { PostInterpreterAction(3); }
void TSubWindow::KeyF8() { PostInterpreterAction(2); }
void TSubWindow::KeyF10() { PostInterpreterAction(1); }

bool TSubWindow::EvKeyDown(int key, uint16_t modifiers, const QString& text) {
  if (TOVWindow::EvKeyDown(key, modifiers, text)) return true;
  // During a selection, and with Ctrl+Alt held, the key is consumed without effect.
  if (KeyModifiers() == (gui::kModCtrl | gui::kModAlt) || Selecting()) return true;
  switch (key) {
    case Qt::Key_Home:
    case Qt::Key_Clear:
      ActivateMainWindow();
      return true;
    // PageUp tells whether the first line was reached, and that becomes the force argument.
    case Qt::Key_PageUp: UpdateView(PageUp()); return true;
    case Qt::Key_PageDown: UpdateView(PageDown()); return true;
    case Qt::Key_Left: MoveLeft(); return true;
    case Qt::Key_Up: MoveUp(); return true;
    case Qt::Key_Right: MoveRight(); return true;
    case Qt::Key_Down: MoveDown(); return true;
    case Qt::Key_Insert:
      if (modifiers & gui::kModCtrl) PageCopy();
      else KeyInsert();
      return true;
    case Qt::Key_Delete: KeyDelete(); return true;
    case Qt::Key_F1: KeyF1(); return true;
    case Qt::Key_F2: KeyF2(); return true;
    case Qt::Key_F3: KeyF3(); return true;
    case Qt::Key_F4: KeyF4(); return true;
    case Qt::Key_F5: KeyF5(); return true;
    case Qt::Key_F6: KeyF6(); return true;
    case Qt::Key_F7: KeyF7(); return true;
    case Qt::Key_F8: KeyF8(); return true;
    case Qt::Key_F9: KeyF9(); return true;
    case Qt::Key_F10:
      // Alt+F10: the context menu below the cursor row.
      if (modifiers == gui::kModAlt)
        EvRButtonDown(QPoint((Columns() / 3 + 1) * CharWidth(), (cursorRow_ + 1) * LineHeight()), 0);
      else
        KeyF10();
      return true;
    default: break;
  }
  int c = CharacterOf(key, modifiers, text);
  if (c >= 0) EvChar(c);
  return true;
}

bool TSubWindow::EvWantsKey(int key, uint16_t) { return key >= Qt::Key_F1 && key <= Qt::Key_F10; }

void TSubWindow::EvChar(int c) {
  if (Selecting()) return;
  // Ctrl+Q is a prefix for the next character only, so it is read and cleared before the switch.
  // Ctrl+Q then Ctrl+R goes to the start of the list and Ctrl+Q then Ctrl+C to its end; without
  // the prefix both move by a page.
  const bool afterCtrlQ = ctrlQ_ != 0;
  ctrlQ_ = 0;
  switch (c) {
    case 2: CycleWindowKind(1); break;
    case 3:
      if (afterCtrlQ) ScrollBy(QAbstractSlider::SliderToMaximum, 0);
      else UpdateView(PageDown());
      break;
    case 4: MoveRight(); break;
    case 5: MoveUp(); break;
    case 6: FindText(false); break;
    case 12: FindText(true); break;
    case 13: SelectRow(kSelectByKey, QPoint(0, 0)); break;
    case 15: CycleWindowKind(0); break;
    case 17: ctrlQ_ = 1; break;
    case 18:
      if (afterCtrlQ) ScrollBy(QAbstractSlider::SliderToMinimum, 0);
      else UpdateView(PageUp());
      break;
    case 19: MoveLeft(); break;
    case 24: MoveDown(); break;
    case 27: PostInterpreterAction(4); break;
    default: break;
  }
}

// ---- Mouse ----

bool TSubWindow::MoveCursorToRow(int row) {
  // Refusing header rows also lets the upward loop below end, since CursorUp lowers cursorRow_
  // only while it is under the header.
  if (row < headerRows_ || row >= Rows() || lineCount_ == 0) return false;
  const uint16_t oldRow = cursorRow_;
  const uint32_t oldTop = top_;
  while (cursorRow_ < row) {
    const uint16_t before = cursorRow_;
    const uint32_t beforeTop = top_;
    CursorDown();
    // CursorDown does nothing at the last line, so a click below the text ends there instead of
    // looping forever.
    if (cursorRow_ == before && top_ == beforeTop) break;
  }
  while (cursorRow_ > row) CursorUp();
  RedrawAfterMove(oldRow, oldTop);
  return true;
}

void TSubWindow::EvLButtonUp(QPoint p) {
  if (MouseState() == kMouseHeld) MoveCursorToRow(p.y() / std::max(1, LineHeight()));
  TOVWindow::EvLButtonUp(p);
}

void TSubWindow::SelectRow(uint16_t flags, QPoint p) {
  // Selection by key acts on the cursor row and ignores the point.
  if (flags != kSelectByKey) {
    const int row = p.y() / std::max(1, LineHeight());
    if (row != cursorRow_) MoveCursorToRow(row);
  }
  SetMouseState(kMouseIdle);
}

void TSubWindow::EvLButtonDblClk(QPoint p, uint16_t modifiers) { SelectRow(modifiers, p); }

// ---- Scroll bar, size, activation ----

void TSubWindow::ScrollBy(int action, int position) {
  const uint32_t rows = static_cast<uint32_t>(std::max(0, Rows()));
  // The greatest top_ that still fills the window, or 0 when all lines fit.
  const uint32_t room = lineCount_ > rows ? lineCount_ - rows : 0;
  bool pageResult = false;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: ScrollLineUp(); return;
    case QAbstractSlider::SliderSingleStepAdd: ScrollLineDown(); return;
    case QAbstractSlider::SliderPageStepSub: pageResult = PageUp(); break;
    case QAbstractSlider::SliderPageStepAdd: pageResult = PageDown(); break;
    case gui::kScrollThumbReleased:
      // The reverse of SetThumb: position 250 with 240 lines and 40 rows gives top_ 50. The
      // product needs 64 bits for very long lists.
      top_ = static_cast<uint32_t>(uint64_t(std::clamp(position, 0, kThumbRange)) * room / kThumbRange);
      break;
    case QAbstractSlider::SliderToMinimum: top_ = 0; break;
    case QAbstractSlider::SliderToMaximum: top_ = room; break;
    default: return;
  }
  if (rows >= lineCount_) top_ = 0;
  TakeSavedPosition();
  UpdateView(pageResult);
}

void TSubWindow::EvScroll(bool vertical, int action, int position) {
  if (vertical) ScrollBy(action, position);
}

void TSubWindow::EvSize(QSize client) {
  const int before = Rows();
  drawn_.clear();  // the image may be new
  TOVWindow::EvSize(client);
  const int rows = Rows();
  if (rows != before && rows > 0) {
    // Both branches keep the cursor on its line. When all lines fit, top_ 5 and row 3 become top_
    // 0 and row 8. When the window shrinks to 10 rows, row 12 becomes row 9 and top_ grows by 3.
    if (static_cast<uint32_t>(rows) >= lineCount_) {
      cursorRow_ = static_cast<uint16_t>(cursorRow_ + top_);
      top_ = 0;
    } else if (cursorRow_ >= rows) {
      top_ += static_cast<uint32_t>(cursorRow_ - rows + 1);
      cursorRow_ = static_cast<uint16_t>(rows - 1);
    }
    TakeSavedPosition();
  }
  AdjustColumns(true);
  UpdateView(true);
}

void TSubWindow::EvActivate(bool active) {
  if (active) ForceBreakTarget(true);  // a view shows the stopped target
  active_ = active ? 1 : 0;
  // RowColors reads active_, so the row is drawn only after the flag has changed.
  if (barRow_ && lineCount_) DrawRow(barRow_ - 1);  // the bar in its new colours
  TOVWindow::EvActivate(active);
}

// Without an active main window the code window is chosen.
void ActivateMainWindow() { ActivateWindowKind(gActiveMainWindow ? gActiveMainWindow->Kind() : int{kCodeKind}); }

void InstallListViewBase() {
  gWindowHooks.updateView = [](TOVWindow* window, int force) {
    // A window of another class, or a null pointer, fails the cast and is passed over.
    if (auto* view = dynamic_cast<TSubWindow*>(window)) view->UpdateView(force != 0);
  };
}
