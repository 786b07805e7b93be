/*
 * Shows the current register, text record or group as a grid of character cells and lets the mouse
 * and the keys edit it. Redraw has DrawDetail fill text_ and attrs_, then PaintGrid draws the
 * cells that differ from shownText_ and shownAttrs_ into image_, from which the canvas is painted.
 * Edits of a register's value change CurrentIoRegister and set modified_; WriteRegister then sends
 * the value. gIoDetailState chooses the view: 0 is empty, 1 a register or text record, 2 a group.
 * Whatever empties or moves the image must also call ClearGrid(2), or unchanged cells stay
 * undrawn.
 */
#include "ioview/io_detail_pane.h"

#include <QAbstractSlider>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/messages.h"
#include "engine/sjis.h"
#include "engine/text_routines.h"
#include "frontend/frame.h"
#include "frontend/ov_window.h"
#include "ioview/io_error.h"
#include "ioview/io_input_dialog.h"
#include "ioview/io_library.h"
#include "ioview/io_preprocessor.h"
#include "ioview/io_put_format.h"
#include "ioview/io_window.h"
#include "platform/gui/device_context.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"

// 1 while the pane takes the keys: at 0 KeyDown hands back every key but Tab, and no field or
// member is highlighted.
int16_t gIoPaneFocus = 0;
// Nonzero replaces the whole pane by one error line; the value is added to kStrPaneError to find
// the text.
int16_t gIoPaneError = 0;
// The selected member in the group view, counted from 1. It is also the member's grid row, as row
// 0 holds the group itself.
int16_t gIoMemberLine = 1;
// Set by DrawGroup; the mouse and key handlers take it as the last valid member line.
int16_t gIoMemberCount = 0;
// The node on line gIoMemberLine, found by DrawGroup while it draws. After the line changes, the
// pane must be redrawn before this is used.
int16_t gIoMemberNode = 0;

