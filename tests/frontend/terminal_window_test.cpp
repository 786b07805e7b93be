// The terminal windows offscreen: real key events typed into the command window reach the
// engine, its echo and output show in the window's rows and pixels, the caret follows, and a
// playback run loads a program, stops at a breakpoint and shows the stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <cstring>
#include <functional>

#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "frontend/frame.h"
#include "frontend/front_command_line.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/subsystem_startup.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"

namespace {

class Answering : public gui::Services {
 public:
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    return host::kAnswerOk;
  }
  std::vector<std::string> boxes;
};

class TerminalWindowTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
    // A command window tall enough for a whole session's output.
    std::string project = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
    const std::string place = "Command Window=[0,360,500,580]";
    ASSERT_NE(project.find(place), std::string::npos);
    WriteTestFile("QOVNB85EX.XPJ", project.replace(project.find(place), place.size(), "Command Window=[0,0,990,580]"));
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
    WriteTestFile("dbg.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg.elf"));
    static int argc = 1;
    static char name[] = "orventa";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<TMDIApp>(argc, argv);
    gui::SetServices(&answers_);
    InstallSubsystems();
    ASSERT_EQ(TakeFrontEndOptions(argv[0], options), 0);
    app_->InitMainWindow();
    for (int i = 0; i < 1000 && !gWindowsBuilt; ++i) QApplication::processEvents();
    ASSERT_EQ(gWindowsBuilt, 1);
    // The test ticks by hand, once the windows have their sizes.
    gWindowTable[kCodeKind]->KillTimer(1);
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    command_ = dynamic_cast<TMainWindow*>(gWindowTable[kCommandKind]);
    ASSERT_NE(command_, nullptr);
    ASSERT_NE(dynamic_cast<TMainWindow*>(gWindowTable[kCodeKind]), nullptr);
    ASSERT_NE(dynamic_cast<TMainWindow*>(gWindowTable[kCode1Kind]), nullptr);
    QApplication::processEvents();
    ASSERT_EQ(gCurrentKind, kCommandKind);
  }
  void TearDown() override {
    if (app_) delete app_->Frame();  // its windows with it
    gui::SetServices(nullptr);
  }

  // The command window's rows as UTF-8, trailing blanks dropped.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < command_->Rows(); ++r) rows.push_back(host::Cp932ToUtf8(command_->CopyRowText(r)));
    return rows;
  }
  // The last row that contains text, -1 when none.
  int RowWith(const std::string& text) {
    std::vector<std::string> rows = Rows();
    for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
      if (rows[static_cast<size_t>(r)].find(text) != std::string::npos) return r;
    return -1;
  }
  std::string Shown() {
    Viewport v = GetViewport(0);
    std::string all = "rows " + std::to_string(command_->Rows()) + " top " + std::to_string(v.top) + " end " + std::to_string(v.end) + "\n";
    for (const std::string& r : Rows()) all += r + "\n";
    return all;
  }
  // Ticks until done() or a bound; what a running target needs to come back.
  bool TickUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      FrameTick();
      QApplication::processEvents();
    }
    return done();
  }
  void Type(const char* text) {
    QTest::keyClicks(command_->focusProxy(), text);
    QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
  }
  // Dark pixels in a cell range of a window row.
  int Ink(int row, int firstCell, int cells) {
    QImage shot = command_->widget()->grab().toImage();
    int dark = 0;
    for (int y = row * command_->LineHeight(); y < (row + 1) * command_->LineHeight(); ++y)
      for (int x = firstCell * command_->CharWidth(); x < (firstCell + cells) * command_->CharWidth(); ++x)
        dark += qGray(shot.pixel(x, y)) < 128;
    return dark;
  }

  std::unique_ptr<TMDIApp> app_;
  Answering answers_;
  TMainWindow* command_ = nullptr;
};

