/*
 * Gives the debugger's MDI windows their common behaviour: placement and font kept in a layout
 * record, rows of text drawn as character cells, selection with the mouse into the clipboard,
 * activation by key, and text search. Content reaches the screen through CopyRowText and
 * DrawTextRows, which drawing and selection share. A press runs through mouseState_, from held to
 * selecting to finished, partly moved on by WindowTick through gClickWindow. One selection, one
 * current kind and one chain of inspect windows are shared globals, so the destructor and
 * EvActivate have to keep them in step.
 */
#include "frontend/ov_window.h"

#include <QMdiArea>
#include <QMenu>
#include <algorithm>
#include <cstring>
#include <deque>

#include "engine/messages.h"
#include "engine/sjis.h"
#include "frontend/code_windows.h"
#include "frontend/combo_history.h"
#include "platform/gui/gui_services.h"
#include "resources/button_images.h"
#include "target/probe/progress.h"

TOVWindow* gWindowTable[kDebuggerWindowKinds] = {};
// Set by EvActivate; it may name a kind whose window is gone, so CurrentWindow can return null.
uint16_t gCurrentKind = kCommandKind;
// The window with a press that WindowTick still has to look at; cleared on release and by the
// window's destructor.
TOVWindow* gClickWindow = nullptr;
// Ages are taken as unsigned differences, which stay right when the counter wraps.
uint32_t gTickCount = 0;
// While this or gInspectBusy is nonzero, CloseInspectWindows leaves the chain alone.
uint16_t gReactivateKind = 0;
uint16_t gInspectBusy = 0;
uint16_t gStatusHintId = 0;
// The last element is the one treated as current; the table entry for kInspectKind is not
// consulted for it.
std::vector<TOVWindow*> gInspectChain;
WindowHooks gWindowHooks;

namespace {

constexpr int kMaxColumns = 256;
constexpr uint32_t kClickIgnoreTicks = 4;
constexpr uint32_t kHoldTicks = 5;
constexpr int kStrSearchNotFound = 1;  // status text 1 of class 1

// The one selection in progress.
struct Selection {
  // Null when no selection is running; ExtendSelection starts afresh when it differs from the
  // calling window.
  TOVWindow* window = nullptr;
  int anchorRow = 0;   // in content rows: visible row + rows scrolled
  int currentRow = 0;
  // Lines scrolled since the start, negative upwards. A content row less this is the visible row,
  // so the anchor can be found again after scrolling.
  int scrolled = 0;
  int firstColumn = 0;           // the anchor column
  int spanFirst = 0, spanEnd = 0;  // on the anchor row alone: the selected columns
  std::deque<std::string> rows;  // whole rows collected, top first
};
Selection gSelection;

int32_t Complement(int32_t color) { return (~color) & 0xFFFFFF; }


// Inspect windows stack up, so their current one comes from the chain and the others from the
// table. Null for a missing window or a kind out of range.
TOVWindow* CurrentWindow() {
  if (gCurrentKind == kInspectKind) return gInspectChain.empty() ? nullptr : gInspectChain.back();
  return gCurrentKind < kDebuggerWindowKinds ? gWindowTable[gCurrentKind] : nullptr;
}

struct KindKey {
  int key;
  int kind;
};
// Ctrl+Alt and a key activate a window kind.
constexpr KindKey kKindKeys[] = {
    {'0', kCodeKind},       {Qt::Key_F1, kCodeKind},   {'1', kCode1Kind},         {'W', kWatchKind},
    {Qt::Key_F3, kWatchKind}, {'M', kMemoryKind},      {Qt::Key_F4, kMemoryKind}, {'R', kRegisterKind},
    {Qt::Key_F5, kRegisterKind}, {'S', kStackKind},    {Qt::Key_F6, kStackKind},  {'L', kLocalKind},
    {Qt::Key_F7, kLocalKind}, {'T', kBtraceKind},      {Qt::Key_F8, kBtraceKind}, {'B', kBreakKind},
    {Qt::Key_F9, kBreakKind}, {'E', kMemoKind},        {Qt::Key_F10, kMemoKind},  {'H', kHistoryKind},
    {'C', kCommandKind},    {Qt::Key_F2, kCommandKind},
};

}  // namespace

// layout_ points into the shared gWindowLayouts table, so later changes of place and font are
// written straight to that record. The kind must be a valid index of it.
TOVWindow::TOVWindow(gui::UMDIClient* client, uint16_t kind, const char* title)
    : gui::UMDIChild(client, title), kind_(kind), layout_(&gWindowLayouts[kind]) {
  setWindowIcon(gui::ImageIcon(static_cast<uint16_t>(resources::kWindowIconBase + kind)));
  // Qt's own window-menu shortcuts would take keys the program binds.
  if (QMenu* menu = systemMenu())
    for (QAction* a : menu->actions()) a->setShortcuts({});
  ApplyLayout(0);
}