namespace {

constexpr int kGridCells = kIoGridColumns * kIoGridRows;
// Where the register's parts stand in the grid.
constexpr int kValueColumn = 11, kAddressRow = 1, kDataRow = 2, kRuleRow = 3;
constexpr int kWriteColumn = 22, kReadColumn = 26, kBitLabelColumn = 31, kBitColumn = 37;
// Column 0 holds the help mark, so names start at 2. The separator and what follows it move right
// by the register's extraNameWidth.
constexpr int kNameColumn = 2, kSeparatorColumn = 17, kChoiceColumn = 20;
// Popup items: string-table ids.
constexpr uint16_t kStrRead = 1380, kStrWrite = 1381, kStrHelp = 1382, kStrPaneError = 1382;
constexpr uint16_t kStrChangeAddress = 1389, kStrChangeData = 1390, kStrChangeValue = 1391;
constexpr uint16_t kStrPageCopy = 1440, kStrLoad = 1441, kStrNoSize = 1398;
// kGreyed is a flag added to a string id. kSeparator contains that bit too, so it has to be tested
// before the flag is looked at.
constexpr uint16_t kSeparator = 0xFFFF, kGreyed = 0x8000;
// Each scroll bar can appear once while the pane is drawn.
constexpr int kRedrawPasses = 3;
constexpr const char* kNoChoiceText = "RFU/設定禁止";

// The button held down between LButtonDown and LButtonUp, kept in pressed_.
enum ToggleId : uint16_t { kNoToggle = 0, kReadToggle = 1, kWriteToggle = 2 };

int32_t Complement(int32_t color) { return (~color) & 0xFFFFFF; }

// The register the pane works on, separate from its node in the tree: what must outlast it there
// is stored through IoGetNode as well.
IoNode& Current() { return CurrentIoRegister; }
// A register the file gives no size has no value to show, read or write.
bool HasSize() { return Current().size != 0; }
bool ValueKnown() { return HasSize() && !(Current().flags & kIoValueUnknown); }
void MakeValueKnown() { Current().flags &= static_cast<uint16_t>(~kIoValueUnknown); }
bool IsRegister() { return gIoDetailState == 1 && !(Current().flags & kIoTextRecord); }
bool IsTextRecord() { return gIoDetailState == 1 && (Current().flags & kIoTextRecord); }
// Without a size the register is laid out as a byte.
int RegisterBytes() { return Current().size == 2 || Current().size == 4 ? Current().size : 1; }
int RegisterBits() { return 8 * RegisterBytes(); }
// The four-byte case stands apart because shifting a 32-bit 1 by 32 is undefined; one byte gives
// 0xFF, two give 0xFFFF.
uint32_t SizeMask() { return RegisterBytes() == 4 ? 0xFFFFFFFF : (1u << RegisterBits()) - 1; }
// Bits run from the highest on the left with a blank after every four. For 16 bits, bit 15 is at
// 37, bit 11 at 37+4+1 = 42 and bit 0 at 37+15+3 = 55. BitAtColumn is the inverse and must change
// with it.
int BitColumn(int bit) {
  const int k = RegisterBits() - 1 - bit;
  return kBitColumn + k + k / 4;
}
int ExtraWidth() { return Current().extraNameWidth; }
int ChoiceColumn() { return ExtraWidth() + kChoiceColumn; }
int Length(const char* text) { return static_cast<int>(std::strlen(text)); }
bool Inside(int value, int first, int count) { return value >= first && value < first + count; }

std::string ValueText(uint32_t value) {
  static const char* const kFormats[] = {"%02lX", "%04lX", "%08lX"};
  char text[16];
  std::snprintf(text, sizeof text, kFormats[RegisterBytes() == 1 ? 0 : RegisterBytes() == 2 ? 1 : 2],
                static_cast<unsigned long>(value & SizeMask()));
  return text;
}

// A value field without a put format shows its value in hexadecimal.
const char* PutFormatOf(const IoItem& item) {
  const char* format = IoStringText(item.putFormat);
  return *format ? format : "%lX";
}

std::string FieldValueText(const IoItem& item) {
  char text[128];
  FormatIoPutValue(PutFormatOf(item), ExtractIoFieldValue(Current().value, item.mask), text, sizeof text);
  return text;
}

// The text a flag field shows for its value: its first matching choice, or the reserved mark.
std::string ShownChoiceText(const IoItem& item) {
  // Must give the same text as DrawField draws for a flag field, since LButtonDown takes its
  // length as the width that can be clicked.
  const uint32_t field = ExtractIoFieldValue(Current().value, item.mask);
  for (uint32_t v = item.firstChoice; v < item.endChoice; ++v)
    if (const IoValue* c = IoGetValue(v); c && c->value == field) return IoStringText(c->text);
  return host::Cp932Literal(kNoChoiceText);
}

// Forwards the canvas's paint and mouse to the pane.
class PaneCanvas : public QWidget {
 public:
  explicit PaneCanvas(TIOInfo* pane) : pane_(pane) {
    // The canvas is copied whole from the image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    pane_->PaintCanvas(p, e->rect());
  }
  void resizeEvent(QResizeEvent*) override { pane_->CanvasResized(size()); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pane_->LButtonDown(e->position().toPoint());
    else if (e->button() == Qt::RightButton) pane_->RButtonDown(e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pane_->LButtonUp(e->position().toPoint());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pane_->LButtonDblClk(e->position().toPoint());
  }

 private:
  TIOInfo* pane_;
};

// Gives null instead of throwing when memory is short; the constructor turns that into
// gIoPaneError.
uint8_t* NewCells() { return new (std::nothrow) uint8_t[kGridCells](); }

}  // namespace

TIOInfo::TIOInfo(TIOWindow* window, QWidget* parent) : QWidget(parent), window_(window) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  canvas_ = new PaneCanvas(this);
  vertical_ = new QScrollBar(Qt::Vertical);
  horizontal_ = new QScrollBar(Qt::Horizontal);
  grid->addWidget(canvas_, 0, 0);
  grid->addWidget(vertical_, 0, 1);
  grid->addWidget(horizontal_, 1, 0);
  for (QScrollBar* bar : {vertical_, horizontal_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setRange(0, 0);
    bar->hide();
    const bool v = bar == vertical_;
    // The signal comes before the bar's value changes, but sliderPosition() already holds the
    // place the user dragged to. Scroll needs it for SliderMove and works out the other actions
    // from the pane's own scroll position.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar, v](int action) { Scroll(v, action, bar->sliderPosition()); });
  }
  setFocusPolicy(Qt::NoFocus);
  // Without the grid the pane shows why.
  std::unique_ptr<uint8_t[]>* buffers[] = {&text_, &attrs_, &shownText_, &shownAttrs_};
  // After a failure the remaining buffers stay null, so each function that touches the cells tests
  // its pointers first.
  for (auto* b : buffers) {
    b->reset(NewCells());
    if (!*b) {
      gIoPaneError = kIoPaneNoMemory;
      break;
    }
  }
  ClearGrid(3);
}

TIOInfo::~TIOInfo() = default;

// ---- Grid output ----

void TIOInfo::BeginDraw() {
  // Only the outermost call measures the font and resets the cursor and attribute. While the count
  // is above zero Redraw returns at once, so a resize in the middle of drawing does not start a
  // second drawing.
  if (nesting_++ > 0) return;
  const gui::UFont& font = window_->Font();
  const int textHeight = std::max(1, font.LineHeight());
  lineGap_ = textHeight / 4;
  lineHeight_ = textHeight + lineGap_;
  charWidth_ = std::max(1, font.CharWidth());
  column_ = row_ = 0;
  attribute_ = kIoNormal;
}

void TIOInfo::EndDraw() {
  if (nesting_ > 0) --nesting_;
}

// Captured text has no attributes, so they are ignored then; DrawField marks the matching choice
// with an underscore instead.
void TIOInfo::SetAttribute(uint8_t attribute) {
  if (!capture_) attribute_ = attribute;
}

// The row counts as used even if nothing is put there. The used size only grows while a view is
// drawn: row 5 makes it at least 6 rows, and ResetView brings it back to 1.
void TIOInfo::MoveTo(int column, int row) {
  column_ = column;
  row_ = row;
  // What lies past the grid is cut: the used size, and with it the scroll range, ends there.
  if (!measuringSuspended_) usedRows_ = std::max(usedRows_, std::min(row + 1, kIoGridRows));
}

void TIOInfo::PutChar(char c) {
  if (capture_) {
    // The capture holds the used size; what lies past it is cut.
    if (column_ >= 0 && column_ < copyWidth_ - 2 && row_ >= 0 && row_ < copyHeight_)
      (*capture_)[static_cast<size_t>(row_ * copyWidth_ + column_)] = c;
  } else if (text_ && attrs_ && column_ >= 0 && column_ < kIoGridColumns && row_ >= 0 && row_ < kIoGridRows) {
    const int at = row_ * kIoGridColumns + column_;
    text_[static_cast<size_t>(at)] = static_cast<uint8_t>(c);
    attrs_[static_cast<size_t>(at)] = attribute_;
  }
  // The cursor advances even where the cell was cut off, so the text that follows keeps its place.
  ++column_;
  if (!measuringSuspended_) usedColumns_ = std::max(usedColumns_, std::min(column_, kIoGridColumns));
}

void TIOInfo::PutString(const char* text) {
  for (const char* p = text; *p; ++p) {
    // A double-byte character that would be cut at the grid's edge becomes a blank.
    if (IsSjisLeadByte(static_cast<uint8_t>(*p)) && p[1]) {
      // Half a character in the last column would be misread when the row is painted. With the
      // lead byte due there, a blank goes in and both bytes are skipped; a capture needs no such
      // test for the grid's edge.
      if (!capture_ && column_ + 1 >= kIoGridColumns) {
        PutChar(' ');
        ++p;
        continue;
      }
      PutChar(*p++);
    }
    PutChar(*p);
  }
}

void TIOInfo::PutPooledString(uint32_t handle) { PutString(IoStringText(handle)); }

// Bit 1 blanks the cells being drawn, bit 2 forgets what is on the screen. Zero differs from the
// blank and from every character drawn, so after bit 2 PaintGrid finds every cell changed.
void TIOInfo::ClearGrid(int bits) {
  if (bits & 1) {
    if (text_) std::memset(text_.get(), ' ', kGridCells);
    if (attrs_) std::memset(attrs_.get(), 0, kGridCells);
  }
  if (bits & 2) {
    if (shownText_) std::memset(shownText_.get(), 0, kGridCells);
    if (shownAttrs_) std::memset(shownAttrs_.get(), 0, kGridCells);
  }
}

// Moves the view without painting it: the caller redraws. The limit here is the whole grid; the
// callers that scroll by steps or by the bars keep to the used size themselves. setValue does not
// raise actionTriggered, so Scroll is not entered again.
void TIOInfo::ScrollTo(bool relative, int column, int row) {
  scrollColumn_ = std::clamp(relative ? scrollColumn_ + column : column, 0, std::max(0, kIoGridColumns - VisibleColumns()));
  scrollRow_ = std::clamp(relative ? scrollRow_ + row : row, 0, std::max(0, kIoGridRows - VisibleRows()));
  // Every cell moved on the screen: it is all drawn again.
  ClearGrid(2);
  horizontal_->setValue(scrollColumn_);
  vertical_->setValue(scrollRow_);
}

// With oneStep the view moves one cell in the direction of key and the other arguments are not
// used. Otherwise it moves just far enough to show the field.
void TIOInfo::ScrollToShow(bool oneStep, int key, int column, int row, int width) {
  const int maxColumn = std::max(0, usedColumns_ - VisibleColumns()), maxRow = std::max(0, usedRows_ - VisibleRows());
  int c = scrollColumn_, r = scrollRow_;
  if (oneStep) {
    if (key == Qt::Key_Left) c = std::max(0, c - 1);
    else if (key == Qt::Key_Right) c = std::min(maxColumn, c + 1);
    else if (key == Qt::Key_Up) r = std::max(0, r - 1);
    else if (key == Qt::Key_Down) r = std::min(maxRow, r + 1);
  } else {
    // With 40 columns visible from 0, a field at 35 that is 10 wide ends at 45, so the view moves
    // to column 5. A field left of the view becomes its first column.
    if (column < c) c = column;
    else if (column + width > c + VisibleColumns()) c = std::max(0, column + width - VisibleColumns());
    // The row works alike: with 10 rows visible from 0, row 12 moves the view to 3, which makes it
    // the last visible row.
    if (row < r) r = row;
    else if (row >= r + VisibleRows()) r = std::max(0, row - VisibleRows() + 1);
  }
  if (c != scrollColumn_ || r != scrollRow_) ScrollTo(false, c, r);
}

// The image stays blank in the new background until the next Redraw, for which every cell then
// counts as changed.
void TIOInfo::SetColors(int32_t text, int32_t back) {
  if (text == textColor_ && back == backColor_) return;
  textColor_ = text;
  backColor_ = back;
  if (!image_.isNull()) image_.fill(gui::ColorFromRgbWord(back));
  ClearGrid(2);
  canvas_->update();
}

void TIOInfo::Redraw(int mode) {
  if (nesting_ > 0 || image_.isNull()) return;
  // A scroll bar that the drawing shows resizes the canvas there and then, which empties the
  // image: the pane is drawn again at its new size.
  for (int pass = 0; pass < kRedrawPasses; ++pass) {
    // The size tells whether CanvasResized replaced the image during this pass. Its own call of
    // Redraw returned early because of the nesting count, so the new image is still empty and
    // needs another pass.
    const QSize drawn = image_.size();
    BeginDraw();
    PaintPane(mode);
    EndDraw();
    if (image_.size() == drawn) break;
  }
  canvas_->update();
}

const QFont& TIOInfo::PaneFont() const { return window_->Font().Font(); }

// Counts whole cells and gives at least 1, so that page steps and scroll limits work for a tiny
// pane too.
int TIOInfo::VisibleColumns() const { return std::max(1, canvas_->width() / std::max(1, charWidth_)); }
int TIOInfo::VisibleRows() const { return std::max(1, canvas_->height() / std::max(1, lineHeight_)); }
QPoint TIOInfo::CellPoint(int column, int row) const {
  return QPoint((column - scrollColumn_) * charWidth_, (row - scrollRow_) * lineHeight_);
}
// The inverse of CellPoint. A click beyond the grid gives a cell beyond it, so callers compare the
// result with real positions before using it.
QPoint TIOInfo::CellAt(QPoint p) const {
  return QPoint(p.x() / std::max(1, charWidth_) + scrollColumn_, p.y() / std::max(1, lineHeight_) + scrollRow_);
}

std::string TIOInfo::GridRow(int row) const {
  if (!text_ || row < 0 || row >= kIoGridRows) return {};
  std::string line(reinterpret_cast<const char*>(text_.get()) + row * kIoGridColumns, kIoGridColumns);
  // In a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
  // erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

uint8_t TIOInfo::CellAttribute(int column, int row) const {
  if (!attrs_ || column < 0 || column >= kIoGridColumns || row < 0 || row >= kIoGridRows) return 0;
  return attrs_[static_cast<size_t>(row * kIoGridColumns + column)];
}

// ---- Painting ----

void TIOInfo::PaintPane(int mode) {
  uint16_t value;
  uint32_t line;
  // An error of the pane or of the definitions comes before any view, as there may be no usable
  // cells or register to draw.
  if (gIoPaneError != 0 || IoGetLastError(&value, &line) != kIoNoError) {
    PaintErrorLine();
    return;
  }
  if (gIoDetailState != 0) {
    // Mode 1 draws every cell again; other modes draw just the changed ones.
    if (mode == 1) ClearGrid(2);
    DrawDetail();
  } else {
    ClearGrid(1);
    // With a used size of one cell SetScrollBars finds nothing to scroll and hides both bars.
    usedColumns_ = usedRows_ = 1;
  }
  PaintGrid();
  // This comes last because showing or hiding a bar may replace the image just painted; Redraw
  // notices that and repeats.
  SetScrollBars();
}

void TIOInfo::PaintErrorLine() {
  // The error line is drawn straight into the image, past the grid. ClearGrid(2) below therefore
  // forgets the shown cells, so that the next normal drawing covers the line completely.
  image_.fill(gui::ColorFromRgbWord(backColor_));
  char text[512];
  if (gIoPaneError != 0) std::snprintf(text, sizeof text, "%s", LoadStringText(kStrPaneError + gIoPaneError));
  else FormatIoErrorText(IoDefinitionFileName(), IoDefinitionPath(IoDefinitionFileName()).c_str(), text, sizeof text);
  gui::UDC dc(image_);
  dc.SelectFont(window_->Font());
  dc.SetTextColor(textColor_);
  dc.SetBkColor(backColor_);
  dc.TextCells(0, 0, text, Length(text));
  ClearGrid(2);
  usedColumns_ = usedRows_ = 1;
  SetScrollBars();
}

void TIOInfo::PaintGrid() {
  if (!text_ || !attrs_ || !shownText_ || !shownAttrs_) return;
  // The few cells beyond the visible count cover a row or column that the pane's edge cuts
  // through, as VisibleRows and VisibleColumns count whole cells.
  const int endRow = std::min(scrollRow_ + VisibleRows() + 4, kIoGridRows);
  const int endColumn = std::min(scrollColumn_ + VisibleColumns() + 4, kIoGridColumns);
  const int textHeight = lineHeight_ - lineGap_;
  gui::UDC dc(image_);
  dc.SelectFont(window_->Font());
  auto same = [&](int at, int width) {
    for (int i = at; i < at + width; ++i)
      if (text_[static_cast<size_t>(i)] != shownText_[static_cast<size_t>(i)] || attrs_[static_cast<size_t>(i)] != shownAttrs_[static_cast<size_t>(i)]) return false;
    return true;
  };
  // A lead byte in the last column counts as one cell, which keeps the reads inside the row.
  auto widthAt = [&](int row, int column) {
    return IsSjisLeadByte(text_[static_cast<size_t>(row * kIoGridColumns + column)]) && column + 1 < kIoGridColumns ? 2 : 1;
  };
  auto colours = [&](uint8_t attribute) {
    int32_t back = backColor_, fore = textColor_;
    // With black text on white, a highlight is white on black and a pressed button is black on
    // white again, so WR and RD, normally highlighted, appear to flip while held.
    if (attribute == kIoHighlight) back = Complement(backColor_), fore = Complement(textColor_);
    else if (attribute == kIoPressed) back = Complement(textColor_), fore = Complement(backColor_);
    dc.SetBkColor(back);
    dc.SetTextColor(fore);
  };
  for (int row = scrollRow_; row < endRow; ++row) {
    // A double-byte character cut by the left edge shows as a blank, not as its trail byte.
    int first = 0;
    while (first < scrollColumn_) first += widthAt(row, first);
    // The walk starts at column 0 because a trail byte can have the value of a lead byte: only
    // counting from the start of the row tells them apart. It ends one past scrollColumn_ when the
    // edge cuts a character.
    if (first > scrollColumn_) {
      colours(attrs_[static_cast<size_t>(row * kIoGridColumns + scrollColumn_)]);
      const QPoint at = CellPoint(scrollColumn_, row);
      dc.TextCells(at.x(), at.y(), " ", 1);
    }
    for (int column = first; column < endColumn;) {
      const int base = row * kIoGridColumns;
      int width = widthAt(row, column);
      // Cells are compared by whole characters, so a change in one byte of a double-byte character
      // draws both.
      if (same(base + column, width)) {
        column += width;
        continue;
      }
      const int start = column;
      const uint8_t attribute = attrs_[static_cast<size_t>(base + column)];
      // Collects neighbouring changed characters with the same attribute into one output call. The
      // first character always passes both tests, so the outer loop makes progress.
      while (column < endColumn) {
        width = widthAt(row, column);
        if (attrs_[static_cast<size_t>(base + column)] != attribute || same(base + column, width)) break;
        column += width;
      }
      colours(attribute);
      const QPoint at = CellPoint(start, row);
      dc.TextCells(at.x(), at.y(), reinterpret_cast<const char*>(text_.get()) + base + start, column - start);
      // The gap under the text is filled with the plain background, so a highlight does not reach
      // into it.
      dc.FillRect(QRect(at.x(), at.y() + textHeight, (column - start) * charWidth_, lineGap_), gui::UBrush(backColor_));
    }
  }
  // Past the grid's edge (a pane bigger than the grid) the cells are blank.
  const QPoint edge = CellPoint(kIoGridColumns, kIoGridRows);
  const gui::UBrush background(backColor_);
  if (edge.x() < image_.width()) dc.FillRect(QRect(edge.x(), 0, image_.width() - edge.x(), image_.height()), background);
  if (edge.y() < image_.height()) dc.FillRect(QRect(0, edge.y(), image_.width(), image_.height() - edge.y()), background);
  // The whole grid is noted as shown, including cells outside the view that were not drawn. That
  // is why ScrollTo and CanvasResized have to forget it.
  std::memcpy(shownText_.get(), text_.get(), kGridCells);
  std::memcpy(shownAttrs_.get(), attrs_.get(), kGridCells);
}

void TIOInfo::SetScrollBars() {
  const bool shown = gIoDetailState != 0 && gIoPaneError == 0;
  // The range is what does not fit: 60 used columns with 40 visible give 0 to 20, and a bar with
  // range 0 is hidden.
  const int maxColumn = shown ? std::max(0, usedColumns_ - VisibleColumns()) : 0;
  const int maxRow = shown ? std::max(0, usedRows_ - VisibleRows()) : 0;
  horizontal_->setRange(0, maxColumn);
  vertical_->setRange(0, maxRow);
  horizontal_->setPageStep(VisibleColumns());
  vertical_->setPageStep(VisibleRows());
  // The values follow the ranges, since Qt cuts a value to the range in force when it is set.
  horizontal_->setValue(scrollColumn_);
  vertical_->setValue(scrollRow_);
  horizontal_->setVisible(maxColumn > 0);
  vertical_->setVisible(maxRow > 0);
}

void TIOInfo::Scroll(bool vertical, int action, int position) {
  const int visible = vertical ? VisibleRows() : VisibleColumns();
  const int most = std::max(0, (vertical ? usedRows_ : usedColumns_) - visible);
  const int now = vertical ? scrollRow_ : scrollColumn_;
  int to = now;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: to = now - 1; break;
    case QAbstractSlider::SliderSingleStepAdd: to = now + 1; break;
    case QAbstractSlider::SliderPageStepSub: to = std::max(0, now - visible); break;
    case QAbstractSlider::SliderPageStepAdd: to = now + visible; break;
    case QAbstractSlider::SliderToMinimum: to = 0; break;
    case QAbstractSlider::SliderToMaximum: to = most; break;
    case QAbstractSlider::SliderMove: to = position; break;
    // Other actions carry no movement.
    default: return;
  }
  // One clamp serves all the cases, so the steps above may run past either end.
  to = std::clamp(to, 0, most);
  if (to == now) return;
  if (vertical) ScrollTo(false, scrollColumn_, to);
  else ScrollTo(false, to, scrollRow_);
  Redraw(0);
}

void TIOInfo::PaintCanvas(QPainter& painter, const QRect& dirty) {
  if (!image_.isNull()) painter.drawImage(dirty, image_, dirty);
}

void TIOInfo::CanvasResized(QSize size) {
  // An empty size keeps the old image, as there is nothing to draw on.
  if (size.isEmpty()) return;
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(gui::ColorFromRgbWord(backColor_));
  // The new image holds no text yet, whatever the shown cells say.
  ClearGrid(2);
  if (gIoDetailState != 0) {
    // The used size fills the pane where it can.
    scrollColumn_ = std::min(scrollColumn_, std::max(0, usedColumns_ - VisibleColumns()));
    scrollRow_ = std::min(scrollRow_, std::max(0, usedRows_ - VisibleRows()));
  }
  // Does nothing when the resize came from SetScrollBars during a drawing; the loop in Redraw then
  // draws at the new size.
  Redraw(0);
}

// Needed when another node is shown: drawing only enlarges the used size, so a small register
// would otherwise keep the scroll range of a larger one.
void TIOInfo::ResetView() {
  usedColumns_ = usedRows_ = 1;
  modified_ = 0;
  if (scrollColumn_ || scrollRow_) ScrollTo(false, 0, 0);
}

// ---- What the pane shows ----

void TIOInfo::DrawDetail() {
  // A capture writes to its own buffer, so the grid is left as it stands on the screen.
  if (!capture_) ClearGrid(1);
  if (gIoDetailState == 2) DrawGroup();
  else if (Current().flags & kIoTextRecord) DrawTextRecord();
  else DrawRegister();
}

// Draws the value bit by bit and highlights those in the mask. DrawRegister first calls it with 0,
// then DrawField calls it again with the mask of the selected field.
void TIOInfo::DrawBits(uint32_t highlightMask) {
  const IoNode& r = Current();
  for (int bit = RegisterBits() - 1; bit >= 0; --bit) {
    MoveTo(BitColumn(bit), kDataRow);
    SetAttribute((highlightMask >> bit) & 1 ? kIoHighlight : kIoNormal);
    PutChar(!ValueKnown() ? '?' : (r.value >> bit) & 1 ? '1' : '0');
  }
  SetAttribute(kIoNormal);
}

void TIOInfo::DrawRegister() {
  const IoNode& r = Current();
  // The heading is cut before the access marks, with a blank between them.
  const std::string heading = std::string(" ") + IoStringText(r.title) + " (" + IoStringText(r.name) + ")";
  char cut[kBitColumn];
  CopyWholeCharacters(cut, sizeof cut, heading.c_str());
  MoveTo(0, 0);
  PutString(cut);
  char text[48];
  MoveTo(1, kAddressRow);
  PutString("Address :");
  if (r.flags & kIoHasSecondAddress)
    std::snprintf(text, sizeof text, "%08lX (%08lX)", static_cast<unsigned long>(r.address), static_cast<unsigned long>(r.secondAddress));
  else
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(r.address));
  MoveTo(kValueColumn, kAddressRow);
  PutString(text);
  MoveTo(1, kDataRow);
  PutString("Data    :");
  MoveTo(kValueColumn, kDataRow);
  // A highlighted value has been changed here and not yet written to the register.
  SetAttribute(modified_ ? kIoHighlight : kIoNormal);
  PutString(ValueKnown() ? ValueText(r.value).c_str() : std::string(static_cast<size_t>(2 * RegisterBytes()), '?').c_str());
  SetAttribute(kIoNormal);
  PutString(RegisterBytes() == 1 ? "      " : RegisterBytes() == 2 ? "    " : "");
  MoveTo(kWriteColumn, kDataRow);
  SetAttribute(pressed_ == kWriteToggle ? kIoPressed : kIoHighlight);
  PutString("WR");
  MoveTo(kReadColumn, kDataRow);
  SetAttribute(pressed_ == kReadToggle ? kIoPressed : kIoHighlight);
  PutString("RD");
  SetAttribute(kIoNormal);
  for (int bit = RegisterBits() - 1; bit >= 0; --bit) {
    MoveTo(BitColumn(bit), 0);
    PutChar((r.readableBits >> bit) & 1 ? 'R' : '-');
    MoveTo(BitColumn(bit), 1);
    PutChar((r.writableBits >> bit) & 1 ? 'W' : '-');
  }
  MoveTo(kBitLabelColumn, kDataRow);
  PutString("Bit :");
  DrawBits(0);
  const bool focus = gIoPaneFocus == 1;
  // firstTextItem holds the index of the selected item, in registers as well as in text records.
  for (uint32_t i = 0; i < r.itemCount; ++i)
    if (IoItem* item = IoGetItem(i)) DrawField(static_cast<int>(i), *item, focus && i == r.firstTextItem);
  // The rule spans what the fields used too.
  measuringSuspended_ = true;
  MoveTo(0, kRuleRow);
  // The dashes are drawn while measuring is suspended, so the rule does not enlarge the used size
  // it is measured by. In a capture the last two columns belong to CR LF.
  for (int c = 0, n = capture_ ? copyWidth_ - 2 : usedColumns_; c < n; ++c) PutChar('-');
  measuringSuspended_ = false;
}

