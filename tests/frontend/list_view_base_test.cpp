// The list view base offscreen over a model of numbered lines, driven by real key and mouse
// events: the cursor bar, header rows, pages, the scroll bar's thumb over a very long list, the
// search hit, the run keys and the context menu.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <memory>

#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "frontend/frame.h"
#include "frontend/project_file.h"
#include "frontend/sub_window.h"
#include "frontend/window_layouts.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"
#include "tests/frontend/gui_test_support.h"

namespace {

// Lines "line N" (the header "HEADER" above them when the view has one).
class NumberedView : public TSubWindow {
 public:
  NumberedView(gui::UMDIClient* client, uint32_t lines, uint16_t header) : TSubWindow(client, kWatchKind, "view") {
    headerRows_ = header;
    cursorRow_ = savedCursorRow_ = header;
    lineCount_ = lines;
  }
  int GetLine(uint16_t row, uint32_t line, std::string& text) override {
    if (TSubWindow::GetLine(row, line, text)) return kLineNormal;
    if (headerRows_ && row == 0) line = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, line == 0 && headerRows_ ? "HEADER" : "line %u", line);
    text = buffer;
    if (line == 3) text += std::string(200, '.') + "far";  // a hit past the right edge
    return row == CursorRow() && row >= headerRows_ ? kLineCursor : kLineNormal;
  }
  void SelectRow(uint16_t flags, QPoint p) override {
    TSubWindow::SelectRow(flags, p);
    selected.push_back(CursorLine());
  }
  void SetLines(uint32_t n) { lineCount_ = n; }
  void PutCursor(uint16_t row) { cursorRow_ = savedCursorRow_ = row; }
  std::vector<uint32_t> selected;
};

// Popups and beeps answered without a user.
class Recording : public gui::Services {
 public:
  void Beep() override { ++beeps; }
  int beeps = 0;
};

class ListViewBase : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::Application("list_view_base_test");
    ResetProjectState();
    gCurrentKind = kCommandKind;
    gTickCount = 100;
    gui::SetServices(&services_);
    client_ = std::make_unique<TMDICltNEW>();
    client_->resize(800, 600);
    client_->show();
  }
  void TearDown() override {
    gWindowTable[kWatchKind] = nullptr;
    view_.reset();
    client_.reset();
    gui::SetServices(nullptr);
  }
  // A view of lines with a client area of rows (its first rows the header).
  NumberedView* Make(uint32_t lines, int rows, uint16_t header = 0) {
    WindowLayout& l = gWindowLayouts[kWatchKind];
    l.colors[0] = 0xFFFFFF, l.colors[1] = 0, l.colors[2] = 0xFF0000;
    view_ = std::make_unique<NumberedView>(client_.get(), lines, header);
    gWindowTable[kWatchKind] = view_.get();
    view_->show();
    const int extra = view_->height() - view_->ClientSize().height();
    view_->resize(400, rows * view_->LineHeight() + extra);
    client_->setActiveSubWindow(view_.get());
    QApplication::processEvents();
    gTickCount += 20;  // past the moment of activation: clicks are taken
    return view_.get();
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view_->focusProxy(), static_cast<Qt::Key>(key), modifiers);
  }
  QScrollBar* Bar() const { return view_->findChild<QScrollBar*>(); }
  // The colour of a cell where no glyph reaches.
  QRgb Cell(int column, int row) {
    QApplication::processEvents();
    QImage shot = view_->focusProxy()->grab().toImage();
    return shot.pixel(column * view_->CharWidth() + 1, (row + 1) * view_->LineHeight() - 1);  // below the glyphs
  }
  std::string RowText(int row) { return view_->CopyRowText(row); }

  Recording services_;
  std::unique_ptr<TMDICltNEW> client_;
  std::unique_ptr<NumberedView> view_;
};