TOVWindow::~TOVWindow() {
  // The globals must not outlive the window. The table entry is cleared just when it is this
  // window, so a successor of the same kind stays registered.
  if (gClickWindow == this) gClickWindow = nullptr;
  if (gSelection.window == this) gSelection.window = nullptr;
  if (kind_ < kDebuggerWindowKinds && gWindowTable[kind_] == this) gWindowTable[kind_] = nullptr;
}

// ---- Layout record ----

void TOVWindow::ApplyLayout(int mode) {
  // Mode 0 places a new window, mode 1 restores the minimised state, mode 2 raises it and applies
  // the maximised state or rectangle. Modes 0 and 1 go on to build the font; mode 2 and unknown
  // modes return before that.
  WindowLayout& w = *layout_;
  switch (mode) {
    case 0:
      // An empty rectangle means no recorded place, and the window keeps the one it has.
      if (kind_ != kInspectKind && w.right > w.left && w.bottom > w.top)
        setGeometry(w.left, w.top, w.right - w.left, w.bottom - w.top);
      if (kind_ > kIoKind) FillCharWidths();
      break;
    case 1:
      CloseInspectWindows();
      // A maximised window is brought back to normal before the others get their states.
      if (TOVWindow* current = CurrentWindow(); current && current->isMaximized()) current->showNormal();
      if (w.showState == 1) {
        if (!isMinimized()) showMinimized();
        minimised_ = 1;
      } else if (isMinimized()) {
        showNormal();
        minimised_ = 0;
      }
      break;
    case 2:
      if (isMinimized()) return;
      raise();
      if (w.showState == 2) {
        showMaximized();
      } else if (!gResizeWindows && w.right > w.left && w.bottom > w.top) {
        MoveWindow(QRect(w.left, w.top, w.right - w.left, w.bottom - w.top));
      }
      // A window that was already in place might get no size event, so rows and columns are worked
      // out here too.
      Relayout(ClientSize());
      RepaintAll();
      return;
    default:
      return;
  }
  gui::LogicalFont f;
  // Zero height or weight in the record means unset and leaves LogicalFont's own default.
  if (w.fontHeight != 0) f.height = w.fontHeight;
  f.width = w.fontWidth;
  if (w.fontWeight != 0) f.weight = w.fontWeight;
  f.italic = w.italic;
  f.charSet = w.charSet;
  f.faceName = w.faceName;
  font_ = std::make_unique<gui::UFont>(f);
  if (kind_ > kIoKind) FillCharWidths();
}

void TOVWindow::FillCharWidths() {
  // All 256 entries are equal, as the windows work in fixed cells; 8 stands in until a font
  // exists.
  charWidths_.assign(256, font_ ? font_->CharWidth() : 8);
}

void TOVWindow::SetFont(const gui::LogicalFont& font) {
  font_ = std::make_unique<gui::UFont>(font);
  // The font goes into the record as well, so that ApplyLayout builds the same one later.
  WindowLayout& w = *layout_;
  w.fontHeight = font.height;
  w.fontWidth = font.width;
  w.fontWeight = font.weight;
  w.italic = font.italic;
  w.charSet = font.charSet;
  // Keeps the upper four bits, the family, and replaces the pitch: 0x32 becomes 0x31.
  w.pitchAndFamily = static_cast<uint8_t>((w.pitchAndFamily & 0xF0) | 1);  // fixed pitch
  std::strncpy(w.faceName, font.faceName.c_str(), sizeof w.faceName - 1);
  // strncpy adds no terminator when the name fills the space, so the last byte is set here.
  w.faceName[sizeof w.faceName - 1] = 0;
  FillCharWidths();
  if (ClientSize().height() >= MinHeight()) {
    Relayout(ClientSize());
  } else {
    // Less than MinHeight: the window grows instead, with the frame's height added because resize
    // takes the outer size.
    int extra = height() - ClientSize().height();
    resize(width(), MinHeight() + extra);
  }
  RepaintAll();
}

