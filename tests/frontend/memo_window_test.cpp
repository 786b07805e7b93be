// The memo window offscreen: the memo file read and written as CP932 with CR LF, the WordStar
// caret keys, F3 and closing save it, a file that cannot be made leaves the window without one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>

#include "engine/engine_state.h"
#include "frontend/combo_history.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "frontend/memo_window.h"
#include "platform/gui/template_dialog.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

class Quiet : public gui::Services {
 public:
  int MessageBox(QWidget*, const char*, const char*, unsigned) override { return host::kAnswerOk; }
  // The find dialog: the text typed, the direction chosen (102 up, 103 down), OK.
  int RunDialog(QDialog& dialog) override {
    auto& d = dynamic_cast<gui::UDialog&>(dialog);
    d.SetControlText(100, find.c_str());
    QTest::mouseClick(dynamic_cast<QAbstractButton*>(d.Control(up ? 102 : 103)), Qt::LeftButton);
    QTest::mouseClick(dynamic_cast<QAbstractButton*>(d.Control(10)), Qt::LeftButton);
    return dialog.result();
  }
  std::string find;
  bool up = false;
};

class MemoWindowTest : public ::testing::Test {
 protected:
  void Start() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
    WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
    app_ = MakeProgram(&quiet_);
    ASSERT_NE(app_, nullptr);
    app_->InitMainWindow();
    ASSERT_TRUE(UntilWindowsBuilt());
    memo_ = dynamic_cast<TMemoWindow*>(gWindowTable[kMemoKind]);
    ASSERT_NE(memo_, nullptr);
    editor_ = memo_->Editor();
    ActivateWindowKind(kMemoKind);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (app_) delete app_->Frame();  // its windows with it
    app_.reset();
    gui::SetServices(nullptr);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(editor_, static_cast<Qt::Key>(key), modifiers); }
  // Line (0-based) and column of the caret.
  std::pair<int, int> Caret() const { return {editor_->textCursor().blockNumber(), editor_->textCursor().positionInBlock()}; }
  void PlaceCaret(int line, int column) {
    QTextCursor c = editor_->textCursor();
    c.setPosition(editor_->document()->findBlockByNumber(line).position() + column);
    editor_->setTextCursor(c);
  }

  Quiet quiet_;
  std::unique_ptr<TMDIApp> app_;
  TMemoWindow* memo_ = nullptr;
  TEditMemo* editor_ = nullptr;
};

TEST_F(MemoWindowTest, TheMemoIsReadTypedIntoAndSavedWithF3AndOnClose) {
  WriteTestFile("Memo.OV", host::Utf8ToCp932("first line\r\nﾒﾓ 二行目\r\n"));
  Start();
  EXPECT_EQ(editor_->toPlainText().toStdString(), "first line\nﾒﾓ 二行目\n");
  EXPECT_FALSE(editor_->IsModified());
  PlaceCaret(1, 0);
  QTest::keyClicks(editor_, "ok ");
  EXPECT_TRUE(editor_->IsModified());
  Key(Qt::Key_F3);
  EXPECT_EQ(ReadTestFile("Memo.OV"), host::Utf8ToCp932("first line\r\nok ﾒﾓ 二行目\r\n"));
  std::filesystem::create_directories(ORV_ARTIFACTS);
  memo_->grab().save(QString::fromStdString(std::string(ORV_ARTIFACTS) + "/memo_window.png"));
  EXPECT_FALSE(editor_->IsModified());
  // Closing the window keeps it as an icon and saves what changed.
  QTest::keyClicks(editor_, "+");
  memo_->close();
  EXPECT_EQ(ReadTestFile("Memo.OV"), host::Utf8ToCp932("first line\r\nok +ﾒﾓ 二行目\r\n"));
  EXPECT_TRUE(memo_->IsMinimized());
  // So does the end of the program.
  memo_->showNormal();
  editor_->setFocus();
  QTest::keyClicks(editor_, "!");
  app_->Frame()->close();
  EXPECT_EQ(ReadTestFile("Memo.OV"), host::Utf8ToCp932("first line\r\nok +!ﾒﾓ 二行目\r\n"));
}

TEST_F(MemoWindowTest, TheWordStarKeysMoveTheCaretWithinTheLines) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += (i == 1 ? std::string("ab") : "line " + std::to_string(i)) + "\r\n";
  text += "last";
  WriteTestFile("Memo.OV", text);
  Start();
  struct Step {
    int key;
    std::pair<int, int> from, to;
  } steps[] = {
      {Qt::Key_S, {1, 0}, {0, 6}},  // at a line's start: the end of the line before
      {Qt::Key_S, {0, 0}, {0, 0}},  // at the start of the text: stays
      {Qt::Key_D, {0, 6}, {1, 0}},  // at a line's end: over the line break
      {Qt::Key_X, {0, 5}, {1, 2}},  // down onto a shorter line: its end
      {Qt::Key_E, {2, 6}, {1, 2}},
      {Qt::Key_E, {0, 3}, {0, 3}},  // the first line has nothing above
      {Qt::Key_X, {200, 2}, {200, 2}},
  };
  for (const Step& s : steps) {
    PlaceCaret(s.from.first, s.from.second);
    Key(s.key, Qt::ControlModifier);
    EXPECT_EQ(Caret(), s.to) << QKeySequence(s.key).toString().toStdString() << " from " << s.from.first << "," << s.from.second;
  }
  // A page is the visible lines less one; the last page keeps the caret on the last line.
  int page = editor_->PageLines();
  ASSERT_GT(page, 0);
  PlaceCaret(10, 4);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Caret(), std::make_pair(10 + page, 4));
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Caret(), std::make_pair(10, 4));
  PlaceCaret(199, 3);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Caret(), std::make_pair(200, 3));
  // The moves change nothing.
  EXPECT_FALSE(editor_->IsModified());
}