TEST_F(ListViewBase, CursorKeysMoveTheBarAndScrollAtTheEdges) {
  NumberedView* v = Make(30, 10);
  ASSERT_EQ(v->Rows(), 10);
  EXPECT_TRUE(v->ScrollBarShown());
  EXPECT_EQ(v->BarRow(), 0);
  EXPECT_EQ(qRed(Cell(0, 0)), 0);  // the bar: the colours inverted while the view is active
  Key(Qt::Key_Up);  // on line 0 nothing moves
  EXPECT_EQ(v->CursorLine(), 0u);
  for (int i = 0; i < 9; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(v->CursorRow(), 9);
  EXPECT_EQ(v->TopLine(), 0u);
  Key(Qt::Key_Down);  // from the last row the view scrolls one line; the bar stays
  EXPECT_EQ(v->TopLine(), 1u);
  EXPECT_EQ(v->CursorRow(), 9);
  EXPECT_EQ(RowText(0), "line 1");
  EXPECT_EQ(qRed(Cell(0, 8)), 255);  // the old bar's row, scrolled up, drawn again without it
  EXPECT_EQ(qRed(Cell(0, 9)), 0);
  Key(Qt::Key_X, Qt::ControlModifier);  // WordStar down
  EXPECT_EQ(v->TopLine(), 2u);
  // Up to the first row, then one more: the view scrolls back.
  for (int i = 0; i < 9; ++i) Key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(v->CursorRow(), 0);
  Key(Qt::Key_Up);
  EXPECT_EQ(v->TopLine(), 1u);
  Key(Qt::Key_Up);  // the top reaches line 0: a full update
  EXPECT_EQ(v->TopLine(), 0u);
  EXPECT_EQ(Bar()->value(), 0);
  // Page down twice reaches the end; Down on the last line changes nothing.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(v->TopLine(), 10u);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(v->TopLine(), 20u);
  EXPECT_EQ(Bar()->value(), 1000);
  for (int i = 0; i < 12; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(v->CursorLine(), 29u);
  EXPECT_EQ(v->TopLine(), 20u);
  Key(Qt::Key_R, Qt::ControlModifier);  // page up
  EXPECT_EQ(v->TopLine(), 10u);
  // Ctrl+Q Ctrl+R: to the top; Ctrl+Q Ctrl+C: to the bottom.
  Key(Qt::Key_Q, Qt::ControlModifier);
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(v->TopLine(), 0u);
  Key(Qt::Key_Q, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(v->TopLine(), 20u);
}

TEST_F(ListViewBase, HeaderRowsStayOnTopAndTheCursorNeverEntersThem) {
  NumberedView* v = Make(40, 10, 1);
  EXPECT_EQ(v->CursorRow(), 1);
  Key(Qt::Key_Up);
  EXPECT_EQ(v->CursorRow(), 1);
  // PgDn from cursor row 0 of a view with one header row: row 1, the top moved by rows - 1.
  v->PutCursor(0);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(v->CursorRow(), 1);
  EXPECT_EQ(v->TopLine(), 9u);
  EXPECT_EQ(RowText(0), "HEADER");
  EXPECT_EQ(RowText(1), "line 10");
  // A click on the header does not move the cursor; a click below it does.
  QTest::mouseClick(v->focusProxy(), Qt::LeftButton, {}, QPoint(5, 2));
  EXPECT_EQ(v->CursorRow(), 1);
  QTest::mouseClick(v->focusProxy(), Qt::LeftButton, {}, QPoint(5, 4 * v->LineHeight() + 2));
  EXPECT_EQ(v->CursorRow(), 4);
  EXPECT_EQ(v->CursorLine(), 13u);
  // Enter is the row action of the cursor line; a double-click moves there first.
  Key(Qt::Key_Return);
  QTest::mouseDClick(v->focusProxy(), Qt::LeftButton, {}, QPoint(5, 6 * v->LineHeight() + 2));
  EXPECT_EQ(v->selected, (std::vector<uint32_t>{13, 15}));
  EXPECT_EQ(v->MinHeight(), 3 * v->LineHeight());
}

TEST_F(ListViewBase, ShortAndEmptyViewsHideTheScrollBar) {
  NumberedView* v = Make(5, 10);
  EXPECT_FALSE(v->ScrollBarShown());
  EXPECT_FALSE(Bar()->isVisible());
  v->EvScroll(true, gui::kScrollThumbReleased, 700);
  EXPECT_EQ(v->TopLine(), 0u);
  EXPECT_EQ(v->MinHeight(), 2 * v->LineHeight());
  v->SetLines(1);
  EXPECT_EQ(v->MinHeight(), v->LineHeight());  // a single line
  v->SetLines(0);
  v->UpdateView(true);
  Key(Qt::Key_Down);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(v->CursorLine(), 0u);
  EXPECT_EQ(RowText(0), "");
  EXPECT_EQ(qRed(Cell(0, 0)), 255);  // no bar
}

TEST_F(ListViewBase, TheThumbAndTheTopLineAgreeOverAVeryLongList) {
  // 0x10000000 lines: 4 GiB of memory in lines of 16 bytes.
  constexpr uint32_t kLines = 0x10000000;
  NumberedView* v = Make(kLines, 10);
  const uint32_t room = kLines - 10;
  v->EvScroll(true, QAbstractSlider::SliderToMaximum, 0);
  EXPECT_EQ(v->TopLine(), room);
  EXPECT_EQ(Bar()->value(), 1000);
  EXPECT_EQ(RowText(9), "line 268435455");
  v->EvScroll(true, gui::kScrollThumbReleased, 500);
  EXPECT_EQ(v->TopLine(), room / 2);
  EXPECT_EQ(Bar()->value(), 500);
  v->EvScroll(true, gui::kScrollThumbReleased, 999);
  EXPECT_EQ(v->TopLine(), static_cast<uint32_t>(uint64_t{room} * 999 / 1000));
  EXPECT_EQ(Bar()->value(), 998);  // the thumb of that top line, rounded down
  Key(Qt::Key_PageDown);  // a page from far down the list
  EXPECT_EQ(v->TopLine(), static_cast<uint32_t>(uint64_t{room} * 999 / 1000) + 10);
  v->EvScroll(true, QAbstractSlider::SliderToMinimum, 0);
  EXPECT_EQ(v->TopLine(), 0u);
  EXPECT_EQ(Bar()->value(), 0);
  // A thumb at 500 of 1100 lines in 100 rows shows line 500 at the top.
  NumberedView* w = Make(1100, 100);
  ASSERT_EQ(w->Rows(), 100);
  w->EvScroll(true, gui::kScrollThumbReleased, 500);
  EXPECT_EQ(w->TopLine(), 500u);
}

TEST_F(ListViewBase, AFindHitIsDrawnAtItsRowAndFindAgainGoesOn) {
  NumberedView* v = Make(40, 10);
  EXPECT_EQ(SearchWindowText(v, false, 1, 41, "line 2"), 1);  // the text for the finds below
  v->ClearMatchLine();
  v->SetLastMatchLine(0);
  // Ctrl+L finds again from the cursor line: line 2, inside the page: only the bar moves.
  Key(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(v->CursorLine(), 2u);
  EXPECT_EQ(v->TopLine(), 0u);
  EXPECT_EQ(v->MatchLine(), 0);  // the hit stays drawn until its row is drawn again
  // The hit's cells in the bar: the complements of the bar's colours.
  EXPECT_EQ(qRed(Cell(0, 2)), 255);
  EXPECT_EQ(qRed(Cell(8, 2)), 0);
  // Again: line 20, outside the page: a third of the page from the top.
  Key(Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(v->CursorLine(), 20u);
  EXPECT_EQ(v->TopLine(), 17u);
  EXPECT_EQ(v->CursorRow(), 3);
}

TEST_F(ListViewBase, AHitIsDrawnInTheBarAndPastTheRightEdgeAsTheOverflowMark) {
  NumberedView* v = Make(10, 8);
  // The hit's colours are the complements of the background's and the text's: inside the
  // (inverted) bar it shows as plain text. "far" lies past the text columns of line 3.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
  v->SetMatch(4, 206, 3);
  v->UpdateView(false);
  EXPECT_EQ(qRed(Cell(v->Columns() - 3, 3)), 255);  // ">>>" at the right edge
  EXPECT_EQ(qRed(Cell(0, 3)), 0);
  // A hit inside the row is drawn at its column.
  Key(Qt::Key_Up);
  v->SetMatch(3, 2, 3);
  v->UpdateView(false);
  EXPECT_EQ(qRed(Cell(2, 2)), 255);
  EXPECT_EQ(qRed(Cell(5, 2)), 0);
  EXPECT_EQ(qRed(Cell(1, 2)), 0);
}

TEST_F(ListViewBase, TheRunKeysGoToTheEngine) {
  Make(10, 8);
  gKeyChar = gKeyCode = 0;
  Key(Qt::Key_Escape);
  EXPECT_EQ(gKeyChar, 27);  // break
  Key(Qt::Key_F10);
  EXPECT_EQ(gKeyCode, KEY_F1 + 9);  // step
  Key(Qt::Key_F8);
  EXPECT_EQ(gKeyCode, KEY_F1 + 7);  // trace
  Key(Qt::Key_F5);
  EXPECT_EQ(gKeyCode, KEY_F1 + 4);  // go
  gKeyChar = gKeyCode = 0;
}

}  // namespace