// Brings the record in line with the window. Minimised and maximised store just the state, 1 or 2,
// so the rectangle of the normal window survives for the way back.
void TOVWindow::SyncPlacement() {
  WindowLayout& w = *layout_;
  if (isMinimized()) {
    minimised_ = 1;
    w.showState = 1;
    return;
  }
  minimised_ = 0;
  if (isMaximized()) {
    w.showState = 2;
    return;
  }
  const WindowLayout& client = gWindowLayouts[kClientKind];
  // The record still says minimised or maximised but the window is normal again, so the recorded
  // rectangle is put back rather than overwritten.
  if (w.showState != 0 && kind_ != kInspectKind) {
    // A rectangle wholly outside the client area would leave the window out of reach; it gets the
    // upper left quarter instead.
    if (w.right <= 0 || w.left >= client.right || w.bottom <= 0 || w.top >= client.bottom)
      w.left = 0, w.top = 0, w.right = client.right / 2, w.bottom = client.bottom / 2;
    MoveWindow(QRect(w.left, w.top, w.right - w.left, w.bottom - w.top));
  } else if (w.resizeByte == 0) {
    QRect r = WindowRect();
    // Built from left plus width, since QRect::right() is one less than that.
    w.left = r.left(), w.top = r.top(), w.right = r.left() + r.width(), w.bottom = r.top() + r.height();
  } else if (w.resizeByte == 2) {
    QRect r = WindowRect();
    // The window moved but its size is not to be recorded, so the new corner is combined with the
    // recorded width and height. With resizeByte 1 the record keeps its rectangle untouched.
    int width = w.right - w.left, height = w.bottom - w.top;
    w.left = r.left(), w.top = r.top(), w.right = r.left() + width, w.bottom = r.top() + height;
  }
  w.resizeByte = static_cast<uint8_t>(gResizeWindows);
  w.showState = 0;
}

void TOVWindow::Relayout(QSize client) {
  if (isMinimized() || !font_) return;
  int cw = std::max(1, CharWidth()), lh = std::max(1, LineHeight());
  // Rounded up so that a column cut off at the right edge is drawn too: 805 pixels at 8 a column
  // give 101. Rows are rounded down and count only whole lines.
  columns_ = std::clamp((client.width() + cw - 1) / cw, 1, kMaxColumns);
  int height = client.height();
  if (kind_ == kMemoKind) height -= 16 + lh / 3;  // the edit control's scroll bar
  rows_ = std::clamp(height / lh, 0, mostRows_);
}

void TOVWindow::EvSize(QSize client) {
  SyncPlacement();
  Relayout(client);
}

// ---- Drawing ----

void TOVWindow::EvPaint(QImage& image) {
  {
    // The inner block ends this UDC before Redraw opens its own on the same image.
    gui::UDC dc(image);
    dc.FillRect(image.rect(), gui::UBrush(layout_->colors[0]));
  }
  Redraw(image);
}

void TOVWindow::Redraw(QImage& image) {
  int n = std::min(rows_, static_cast<int>(ownText_.size()));
  if (n <= 0) return;
  size_t stride = static_cast<size_t>(columns_);
  // Blanks with attribute 7 fill what short rows leave, and longer rows are cut at columns_.
  std::vector<char> t(static_cast<size_t>(n) * stride, ' ');
  std::vector<uint8_t> a(t.size(), 7);
  for (int row = 0; row < n; ++row) {
    std::vector<uint8_t> attrs;
    std::string text = CopyRowText(row, &attrs);
    size_t len = std::min(text.size(), stride);
    std::memcpy(t.data() + static_cast<size_t>(row) * stride, text.data(), len);
    // Copies as many attributes as characters, so an override of CopyRowText must return at least
    // that many.
    std::memcpy(a.data() + static_cast<size_t>(row) * stride, attrs.data(), len);
  }
  DrawTextRows(image, t.data(), a.data(), 0, n, 0, columns_, columns_, false);
}

// text and attrs point at row 0 of a buffer that is stride wide, even when drawing starts further
// down. Neighbouring cells with equal attributes are drawn as one run, and just the drawn
// rectangle is invalidated.
void TOVWindow::DrawTextRows(QImage& image, const char* text, const uint8_t* attrs, int firstRow, int endRow,
                             int firstColumn, int endColumn, int stride, bool highlight) {
  gui::UDC dc(image);
  dc.SelectFont(*font_);
  const int32_t* c = layout_->colors;
  int cw = CharWidth(), lh = LineHeight();
  for (int row = firstRow; row < endRow; ++row) {
    const char* t = text + static_cast<ptrdiff_t>(row) * stride;
    const uint8_t* a = attrs + static_cast<ptrdiff_t>(row) * stride;
    for (int col = firstColumn; col < endColumn;) {
      int end = col + 1;
      while (end < endColumn && a[end] == a[col]) ++end;
      // The default is the record's background and text colour. Attribute 3 takes the third colour
      // for the text, 48 takes it for the background, 96 and 112 invert; a highlight overrides
      // them all by swapping the first two.
      int32_t back = c[0], fore = c[1];
      if (highlight) back = c[1], fore = c[0];
      else if (a[col] == 3) fore = c[2];
      else if (a[col] == 48) back = c[2], fore = c[0];
      else if (a[col] == 96 || a[col] == 112) back = Complement(c[0]), fore = Complement(c[1]);
      int drawn = end;
      while (drawn > col && t[drawn - 1] == ' ') --drawn;  // trailing blanks are only filled
      dc.SetBkColor(back);
      dc.SetTextColor(fore);
      dc.FillRect(QRect(col * cw, row * lh, (end - col) * cw, lh), gui::UBrush(back));
      if (drawn > col) dc.TextCells(col * cw, row * lh, t + col, drawn - col);
      col = end;
    }
    // Attribute 15 in column 5 marks the row for a line along its bottom; the width test keeps
    // narrow rows from being read past their end.
    if (!highlight && endColumn > 5 && a[5] == 15)
      dc.Line(firstColumn * cw, row * lh + lh - 1, endColumn * cw - 1, row * lh + lh - 1, gui::UPen(c[1]));
  }
  InvalidateRect(QRect(firstColumn * cw, firstRow * lh, (endColumn - firstColumn) * cw, (endRow - firstRow) * lh));
}