void TIOInfo::DrawField(int, IoItem& item, bool selected) {
  const int e = ExtraWidth();
  if (item.helpPosition) {
    MoveTo(0, item.row);
    PutChar('*');
  }
  MoveTo(kNameColumn, item.row);
  SetAttribute(selected ? kIoHighlight : kIoNormal);
  PutPooledString(item.name);
  SetAttribute(kIoNormal);
  MoveTo(e + kSeparatorColumn, item.row);
  PutString(" : ");
  // The titles are packed as a length byte and its text, ended by a zero length: 3 A B C 2 D E 0
  // puts ABC on firstTitleRow and DE on the row below.
  const auto* packed = reinterpret_cast<const uint8_t*>(IoStringText(item.titles));
  for (int row = item.firstTitleRow; *packed; ++row) {
    const size_t length = *packed++;
    std::string title(reinterpret_cast<const char*>(packed), strnlen(reinterpret_cast<const char*>(packed), length));
    // Advances by the bytes really taken. If a length reaches past the terminating NUL, strnlen
    // stops there and the loop then ends on it.
    packed += title.size();
    MoveTo(e + kChoiceColumn, row);
    PutString(title.c_str());
  }
  if (selected) DrawBits(item.mask);
  // Without a known value no choice can match, so question marks take the place of the choices.
  if (!ValueKnown()) {
    MoveTo(e + kChoiceColumn, item.row);
    PutString("???");
    return;
  }
  const uint32_t field = ExtractIoFieldValue(Current().value, item.mask);
  switch (item.kind) {
    case kIoFlagSelect:
      for (uint32_t v = item.firstChoice; v < item.endChoice; ++v) {
        const IoValue* c = IoGetValue(v);
        if (!c) break;
        const bool match = c->value == field;
        // Keeps currentChoice in step with the value drawn, so that the arrow keys and the check
        // mark in the menu start from what is shown.
        if (match) item.currentChoice = static_cast<uint16_t>(v);
        if (capture_) {
          MoveTo(e + kChoiceColumn + c->textOffset - 1, c->row);
          PutChar(match ? '_' : ' ');
        }
        MoveTo(e + kChoiceColumn + c->textOffset, c->row);
        SetAttribute(match ? kIoHighlight : kIoNormal);
        PutPooledString(c->text);
        SetAttribute(kIoNormal);
      }
      break;
    // Unlike the select kind, which lists all its choices, this one shows the first that matches,
    // or the reserved mark if none does.
    case kIoFlagField: {
      for (uint32_t v = item.firstChoice; v < item.endChoice; ++v)
        if (const IoValue* c = IoGetValue(v); c && c->value == field) {
          item.currentChoice = static_cast<uint16_t>(v);
          MoveTo(e + kChoiceColumn, c->row);
          PutPooledString(c->text);
          return;
        }
      MoveTo(e + kChoiceColumn, item.row);
      PutString(host::Cp932Literal(kNoChoiceText));
      break;
    }
    case kIoValueField:
      MoveTo(e + kChoiceColumn, item.row);
      PutString(FieldValueText(item).c_str());
      break;
    default: break;
  }
}