// Find next in the memo looks for the text last looked for in any window (the find history's),
// in the direction its find dialog last gave, in any case.
TEST_F(MemoWindowTest, FindNextTakesTheTextOfTheSharedFindHistory) {
  WriteTestFile("Memo.OV", "alpha beta\r\nbeta gamma\r\nAlpha\r\n");
  Start();
  auto findNextEnabled = [&] {
    gui::CommandEnabler ce{483};
    memo_->Commands().Enable(ce);
    return ce.enabled;
  };
  EXPECT_FALSE(findNextEnabled());
  gComboHistories[kFindHistory].current = "beta";  // found last in another window
  EXPECT_TRUE(findNextEnabled());
  const struct {
    std::function<void()> act;
    int start;  // of the selection afterwards (-1 where the caret stays)
  } steps[] = {
      {[&] { Key(Qt::Key_L, Qt::ControlModifier); }, 6},
      {[&] { Key(Qt::Key_F4, Qt::ControlModifier); }, 11},
      {[&] { memo_->Commands().Run(483); }, -1},  // no further "beta"
      {[&] { quiet_.find = "ALPHA", quiet_.up = true, Key(Qt::Key_F4); }, 0},
      {[&] { quiet_.find = "alpha", quiet_.up = false, Key(Qt::Key_F, Qt::ControlModifier); }, 22},
  };
  int caret = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    if (steps[i].start >= 0) caret = steps[i].start;
    EXPECT_EQ(editor_->textCursor().selectionStart(), caret) << i;
  }
  EXPECT_EQ(gComboHistories[kFindHistory].current, "alpha");
}

TEST_F(MemoWindowTest, HomeAndCtrlBLeaveTheMemoForOtherWindows) {
  Start();
  ASSERT_EQ(gCurrentKind, kMemoKind);
  Key(Qt::Key_Home);
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kCodeKind);
  ActivateWindowKind(kMemoKind);
  QApplication::processEvents();
  Key(Qt::Key_B, Qt::ControlModifier);  // the previous window kind
  QApplication::processEvents();
  EXPECT_NE(gCurrentKind, kMemoKind);
  EXPECT_EQ(editor_->toPlainText().toStdString(), "");
}

// The memo's right-click menu, closed with Esc, leaves the mouse to the windows: the next click
// on another window's title makes that window current, and the memo keeps its text.
TEST_F(MemoWindowTest, AfterTheMemosMenuAClickOnAnotherWindowsTitleActivatesIt) {
  Start();
  app_->Frame()->MenuAction(24362)->trigger();  // Window -> Tile
  QApplication::processEvents();
  TOVWindow* memory = gWindowTable[kMemoryKind];
  ASSERT_TRUE(memory && memory->isVisible() && !memory->isMinimized());
  QWindow* frame = app_->Frame()->windowHandle();
  ASSERT_NE(frame, nullptr);
  auto in = [&](QWidget* w, QPoint p) { return w->mapTo(app_->Frame(), p); };
  const QPoint text = in(editor_->viewport(), QPoint(4, 4));
  QTest::mouseClick(frame, Qt::LeftButton, {}, text);
  ASSERT_EQ(gCurrentKind, kMemoKind);
  bool menuShown = false;
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    menuShown = popup != nullptr;
    if (popup) QTest::keyClick(popup, Qt::Key_Escape);
  });
  QTest::mouseClick(frame, Qt::RightButton, {}, text);
  ASSERT_TRUE(menuShown);
  const int bar = memory->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, memory);
  QTest::mouseClick(frame, Qt::LeftButton, {}, in(memory, QPoint(memory->width() / 3, bar / 2)));
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kMemoryKind);
  EXPECT_NE(QApplication::focusWidget(), editor_);
  EXPECT_EQ(editor_->toPlainText().toStdString(), "");
}

TEST_F(MemoWindowTest, AMemoFileThatCannotBeMadeLeavesTheWindowWithoutOne) {
  std::filesystem::create_directory("Memo.OV");
  Start();
  EXPECT_FALSE(editor_->HasFile());
  EXPECT_FALSE(editor_->isEnabled());
  memo_->close();
  EXPECT_TRUE(std::filesystem::is_directory("Memo.OV"));
}

}  // namespace