void TOVWindow::SetContent(const std::vector<std::string>& rows, const std::vector<std::vector<uint8_t>>& attrs) {
  // Fewer or shorter attribute rows are allowed, as CopyRowText fills the gap with 7.
  ownText_ = rows;
  ownAttrs_ = attrs;
  RepaintAll();
}

// ---- Content for search and copy ----

bool TOVWindow::GetLine(int line, std::string& text) {
  // Lines count from 1 here, unlike the rows of CopyRowText. False past the end is what stops a
  // search.
  if (line < 1 || line > static_cast<int>(ownText_.size())) return false;
  text = ownText_[static_cast<size_t>(line - 1)];
  return true;
}

// One past the last line, in the form of an exclusive end: 10 rows give 11.
int TOVWindow::LineCount() { return static_cast<int>(ownText_.size()) + 1; }

// False says nothing moved, which makes ExtendSelection stop at the edge; a window that scrolls
// overrides both.
bool TOVWindow::ScrollLineUp() { return false; }
bool TOVWindow::ScrollLineDown() { return false; }
// Called before a mouse selection starts, and EndSelection when one finishes. PageCopy finishes
// without a begin, so an override of EndSelection has to cope with that.
void TOVWindow::BeginSelection() {}
void TOVWindow::EndSelection() {}
int TOVWindow::MinHeight() { return LineHeight() * 2; }

// A row out of range gives an empty text, not an error. The attributes are cut or filled to the
// length of the text.
std::string TOVWindow::CopyRowText(int row, std::vector<uint8_t>* attrs) {
  std::string text;
  if (row >= 0 && row < static_cast<int>(ownText_.size())) text = ownText_[static_cast<size_t>(row)];
  if (attrs) {
    *attrs = row >= 0 && row < static_cast<int>(ownAttrs_.size()) ? ownAttrs_[static_cast<size_t>(row)]
                                                                   : std::vector<uint8_t>();
    attrs->resize(text.size(), 7);
  }
  return text;
}

void TOVWindow::DrawSelectedRow(int row, int firstColumn, int endColumn) {
  if (Image().isNull() || row < 0 || row >= rows_) return;
  std::vector<uint8_t> attrs;
  std::string text = CopyRowText(row, &attrs);
  text.resize(static_cast<size_t>(columns_), ' ');
  attrs.resize(text.size(), 7);
  // The row's place: drawn at row 0 of a one-row buffer, then moved.
  std::vector<char> t(static_cast<size_t>(rows_) * text.size(), ' ');
  std::vector<uint8_t> a(t.size(), 7);
  std::memcpy(t.data() + static_cast<size_t>(row) * text.size(), text.data(), text.size());
  std::memcpy(a.data() + static_cast<size_t>(row) * text.size(), attrs.data(), attrs.size());
  int stride = static_cast<int>(text.size());
  // Clamped into 0 <= first <= end <= columns_, so the three pieces below meet without overlap.
  // Equal bounds, as in a call with 0 and 0, draw the whole row unselected.
  firstColumn = std::clamp(firstColumn, 0, columns_);
  endColumn = std::clamp(endColumn, firstColumn, columns_);
  DrawTextRows(Image(), t.data(), a.data(), row, row + 1, 0, firstColumn, stride, false);
  DrawTextRows(Image(), t.data(), a.data(), row, row + 1, firstColumn, endColumn, stride, true);
  DrawTextRows(Image(), t.data(), a.data(), row, row + 1, endColumn, columns_, stride, false);
}

// Class 1 is a word character, 2 a blank, 3 the rest, including bytes from 0x80 up. The selection
// widens over classes 1 and 2 but not 3.
int TOVWindow::CharClass(uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return 1;
  if (c == ' ') return 2;
  return 3;
}

// ---- Selection ----