void TIOInfo::DrawTextRecord() {
  const IoNode& r = Current();
  const bool focus = gIoPaneFocus == 1;
  for (uint32_t i = 0; i < r.itemCount; ++i) {
    const IoItem* item = IoGetItem(i);
    if (!item) break;
    MoveTo(item->column, item->row);
    if (item->kind == kIoLiteralText) {
      PutPooledString(item->name);
    } else if (item->kind == kIoTextField || item->kind == kIoTextFieldD) {
      char field[kIoTextFieldSize + 1];
      IoGetTextField(item->textFieldNumber, field);
      // The text is cut at the field's width and filled with blanks up to it, so the highlight
      // covers the whole field: AB in a field of 8 becomes AB and six blanks.
      std::string shown(field, strnlen(field, std::min<size_t>(item->width, kIoTextFieldSize)));
      shown.resize(item->width, ' ');
      SetAttribute(focus && i == r.firstTextItem ? kIoHighlight : kIoNormal);
      PutString(shown.c_str());
      SetAttribute(kIoNormal);
    }
  }
}

void TIOInfo::DrawGroup() {
  const uint32_t group = static_cast<uint16_t>(gIoShownGroup);
  MoveTo(1, 0);
  PutString(FormatIoNodeLine(group, kIoPlainLine).c_str());
  const bool focus = gIoPaneFocus == 1;
  int count = 0;
  for (uint32_t m = GetIoFirstChild(group); m; m = GetIoNthSibling(m, 1)) {
    ++count;
    const std::string text = FormatIoNodeLine(m, kIoMemberLine);
    // The leading blanks are put without the highlight, which starts at the first visible
    // character.
    const size_t blanks = text.find_first_not_of(' ');
    const bool selected = count == gIoMemberLine;
    // Node numbers above 32767 turn negative in an int16_t: 40000 is kept as -25536. Readers cast
    // back to uint16_t to get the number again.
    if (selected) gIoMemberNode = static_cast<int16_t>(m);
    MoveTo(3, count);
    PutString(text.substr(0, blanks).c_str());
    SetAttribute(focus && selected ? kIoHighlight : kIoNormal);
    if (blanks != std::string::npos) PutString(text.c_str() + blanks);
    SetAttribute(kIoNormal);
  }
  gIoMemberCount = static_cast<int16_t>(count);
}