TEST_F(TerminalWindowTest, TypedKeysEchoRunACommandAndRecallItWithTheLineEditor) {
  Start({});
  QTest::keyClicks(command_->focusProxy(), "DB 10");
  int echo = RowWith(">DB 10");
  ASSERT_GE(echo, 0) << Shown();
  size_t prompt = Rows()[static_cast<size_t>(echo)].find(">DB 10");
  // The caret stands after the typed text, on the echo's row.
  EXPECT_EQ(command_->CaretRow(), echo);
  EXPECT_EQ(command_->CaretColumn(), static_cast<int>(prompt) + 6);
  // The echo is drawn, not only stored: its cells have ink, the cells after it none.
  EXPECT_GT(Ink(echo, static_cast<int>(prompt) + 1, 5), 10);
  EXPECT_EQ(Ink(echo, static_cast<int>(prompt) + 8, 4), 0);

  QTest::keyClicks(command_->focusProxy(), "0000");
  QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
  EXPECT_GE(RowWith("00100000  00 00"), 0) << Shown();
  int prompt2 = RowWith(">");
  EXPECT_EQ(Rows()[static_cast<size_t>(prompt2)], ">");

  // Shift+Up recalls the line from the history; Backspace edits it.
  QTest::keyClick(command_->focusProxy(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(Rows()[static_cast<size_t>(prompt2)], ">DB 100000") << Shown();
  QTest::keyClick(command_->focusProxy(), Qt::Key_Backspace);
  EXPECT_EQ(Rows()[static_cast<size_t>(prompt2)], ">DB 10000") << Shown();
  EXPECT_EQ(command_->CaretColumn(), 9);

  // Shrinking and growing the window keeps the edited line under the caret and brings the
  // lines above it back.
  QSize size = command_->size();
  command_->resize(size.width(), size.height() - (command_->Rows() - 2) * command_->LineHeight());
  QApplication::processEvents();
  command_->resize(size);
  QApplication::processEvents();
  int edited = RowWith(">DB 10000");
  ASSERT_GE(edited, 2) << Shown();
  EXPECT_EQ(Rows()[static_cast<size_t>(edited)], ">DB 10000");
  EXPECT_EQ(Rows()[static_cast<size_t>(edited - 1)].substr(0, 15), "00100000  00 00") << Shown();
  EXPECT_EQ(Rows()[static_cast<size_t>(edited - 2)], ">DB 100000") << Shown();
  EXPECT_EQ(command_->CaretRow(), edited);
}

TEST_F(TerminalWindowTest, ShiftInsertPastesTheClipboardAsTypedLines) {
  Start({});
  gui::SetClipboardText("DB 100000\rPF 'pasted'\r");
  QTest::keyClick(command_->focusProxy(), Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_TRUE(TickUntil([&] { return RowWith(">PF 'pasted'") >= 0 && RowWith(">") > RowWith(">PF"); })) << Shown();
  EXPECT_EQ(RowWith("00100000  00 00"), RowWith(">DB 100000") + 1) << Shown();
  EXPECT_EQ(Rows()[static_cast<size_t>(RowWith(">PF") + 1)], "pasted") << Shown();
}

TEST_F(TerminalWindowTest, TheCodeWindowsTakeTurnsAndTheInactiveOneKeepsItsRows) {
  Start({});
  auto* code = dynamic_cast<TMainWindow*>(gWindowTable[kCodeKind]);
  auto* code1 = dynamic_cast<TMainWindow*>(gWindowTable[kCode1Kind]);
  ASSERT_EQ(gActiveMainWindow, code);
  auto put = [](const char* text) {  // the code view's first row
    uint8_t* row = gTextPage + kPageRowBytes;
    for (size_t i = 0; i < kPageColumns; ++i) row[i * 2] = i < std::strlen(text) ? text[i] : ' ', row[i * 2 + 1] = 7;
    RepaintDirtyText();
  };
  put("first view");
  EXPECT_EQ(code->CopyRowText(0), "first view");
  int commandRows = command_->Rows();
  ActivateWindowKind(kCode1Kind);
  QApplication::processEvents();
  ASSERT_EQ(gActiveMainWindow, code1);
  EXPECT_EQ(gCodeRows, std::min(code1->Rows(), 78) + 2);
  put("second view");
  EXPECT_EQ(code1->CopyRowText(0), "second view");
  EXPECT_EQ(code->CopyRowText(0), "first view");  // frozen
  // The frozen copy is what the window paints, too.
  QImage shot = code->widget()->grab().toImage();
  int dark = 0;
  for (int y = 0; y < code->LineHeight(); ++y)
    for (int x = 0; x < 5 * code->CharWidth(); ++x) dark += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(dark, 10);
  // The command window still shows its own rows whatever the code region's size.
  EXPECT_EQ(command_->Rows(), commandRows);
  EXPECT_GE(RowWith(">"), 0) << Shown();
  // A new program makes the inactive one forget its rows.
  ServeInterpreterRequest(REQ_RESET_CODE_TWIN);
  EXPECT_EQ(code->CopyRowText(0), "");
}

TEST_F(TerminalWindowTest, TheTickShowsTheEnginesStatusMessageFor50Ticks) {
  Start({});
  std::strcpy(gCustomMessage, "probe says");
  gStatusCode = 0x1000;
  FrameTick();
  EXPECT_EQ(gStatusCode, 0);
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), "probe says");
  for (int i = 0; i < 49; ++i) FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), "probe says");
  FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), "");
  // Bit 15: one of the status texts from string 700 on.
  gStatusCode = 0x8000 | (STR_STATUS_TEXT_LOST - 700);
  FrameTick();
  std::string lost = host::Cp932ToUtf8(LoadStringText(STR_STATUS_TEXT_LOST));
  ASSERT_FALSE(lost.empty());
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), lost);
}