QPoint TOVWindow::CellAt(QPoint p) const {
  int cw = std::max(1, font_->CharWidth()), lh = std::max(1, font_->LineHeight());
  // Division rounds towards zero, so a point 3 pixels above the text would fall in row 0; negative
  // heights are made row -1 explicitly.
  return QPoint(p.x() / cw, p.y() < 0 ? -1 : p.y() / lh);
}

bool TOVWindow::InsideText(QPoint cell) const {
  return cell.x() >= 0 && cell.x() < columns_ && cell.y() >= 0 && cell.y() < rows_;
}

void TOVWindow::ExtendSelection(int column, int row) {
  // Starts, moves or finishes the selection, depending on the state. Whole rows are collected in
  // s.rows as the pointer leaves the anchor row, since rows scrolled away could not be read later;
  // while that list is empty the selection is a span within the anchor row.
  Selection& s = gSelection;
  int offset = TextColumnOffset();
  if (column == kFinishColumn) {
    EndSelection();
    std::string block;
    if (!s.rows.empty()) {
      // The columns before the text offset are left out, and each row ends in CR LF. A span within
      // one row gets no line end.
      for (const std::string& r : s.rows) block += (static_cast<int>(r.size()) > offset ? r.substr(static_cast<size_t>(offset)) : "") + "\r\n";
      RepaintAll();
    } else {
      std::string text = CopyRowText(s.anchorRow - s.scrolled);
      // The span is clamped again because the row is read anew and may be shorter than when it was
      // selected.
      int first = std::min(s.spanFirst, static_cast<int>(text.size()));
      int end = std::clamp(s.spanEnd, first, static_cast<int>(text.size()));
      block = text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
    }
    gui::SetClipboardText(block);
    s.window = nullptr;
    return;
  }
  // kMouseHeld means a new press, so an older selection is dropped even if it was in this window.
  if (mouseState_ == kMouseHeld || s.window != this) {
    s = Selection();
    s.window = this;
    s.anchorRow = s.currentRow = row;
    s.firstColumn = s.spanFirst = s.spanEnd = column;
  }
  // Towards the target row one row a step; a row past the edge scrolls the view.
  while (s.currentRow - s.scrolled != row) {
    int visible = s.currentRow - s.scrolled;
    int step = row > visible ? 1 : -1;
    if (visible + step >= rows_) {
      // When the view cannot scroll further, the selection stays where it is.
      if (!ScrollLineDown()) break;
      // With 20 rows and target row 20, the view scrolls, the content row goes from 19 to 20 and
      // its visible row is 19 again. Counted before the rows are read, so that the anchor is
      // looked up at its new place.
      ++s.scrolled;
    } else if (visible + step < 0) {
      if (!ScrollLineUp()) break;
      --s.scrolled;
    }
    int previous = s.currentRow;
    s.currentRow += step;
    int newVisible = s.currentRow - s.scrolled;
    // Away from the anchor the selection grows by a row; towards it, it loses the one just left.
    bool away = std::abs(s.currentRow - s.anchorRow) > std::abs(previous - s.anchorRow);
    if (away) {
      // The first step away turns the span into whole rows, so the anchor row is stored first and,
      // below, drawn fully highlighted.
      if (s.rows.empty()) s.rows.push_back(CopyRowText(s.anchorRow - s.scrolled));
      std::string text = CopyRowText(newVisible);
      if (step > 0) s.rows.push_back(text);
      else s.rows.push_front(text);
      DrawSelectedRow(newVisible, 0, columns_);
      if (std::abs(s.currentRow - s.anchorRow) == 1) DrawSelectedRow(s.anchorRow - s.scrolled, 0, columns_);
    } else {
      // Moving down while shrinking means the anchor lies below, so the row left is the top one.
      if (step > 0) s.rows.pop_front();
      else s.rows.pop_back();
      DrawSelectedRow(previous - s.scrolled, 0, 0);
      // Back on the anchor, the list is emptied so that the span code below takes over again.
      if (s.currentRow == s.anchorRow) s.rows.clear();
    }
    if (mouseState_ != kMousePageCopy) break;  // a mouse drag moves one row a step
  }
  if (s.rows.empty() && s.currentRow == s.anchorRow) {
    // One row: from the anchor to the target column, widened to whole words.
    std::string text = CopyRowText(s.anchorRow - s.scrolled);
    int len = static_cast<int>(text.size());
    // The target column is included, hence the 1. On "mov r1" a press on the 1 gives 5 to 6, and
    // widening to the word gives 4 to 6, "r1".
    int a = std::min(s.firstColumn, column), b = std::max(s.firstColumn, column) + 1;
    a = std::clamp(a, 0, len);
    b = std::clamp(b, a, len);
    if (a < len) {
      int cls = CharClass(static_cast<uint8_t>(text[static_cast<size_t>(a)]));
      if (cls != 3)
        while (a > 0 && CharClass(static_cast<uint8_t>(text[static_cast<size_t>(a - 1)])) == cls) --a;
    }
    if (b > 0 && b <= len) {
      int cls = CharClass(static_cast<uint8_t>(text[static_cast<size_t>(b - 1)]));
      if (cls != 3)
        while (b < len && CharClass(static_cast<uint8_t>(text[static_cast<size_t>(b)])) == cls) ++b;
    }
    s.spanFirst = a;
    s.spanEnd = b;
    DrawSelectedRow(s.anchorRow - s.scrolled, a, b);
  }
}