// ---- Typed values ----

void TIOInfo::SetInputFormat(const IoItem& item) {
  inputFormat_ = IoFieldInputFormat(IoStringText(item.getFormat), PutFormatOf(item), item.mask);
}

// While EditTextField runs its dialog, textFieldInput_ is not negative and the text is stored as
// it is. Otherwise the text is read by inputFormat_ into typedValue_, where the callers of
// RunInput find the number.
int TIOInfo::CheckTypedValue(const char* text) {
  if (textFieldInput_ >= 0) {
    IoSetTextField(textFieldInput_, text);
    return 0;
  }
  return CheckIoTypedValue(inputFormat_, text, &typedValue_);
}

bool TIOInfo::RunInput(int column, int row, int width, const std::string& text, int limit) {
  IOinputDialog dialog(this, column, row, width, text, limit);
  return dialog.Execute() == 1;
}

// Hexadecimal input for the address and the data; the width of the box is also the limit on the
// text.
bool TIOInfo::RunNumberInput(int column, int row, int width, const std::string& text, uint32_t mask) {
  inputFormat_ = IoInputFormat{16, mask};
  return RunInput(column, row, width, text, width);
}

// ---- Editing ----

void TIOInfo::SelectField(int index) {
  // An index outside the items leaves the selection alone, so the -1 of FieldAtBit can be passed
  // straight in.
  if (index >= 0 && index < Current().itemCount) Current().firstTextItem = static_cast<uint16_t>(index);
}

void TIOInfo::SelectTextField(int index) {
  SelectField(index);
  // The selection is stored in the tree's node too, not just in the pane's register.
  if (IoNode* node = IoGetNode(static_cast<uint16_t>(gIoLastNode))) node->firstTextItem = Current().firstTextItem;
}