TEST_F(TerminalWindowTest, APlaybackRunStopsAtTheBreakpointAndTheTraceActionStepsOn) {
  WriteTestFile("run.key", "L dbg.elf\r\nBP walk\r\nG\r\n");
  Start({"-KEY", "run.key"});
  // The last line runs the target; the ticks bring it back to the prompt.
  ASSERT_TRUE(TickUntil([&] { return RowWith(">G") >= 0 && gInterpreterStatus == kStatusIdle && RowWith(">") > RowWith(">G"); }))
      << Shown();
  EXPECT_GE(RowWith(">L dbg.elf"), 0) << Shown();
  EXPECT_GE(RowWith(">BP walk"), 0) << Shown();
  int go = RowWith(">G");
  std::vector<std::string> rows = Rows();
  std::string after;
  for (size_t r = static_cast<size_t>(go) + 1; r < rows.size(); ++r) after += rows[r] + "\n";
  // The stop: the registers, then the instruction at the breakpoint under its label.
  EXPECT_NE(after.find("PC:00100094\n_walk:  ADD     -8,r3\n>"), std::string::npos) << Shown();
  EXPECT_TRUE(answers_.boxes.empty()) << answers_.boxes[0];

  // The trace action (F8) as the Run menu posts it steps on from the breakpoint.
  auto pcRows = [&] {
    int n = 0;
    for (const std::string& row : Rows()) n += row.rfind("    PC:", 0) == 0;
    return n;
  };
  PostInterpreterAction(2);
  ASSERT_TRUE(TickUntil([&] { return pcRows() == 2 && gInterpreterStatus == kStatusIdle; })) << Shown();
  int pc = RowWith("    PC:");
  EXPECT_NE(Rows()[static_cast<size_t>(pc)], "    PC:00100094") << Shown();
  EXPECT_EQ(Rows()[static_cast<size_t>(pc + 1)].rfind("_walk+", 0), 0u) << Shown();
}

}  // namespace