void TOVWindow::StepMouseSelection() {
  switch (mouseState_) {
    case kMouseHeld:
      // Too early: the return skips the clearing of gClickWindow at the end, so the next tick
      // looks again.
      if (gTickCount - clickTick_ < kHoldTicks) return;
      // A press in the columns before the text does not start a selection.
      if (clickCell_.x() < TextColumnOffset()) return;
      BeginSelection();
      if (kind_ == kMemoKind) return;
      ExtendSelection(clickCell_.x(), clickCell_.y());
      // Set after the call, because ExtendSelection needs kMouseHeld to start a new selection.
      mouseState_ = kMouseSelecting;
      break;
    case kMouseBelow:
      ExtendSelection(clickCell_.x(), rows_);
      break;
    case kMouseAbove:
      ExtendSelection(clickCell_.x(), -1);
      break;
    case kMouseFinishing:
      FinishSelection();
      break;
    default:
      break;
  }
  gClickWindow = nullptr;
}

void TOVWindow::FinishSelection() {
  ExtendSelection(kFinishColumn, 0);
  mouseState_ = kMouseIdle;
}

void TOVWindow::PageCopy() {
  // Plays a mouse selection without the mouse: held starts it at the first cell, kMousePageCopy
  // lets the row loop run to the last row in one call, and the finish column copies.
  mouseState_ = kMouseHeld;
  ExtendSelection(0, 0);
  mouseState_ = kMousePageCopy;
  ExtendSelection(columns_, std::max(0, rows_ - 1));
  ExtendSelection(kFinishColumn, 0);
  mouseState_ = kMouseIdle;
}

// ---- Window messages ----

void TOVWindow::EvLButtonDown(QPoint p, uint16_t modifiers) {
  if (gProgressMode == kProgressOpen) return;  // a transfer runs: no window takes clicks
  // The click that activated the window should not also start a press, so clicks are ignored for
  // the first 4 ticks.
  if (mouseState_ == kMouseJustActivated && gTickCount - clickTick_ < kClickIgnoreTicks) return;
  QPoint cell = CellAt(p);
  if (!InsideText(cell)) {
    mouseState_ = kMouseIdle;
    return;
  }
  clickCell_ = cell;
  gClickWindow = this;
  mouseState_ = kMouseHeld;
  clickTick_ = gTickCount;
}

void TOVWindow::EvMouseMove(QPoint p, bool leftDown) {
  if (mouseState_ == kMouseHeld) {
    // Moving does not shorten the hold time; StepMouseSelection still checks it.
    StepMouseSelection();
    return;
  }
  if (mouseState_ != kMouseSelecting && mouseState_ != kMouseBelow && mouseState_ != kMouseAbove) return;
  // The button came up without this window seeing it, so the selection is finished now.
  if (!leftDown) {
    mouseState_ = kMouseFinishing;
    StepMouseSelection();
    return;
  }
  QPoint cell = CellAt(p);
  cell.setX(std::max(cell.x(), TextColumnOffset()));
  clickCell_.setX(cell.x());
  if (cell.y() < 0) {
    mouseState_ = kMouseAbove;
  } else if (cell.y() >= rows_) {
    mouseState_ = kMouseBelow;
  } else {
    mouseState_ = kMouseSelecting;
    ExtendSelection(cell.x(), cell.y());
  }
}

void TOVWindow::EvLButtonUp(QPoint) {
  gClickWindow = nullptr;
  // A short click is still kMouseHeld here and copies nothing.
  if (mouseState_ == kMouseSelecting || mouseState_ == kMouseBelow || mouseState_ == kMouseAbove) FinishSelection();
  mouseState_ = kMouseIdle;
}

void TOVWindow::EvRButtonDown(QPoint p, uint16_t modifiers) {
  if (gProgressMode == kProgressOpen) return;
  // On a window that is not current, the right button activates it and opens no menu.
  if (gCurrentKind != kind_) {
    ActivateWindowKind(kind_);
    return;
  }
  // Activation sets the same tick, so a menu also waits until that has aged.
  if (mouseState_ != kMouseIdle || gTickCount - clickTick_ < kClickIgnoreTicks) return;
  clickTick_ = gTickCount;
  if (QMenu* popup = ContextPopup(p, modifiers)) TrackPopupMenu(popup, p);
}