void TIOInfo::EditAddress() {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(Current().address));
  if (!RunNumberInput(kValueColumn, kAddressRow, 9, text, 0xFFFFFFFF)) return;
  Current().address = typedValue_;
  // The node gets the new address as well, so that it is not lost with the current register. The
  // value is then read from the new address, which drops an edit not yet written.
  if (IoNode* node = IoGetNode(static_cast<uint16_t>(gIoLastNode))) node->address = typedValue_;
  ForceReadCurrentIoRegister();
  modified_ = 0;
}

// False means that nothing was entered, because the register has no size or the dialog was
// cancelled; WriteRegister then gives up.
bool TIOInfo::EditData() {
  if (!Sized()) return false;
  const int width = 2 * RegisterBytes() + 1;
  const std::string shown = ValueKnown() ? ValueText(Current().value) : std::string(static_cast<size_t>(width - 1), '?');
  if (!RunNumberInput(kValueColumn, kDataRow, width, shown, SizeMask())) return false;
  const uint32_t value = typedValue_ & SizeMask();
  // A first value for an unknown register counts as a change even if it equals the number stored
  // underneath.
  if ((Current().value & SizeMask()) != value || !ValueKnown()) modified_ = 1;
  Current().value = value;
  MakeValueKnown();
  return true;
}

void TIOInfo::EditValueField(IoItem& item) {
  if (!Sized()) return;
  const std::string text = IoPutEditText(PutFormatOf(item), ExtractIoFieldValue(Current().value, item.mask));
  SetInputFormat(item);
  // Room for the largest value the field holds, typed in its radix.
  const int width = std::max(Length(text.c_str()), IoInputDigits(inputFormat_)) + 1;
  if (!RunInput(ChoiceColumn(), item.row, width, text, width)) return;
  MakeValueKnown();
  // Places the typed number in the field's own bits of the register's value; modified_ is set if
  // that changes the value.
  const uint32_t value = InsertIoFieldValue(Current().value, item.mask, typedValue_);
  if (value != Current().value) modified_ = 1;
  Current().value = value;
}

void TIOInfo::EditTextField(IoItem& item) {
  char field[kIoTextFieldSize + 1];
  IoGetTextField(item.textFieldNumber, field);
  // Directs CheckTypedValue to this text field while the dialog runs. It must be -1 again
  // afterwards, or the next typed number would be stored as text.
  textFieldInput_ = item.textFieldNumber;
  RunInput(item.column, item.row, item.width + 1, field, 2 * item.width + 1);
  textFieldInput_ = -1;
}

// Carries item.currentChoice over into the register's value, so the caller sets the choice first.
// Picking the choice already shown leaves modified_ as it was.
void TIOInfo::AfterChoice(IoItem& item) {
  if (!Sized()) return;
  MakeValueKnown();
  const IoValue* c = IoGetValue(item.currentChoice);
  if (!c) return;
  const uint32_t value = InsertIoFieldValue(Current().value, item.mask, c->value);
  if (value != Current().value) modified_ = 1;
  Current().value = value;
}

// Returns the place of the chosen item, counted from 1 without the separators but with the greyed
// items, or 0 if none was chosen. Callers depend on the order of their ids.
int TIOInfo::RunPopupMenu(QPoint p, const std::vector<uint16_t>& ids) {
  QMenu menu(this);
  int chosen = 0, number = 0;
  for (uint16_t id : ids) {
    if (id == kSeparator) {
      menu.addSeparator();
      continue;
    }
    const int n = ++number;
    QAction* a = menu.addAction(gui::FromCp932(LoadStringText(id & 0x7FFF)));
    a->setData(static_cast<uint>(id & 0x7FFF));
    a->setEnabled(!(id & kGreyed));
    // chosen is captured by reference and lives as long as this call, so the menu must be finished
    // when TrackPopupMenu returns.
    connect(a, &QAction::triggered, &menu, [&chosen, n] { chosen = n; });
  }
  gui::CurrentServices().TrackPopupMenu(menu, canvas_->mapToGlobal(p));
  return chosen;
}

// Stores the pick in item.currentChoice and leaves the register's value to AfterChoice. Without a
// point, as from the keyboard, the menu opens just under the current choice.
void TIOInfo::RunChoiceMenu(IoItem& item, const QPoint* p) {
  QMenu menu(this);
  QPoint at;
  for (uint32_t v = item.firstChoice; v < item.endChoice; ++v) {
    const IoValue* c = IoGetValue(v);
    if (!c) break;
    QAction* a = menu.addAction(gui::FromCp932(IoStringText(c->text)));
    a->setData(static_cast<uint>(v - item.firstChoice + 1));
    a->setCheckable(true);
    a->setChecked(v == item.currentChoice);
    connect(a, &QAction::triggered, &menu, [&item, v] { item.currentChoice = static_cast<uint16_t>(v); });
    if (v == item.currentChoice) at = CellPoint(ChoiceColumn() + c->textOffset, c->row + 1);
  }
  gui::CurrentServices().TrackPopupMenu(menu, canvas_->mapToGlobal(p ? *p : at));
}

void TIOInfo::ShowFieldHelp() {
  const IoItem* item = IoGetItem(Current().firstTextItem);
  if (!item || !item->helpPosition) return;
  // The help area is given in character cells, so it is scaled by the pane's font and then moved
  // to screen coordinates; the size has one more cell each way.
  const QPoint at = canvas_->mapToGlobal(QPoint(charWidth_ * item->helpColumn, lineHeight_ * item->helpRow));
  window_->ShowHelpWindow(IoStringText(item->name), item->helpPosition,
                          QRect(at, QSize(charWidth_ * (item->helpWidth + 1), lineHeight_ * (item->helpLines + 1))));
}

void TIOInfo::PageCopy() {
  // Each row has two more columns for CR LF, and one more row follows the used ones: 60 columns by
  // 12 rows make a page of 62 by 13, or 806 bytes.
  copyWidth_ = usedColumns_ + 2;
  copyHeight_ = usedRows_ + 1;
  std::string page;
  try {
    page.assign(static_cast<size_t>(copyWidth_) * static_cast<size_t>(copyHeight_), ' ');
  } catch (const std::bad_alloc&) {
    gui::CurrentServices().MessageBox(this, host::Cp932Literal("メモリが確保できません"), "Memory Error",
                                      host::kBoxIconExclamation | host::kBoxOk);
    return;
  }
  for (int row = 0; row < copyHeight_; ++row) {
    page[static_cast<size_t>(row * copyWidth_ + copyWidth_ - 2)] = '\r';
    page[static_cast<size_t>(row * copyWidth_ + copyWidth_ - 1)] = '\n';
  }
  // From here PutChar writes into the page. The drawing starts at row and column 0 whatever the
  // scroll position, so the copy holds the whole used area.
  capture_ = &page;
  BeginDraw();
  DrawDetail();
  EndDraw();
  // Must be cleared before page goes out of scope, and so that the next drawing goes to the grid
  // again.
  capture_ = nullptr;
  gui::SetClipboardText(page);
}

void TIOInfo::UpdateWindow() { window_->UpdateView(true); }

bool TIOInfo::Sized() {
  if (HasSize()) return true;
  gui::CurrentServices().MessageBox(this, LoadStringText(kStrNoSize), "I/O Window", host::kBoxIconExclamation | host::kBoxOk);
  return false;
}

void TIOInfo::ReadRegister() {
  if (!Sized()) return;
  // The value read replaces an edit not yet written, so the mark for a changed value goes too.
  ForceReadCurrentIoRegister();
  modified_ = 0;
}

// What is written is what the pane shows: a value nobody has seen is asked for first.
void TIOInfo::WriteRegister() {
  if (!Sized() || (!ValueKnown() && !EditData())) return;
  // A value the probe refused stays marked as not written; the status bar says why.
  if (!WriteCurrentIoRegister()) return;
  RefreshViewsAfterWrite(kIoKind);
  modified_ = 0;
}