QMenu* TOVWindow::ContextPopup(QPoint, uint16_t) { return ObjectPopup(); }

// Returns true when the key was used up. Ctrl+Alt picks a window kind, Ctrl+Tab goes to the next
// window and Ctrl+0 to Ctrl+3 reload a layout.
bool TOVWindow::EvKeyDown(int key, uint16_t modifiers, const QString& text) {
  if (mouseState_ == kMouseJustActivated) mouseState_ = kMouseIdle;
  keyModifiers_ = modifiers;
  uint16_t ctrlAlt = gui::kModCtrl | gui::kModAlt;
  // Masked, so Shift may be held as well; the Ctrl keys further down need Ctrl alone.
  if ((modifiers & ctrlAlt) == ctrlAlt) {
    for (const KindKey& k : kKindKeys)
      if (k.key == key) {
        ActivateWindowKind(k.kind);
        // Set after the activation, as EvActivate writes its own hint.
        gStatusHintId = 14 | 0x4000;
        return true;
      }
    return false;
  }
  if (modifiers == gui::kModCtrl) {
    if (key == Qt::Key_Tab) {
      CycleWindowKind(0);
      keyModifiers_ = ctrlAlt;
      return true;
    }
    if (key >= '0' && key <= '3') {
      if (gWindowHooks.reloadLayout) gWindowHooks.reloadLayout((key - '0') | kReloadMark);
      keyModifiers_ = ctrlAlt;
      return true;
    }
  }
  return false;
}

// Windows other than inspect ones are minimised instead of closed, so they keep their place in
// gWindowTable.
bool TOVWindow::EvClose() {
  if (kind_ == kInspectKind) return true;
  minimised_ = 1;
  showMinimized();
  return false;
}

void TOVWindow::EvMinimize() { minimised_ = 1; }

void TOVWindow::EvMove() {
  // From 1 to 2: a moved window has its new corner recorded but not its size.
  if (layout_->resizeByte == 1) layout_->resizeByte = 2;
  SyncPlacement();
}

void TOVWindow::EvActivate(bool active) {
  if (!active) return;
  if (kind_ != kInspectKind) {
    // Keeps the order of use without gaps: if this window was 10, those at 11, 12 and 13 become
    // 10, 11 and 12, and this one takes 13, the most recent.
    uint8_t mine = layout_->openOrder;
    for (int k = 0; k < kDebuggerWindowKinds; ++k)
      if (gWindowLayouts[k].openOrder > mine) --gWindowLayouts[k].openOrder;
    layout_->openOrder = 13;
    CloseInspectWindows();
  }
  background_ = layout_->colors[0];
  RepaintAll();
  gCurrentKind = kind_;
  gStatusHintId = static_cast<uint16_t>((kind_ > kIoKind ? 11 : kind_) | 0x4000);
  // Forgets the last match, so a new search looks at that line from its start.
  lastMatchLine_ = 0;
  // Together with the tick this makes EvLButtonDown ignore the activating click.
  mouseState_ = kMouseJustActivated;
  clickTick_ = gTickCount;
}

// Does the parts of mouse handling that depend on time rather than on an event.
void WindowTick() {
  // Just activated lasts until a key, a click, or more than 10 ticks.
  for (TOVWindow* w : gWindowTable)
    if (w && w->MouseState() == kMouseJustActivated && gTickCount - w->ClickTick() > 10) w->SetMouseState(kMouseIdle);
  if (gClickWindow) gClickWindow->StepMouseSelection();
}

// ---- Window table services ----

void ActivateWindowKind(int kind) {
  if (kind < 0 || kind >= kDebuggerWindowKinds) return;
  // Inspect windows are reached through the top of their chain. A kind without a window is
  // ignored.
  TOVWindow* w = kind == kInspectKind ? (gInspectChain.empty() ? nullptr : gInspectChain.back()) : gWindowTable[kind];
  if (!w) return;
  if (w->isMinimized()) {
    w->showNormal();
    w->Client()->setActiveSubWindow(w);
  } else if (kind == gCurrentKind) {
    // Asking for the window that is already current minimises it, so the same key toggles.
    w->showMinimized();
  } else {
    w->raise();
    w->Client()->setActiveSubWindow(w);
  }
  // Ends the just-activated state, so a click right after a change by key is not ignored.
  if (TOVWindow* current = CurrentWindow()) current->SetMouseState(kMouseIdle);
}

void CycleWindowKind(int direction) {
  if (gCurrentKind == kInspectKind) return;
  int kind = gCurrentKind;
  for (int i = 0; i < kDebuggerWindowKinds; ++i) {
    // Adding the count less 1 before the remainder steps back one kind without going negative.
    // Missing and minimised windows are skipped, and a full turn ends at the starting kind.
    kind = (kind + (direction == 0 ? 1 : kDebuggerWindowKinds - 1)) % kDebuggerWindowKinds;
    if (kind == kInspectKind) continue;
    TOVWindow* w = gWindowTable[kind];
    if (w && !w->isMinimized()) {
      w->raise();
      w->Client()->setActiveSubWindow(w);
      w->SetMouseState(kMouseIdle);
      return;
    }
  }
}

void ToggleMaximizeCurrent() {
  TOVWindow* w = CurrentWindow();
  if (!w) return;
  if (w->isMaximized()) w->showNormal();
  else w->showMaximized();
}

void RefreshWindowKinds(const uint8_t* kinds) {
  // The list must end in 0xFF; other values that are no window kind are skipped.
  for (; *kinds != 0xFF; ++kinds) {
    if (*kinds >= kDebuggerWindowKinds) continue;
    TOVWindow* w = *kinds == kInspectKind ? (gInspectChain.empty() ? nullptr : gInspectChain.back()) : gWindowTable[*kinds];
    if (!w) continue;
    // Kinds up to kIoKind are renewed through the hook when it is set, the others just repainted.
    if (*kinds <= kIoKind && gWindowHooks.updateView) gWindowHooks.updateView(w, 1);
    else w->RepaintAll();
  }
}

void CloseInspectWindows() {
  if (gReactivateKind || gInspectBusy || gInspectChain.empty()) return;
  // They go once the event that closes them is over: a view may be handling it.
  std::vector<TOVWindow*> chain;
  // Emptied before the windows are hidden, so a call that comes back here through an activation
  // finds nothing to do and CurrentWindow cannot return a closing window.
  chain.swap(gInspectChain);
  for (TOVWindow* w : chain) {
    w->hide();
    w->deleteLater();
  }
  RequestIdleEnable();  // the run commands come back
}

bool HasSearchText() { return !gComboHistories[kFindHistory].current.empty(); }

// Looks for text from firstLine up to but not including endLine, where 0 means no limit. Returns 1
// with the match set in the window, 0 when nothing was found, the dialog was cancelled or Esc was
// pressed. The wanted text is the argument, else the last one with again, else the dialog's.
int SearchWindowText(TOVWindow* window, bool again, int firstLine, int endLine, const char* text) {
  std::string& lastText = gComboHistories[kFindHistory].current;
  if (!window) return 0;
  if (window->Kind() == kInspectKind && firstLine == 0) {
    if (endLine == 1) return 0;
    firstLine = 1;
  }
  std::string wanted;
  if (text) {
    wanted = text;
  } else if (again) {
    wanted = lastText;
  } else {
    char buffer[1024] = {};
    if (!gWindowHooks.runFindDialog || !gWindowHooks.runFindDialog(window, buffer)) return 0;
    wanted = buffer;
  }
  // Checked before the history is written, so an empty entry does not replace the last text.
  if (wanted.empty()) return 0;
  lastText = wanted;
  gui::WaitCursor wait;  // a long file or scroll-back takes a while
  // Read after the dialog has run, since the direction can be chosen there.
  bool forward = window->FindForward();
  window->SearchRange(forward, firstLine, endLine);
  std::string line;
  int count = 0;
  for (int n = firstLine; n >= 1 && (endLine == 0 || n < endLine); n += forward ? 1 : -1) {
    if (!window->GetLine(n, line)) break;
    // Esc is polled on every 16th line to keep the search quick; it ends without the not-found
    // message.
    if (++count % 16 == 0 && gWindowHooks.escapePressed && gWindowHooks.escapePressed()) return 0;
    size_t from = 0;
    if (n == window->LastMatchLine() && window->MatchLength() > 0) {
      // Goes on one character after the start of the last match, so overlapping matches are found:
      // "aa" in "aaa" matches at 0, then at 1. A two-byte character is stepped over whole.
      from = static_cast<size_t>(window->MatchColumn());
      from += (from < line.size() && IsSjisLeadByte(static_cast<uint8_t>(line[from]))) ? 2 : 1;
    }
    // Steps by whole characters, so a match cannot begin on the second byte of a Shift-JIS pair.
    // The length is added on the left because the sizes are unsigned and a difference could wrap.
    for (size_t at = from; at + wanted.size() <= line.size();) {
      if (line.compare(at, wanted.size(), wanted) == 0) {
        window->SetMatch(n, static_cast<int>(at), static_cast<int>(wanted.size()));
        return 1;
      }
      at += IsSjisLeadByte(static_cast<uint8_t>(line[at])) ? 2 : 1;
    }
  }
  ReportStatus(kStrSearchNotFound, 1);
  return 0;
}