void TIOInfo::MoveToParent() {
  int line = 0;
  const uint32_t parent = GetIoParentAndLine(static_cast<uint16_t>(gIoLastNode), &line);
  // Without a parent there is nowhere to go up to, so the pane gives up the focus instead.
  if (parent == 0) {
    gIoPaneFocus = 0;
    UpdateWindow();
    return;
  }
  window_->MoveTreeTo(parent, line);
}

// ---- Mouse ----

void TIOInfo::LButtonDown(QPoint p) {
  if (gCurrentKind != kIoKind) ActivateWindowKind(kIoKind);
  const bool focusChanged = gIoPaneFocus != 1;
  gIoPaneFocus = 1;
  const QPoint cell = CellAt(p);
  const int column = cell.x(), row = cell.y();
  IoNode& r = Current();
  if (gIoDetailState == 2) {
    // Member lines equal grid rows, so the clicked row can be stored directly; row 0 is the
    // group's own line.
    if (row >= 1 && row <= gIoMemberCount) gIoMemberLine = static_cast<int16_t>(row);
  } else if (IsTextRecord()) {
    for (uint32_t i = 0; i < r.itemCount; ++i) {
      IoItem* item = IoGetItem(i);
      // A kIoTextFieldD item is drawn like a text field, but it can be neither selected nor edited
      // here.
      if (!item || item->kind != kIoTextField || item->row != row || !Inside(column, item->column, item->width)) continue;
      SelectTextField(static_cast<int>(i));
      // Drawn before the menu opens, so that the new selection is visible while the menu waits.
      Redraw(0);
      if (RunPopupMenu(p, {kStrChangeData}) == 1) EditTextField(*item);
      break;
    }
  } else if (IsRegister()) {
    // Menus open one character to the right of the click, which leaves the clicked place visible.
    const QPoint right = p + QPoint(charWidth_, 0);
    const int bit = row == kDataRow ? BitAtColumn(column) : -1;
    if (bit >= 0) {
      // A bit that belongs to no field leaves the selection as it is.
      SelectField(FieldAtBit(bit));
    } else if (row == kDataRow && Inside(column, kReadColumn, 2)) {
      pressed_ = kReadToggle;
      // With the mouse grabbed, the release reaches LButtonUp even when it happens outside the
      // canvas.
      canvas_->grabMouse();
    } else if (row == kDataRow && Inside(column, kWriteColumn, 2)) {
      pressed_ = kWriteToggle;
      canvas_->grabMouse();
    } else if (row == kAddressRow && Inside(column, kValueColumn, 7)) {
      if (RunPopupMenu(right, {kStrChangeAddress}) == 1) EditAddress();
    } else if (row == kDataRow && column >= kValueColumn && column <= kValueColumn + 2 * RegisterBytes()) {
      if (RunPopupMenu(right, {kStrChangeData}) == 1) EditData();
    } else {
      for (uint32_t i = 0; i < r.itemCount; ++i) {
        IoItem* item = IoGetItem(i);
        if (!item || item->row != row) continue;
        // The name selects the field without changing it; the cells of its value, tested below,
        // also open the way to an edit.
        if (Inside(column, kNameColumn, Length(IoStringText(item->name)) + 1)) {
          SelectField(static_cast<int>(i));
          break;
        }
        if (!ValueKnown() && item->kind != kIoFlagSelect) continue;
        if (item->kind == kIoFlagSelect) {
          bool hit = false;
          for (uint32_t v = item->firstChoice; v < item->endChoice && !hit; ++v) {
            const IoValue* c = IoGetValue(v);
            if (!c || c->row != row || !Inside(column, ChoiceColumn() + c->textOffset, Length(IoStringText(c->text)))) continue;
            hit = true;
            SelectField(static_cast<int>(i));
            item->currentChoice = static_cast<uint16_t>(v);
            AfterChoice(*item);
          }
          if (hit) break;
        } else if (item->kind == kIoFlagField) {
          // Only the text really shown can be clicked, so its length is worked out again from the
          // current value.
          if (!Inside(column, ChoiceColumn(), Length(ShownChoiceText(*item).c_str()))) continue;
          SelectField(static_cast<int>(i));
          Redraw(0);
          if (Sized()) {
            RunChoiceMenu(*item, &right);
            AfterChoice(*item);
          }
          break;
        } else if (item->kind == kIoValueField) {
          if (!Inside(column, ChoiceColumn(), Length(FieldValueText(*item).c_str()))) continue;
          SelectField(static_cast<int>(i));
          Redraw(0);
          if (RunPopupMenu(right, {kStrChangeValue}) == 1) EditValueField(*item);
          break;
        }
      }
    }
  }
  // A change of focus concerns the owning window as well, so all of it is updated and not just
  // this pane.
  if (focusChanged) UpdateWindow();
  else Redraw(0);
}

void TIOInfo::LButtonUp(QPoint p) {
  if (pressed_ == kNoToggle) return;
  const uint16_t toggle = pressed_;
  // Cleared before the action, so that the button is drawn released even if a dialog opens.
  pressed_ = kNoToggle;
  canvas_->releaseMouse();
  const QPoint cell = CellAt(p);
  // The action runs if the button comes up over the same toggle; letting go elsewhere cancels it.
  if (cell.y() == kDataRow && Inside(cell.x(), toggle == kReadToggle ? kReadColumn : kWriteColumn, 2)) {
    if (toggle == kReadToggle) ReadRegister();
    else WriteRegister();
  }
  Redraw(0);
}

void TIOInfo::LButtonDblClk(QPoint p) {
  gIoPaneFocus = 1;
  const QPoint cell = CellAt(p);
  const int column = cell.x(), row = cell.y();
  if (gIoDetailState == 2) {
    if (row == 0) {
      MoveToParent();
      return;
    }
    if (row >= 1 && row <= gIoMemberCount) {
      const std::string text = GridRow(row);
      const size_t first = text.find_first_not_of(' ');
      // Blanks before or after the member's text do not count as a hit.
      if (first != std::string::npos && column >= static_cast<int>(first) && column < static_cast<int>(text.size())) {
        gIoMemberLine = static_cast<int16_t>(row);
        // Redrawing makes DrawGroup set gIoMemberNode for the new line, which the next call uses.
        Redraw(0);
        window_->MoveTreeTo(static_cast<uint16_t>(gIoMemberNode), 0);
        return;
      }
    }
  } else if (IsRegister() && row == kDataRow) {
    const int bit = BitAtColumn(column);
    const IoItem* item = IoGetItem(Current().firstTextItem);
    // The bit flips if it lies in the selected field. The press that comes before a double click
    // has already selected the field under the mouse.
    if (bit >= 0 && item && Current().itemCount && ((item->mask >> bit) & 1) && Sized()) {
      Current().value ^= 1u << bit;
      modified_ = 1;
      MakeValueKnown();
    }
  }
  UpdateWindow();
}

void TIOInfo::RButtonDown(QPoint p) {
  if (gCurrentKind != kIoKind) ActivateWindowKind(kIoKind);
  if (gIoDetailState != 1) return;
  const bool focusChanged = gIoPaneFocus != 1;
  gIoPaneFocus = 1;
  const bool text = IsTextRecord();
  const IoItem* field = Current().itemCount ? IoGetItem(Current().firstTextItem) : nullptr;
  // A text record has no value or address of its own, so those items are greyed; they stay in the
  // menu, which keeps the numbers below valid.
  const uint16_t grey = text ? kGreyed : 0;
  const uint16_t helpGrey = text || !field || !field->helpPosition ? kGreyed : 0;
  const int chosen = RunPopupMenu(p, {static_cast<uint16_t>(kStrHelp | helpGrey), kSeparator, static_cast<uint16_t>(kStrRead | grey),
                                      static_cast<uint16_t>(kStrWrite | grey), kSeparator,
                                      static_cast<uint16_t>(kStrChangeAddress | grey), static_cast<uint16_t>(kStrChangeData | grey),
                                      kSeparator, kStrPageCopy, kSeparator, kStrLoad});
  // The numbers count the items above without separators: help 1, read 2, write 3, address 4, data
  // 5, copy 6, load 7.
  switch (chosen) {
    case 1: ShowFieldHelp(); break;
    case 2: ReadRegister(); break;
    case 3: WriteRegister(); break;
    case 4:
      EditAddress();
      ReadRegister();
      break;
    case 5: EditData(); break;
    case 6: PageCopy(); break;
    case 7: window_->LoadDefinitions(); return;
    default: break;
  }
  if (focusChanged) UpdateWindow();
  else Redraw(0);
}

// Each group takes five columns, the fifth a blank. In an 8-bit register column 43 gives c = 6, k
// = 4 + 1 = 5 and bit 2; column 41 is a blank and gives -1.
int TIOInfo::BitAtColumn(int column) const {
  const int c = column - kBitColumn;
  if (c < 0 || c % 5 == 4) return -1;
  const int k = c / 5 * 4 + c % 5;
  return k < RegisterBits() ? RegisterBits() - 1 - k : -1;
}

// If the masks of several fields overlap, the one with the lowest index is taken.
int TIOInfo::FieldAtBit(int bit) const {
  for (uint32_t i = 0; i < Current().itemCount; ++i)
    if (const IoItem* item = IoGetItem(i); item && ((item->mask >> bit) & 1)) return static_cast<int>(i);
  return -1;
}

// ---- Keys ----

void TIOInfo::StepTextField(int key) {
  const IoNode& r = Current();
  const IoItem* now = IoGetItem(r.firstTextItem);
  int found = -1;
  if (now && (key == Qt::Key_Left || key == Qt::Key_Right)) {
    const int step = key == Qt::Key_Right ? 1 : -1;
    for (int i = static_cast<int>(r.firstTextItem) + step; i >= 0 && i < r.itemCount; i += step) {
      const IoItem* item = IoGetItem(static_cast<uint32_t>(i));
      if (!item || item->kind != kIoTextField) continue;
      // The next text field in item order counts if it lies further to that side. The break ends
      // the search either way, so a field back at the start of another row is refused and the view
      // scrolls instead.
      if (step > 0 ? item->column > now->column : item->column < now->column) found = i;
      break;
    }
  } else if (now) {
    int bestRow = -1, bestDistance = 0;
    for (uint32_t i = 0; i < r.itemCount; ++i) {
      const IoItem* item = IoGetItem(i);
      if (!item || item->kind != kIoTextField) continue;
      const bool ahead = key == Qt::Key_Down ? item->row > now->row : item->row < now->row;
      if (!ahead) continue;
      const int distance = std::abs(item->column - now->column);
      const bool nearerRow = bestRow < 0 || (key == Qt::Key_Down ? item->row < bestRow : item->row > bestRow);
      // The nearest row in the direction wins, then the nearest column. From column 10, fields at
      // 4 and 12 of that row are 6 and 2 away, so the second is taken; on a tie the earlier item
      // stays.
      if (nearerRow || (item->row == bestRow && distance < bestDistance)) {
        bestRow = item->row;
        bestDistance = distance;
        found = static_cast<int>(i);
      }
    }
  }
  if (found < 0) {
    ScrollToShow(true, key, 0, 0, 0);
    return;
  }
  SelectTextField(found);
  const IoItem* field = IoGetItem(static_cast<uint32_t>(found));
  ScrollToShow(false, key, field->column, field->row, field->width);
}

// Returns true when the key was used here and false when it is left to the caller. Tab is handled
// before the focus test, since it also has to bring the focus to the pane.
bool TIOInfo::KeyDown(int key, uint16_t modifiers) {
  if (key == Qt::Key_Tab && !(modifiers & gui::kModCtrl)) {
    gIoPaneFocus = gIoPaneFocus ? 0 : 1;
    UpdateWindow();
    return true;
  }
  if (gIoPaneFocus == 0 || gIoDetailState == 0) return false;
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  // Shift with an arrow scrolls the view without moving the selection, whichever view is shown.
  if (arrow && modifiers == gui::kModShift) {
    ScrollToShow(true, key, 0, 0, 0);
    Redraw(0);
    return true;
  }
  if (modifiers & (gui::kModCtrl | gui::kModAlt)) return false;
  if (key == Qt::Key_Backspace || key == Qt::Key_Escape) {
    MoveToParent();
    return true;
  }
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  IoNode& r = Current();
  if (gIoDetailState == 2) {
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      const int line = gIoMemberLine + (key == Qt::Key_Down ? 1 : -1);
      // The selection stops at the first and last member and does not go round.
      if (line >= 1 && line <= gIoMemberCount) gIoMemberLine = static_cast<int16_t>(line);
      Redraw(0);
      return true;
    }
    if (enter && gIoMemberNode) {
      window_->MoveTreeTo(static_cast<uint16_t>(gIoMemberNode), 0);
      return true;
    }
    return false;
  }
  if (IsTextRecord()) {
    if (arrow) {
      StepTextField(key);
      Redraw(0);
      return true;
    }
    if (enter) {
      if (IoItem* item = IoGetItem(r.firstTextItem); item && item->kind == kIoTextField) EditTextField(*item);
      Redraw(0);
      return true;
    }
    return false;
  }
  if (!arrow || r.itemCount == 0) return false;
  IoItem* item = IoGetItem(r.firstTextItem);
  if (!item) return false;
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    // Up and Down follow the item order, not the position on the screen. Past either end they
    // scroll one row, so that lines without a field can be reached.
    const int next = r.firstTextItem + (key == Qt::Key_Down ? 1 : -1);
    if (next >= 0 && next < r.itemCount) {
      SelectField(next);
      // Passing the present scroll column with width 1 keeps the view from moving sideways.
      if (const IoItem* field = IoGetItem(static_cast<uint32_t>(next)))
        ScrollToShow(false, key, scrollColumn_, field->row, 1);
    } else {
      ScrollToShow(true, key, 0, 0, 0);
    }
    Redraw(0);
    return true;
  }
  MakeValueKnown();
  if (item->kind == kIoFlagSelect && item->endChoice > item->firstChoice) {
    int v = item->currentChoice + (key == Qt::Key_Right ? 1 : -1);
    // The choices go round at both ends: with firstChoice 10 and endChoice 13, Right from 12 gives
    // 13 and so 10, and Left from 10 gives 9 and so 12.
    if (v >= item->endChoice) v = item->firstChoice;
    if (v < item->firstChoice) v = item->endChoice - 1;
    item->currentChoice = static_cast<uint16_t>(v);
    AfterChoice(*item);
  } else if (item->kind == kIoFlagField) {
    if (Sized()) {
      RunChoiceMenu(*item, nullptr);
      AfterChoice(*item);
    }
  } else if (item->kind == kIoValueField) {
    // The menu opens on the row below the field, so the value stays visible.
    const QPoint at = CellPoint(ChoiceColumn(), item->row + 1);
    if (RunPopupMenu(at, {kStrChangeValue}) == 1) EditValueField(*item);
  }
  Redraw(0);
  return true;
}
