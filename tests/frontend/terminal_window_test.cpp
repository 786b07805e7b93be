// The terminal windows offscreen: real key events typed into the command window reach the
// engine, its echo and output show in the window's rows and pixels, the caret follows, and a
// playback run loads a program, stops at a breakpoint and shows the stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <cstring>
#include <functional>

#include "codeview/code_view.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/key_input.h"
#include "engine/text_page.h"
#include "frontend/code_windows.h"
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
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned type) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    types.push_back(type);
    if (answers.empty()) return host::kAnswerOk;
    int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<std::string> boxes;
  std::vector<unsigned> types;
  std::vector<int> answers;  // in turn; OK once they run out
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
    for (const char* source : {"dbgmain.c", "dbgutil.c", "types.h"})
      WriteTestFile(source, ReadTestFile(std::string(ORV_SAMPLES "/demo/") + source));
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

  static TCODEWindow* Code(int kind) { return dynamic_cast<TCODEWindow*>(gWindowTable[kind]); }
  // The row of a code window that begins with a cell of attribute, -1 none.
  static int RowWithBar(TCODEWindow* w, uint8_t attribute) {
    for (int r = 0; r < w->Rows(); ++r) {
      std::vector<uint8_t> attrs;
      w->CopyRowText(r, &attrs);
      if (!attrs.empty() && attrs[0] == attribute) return r;
    }
    return -1;
  }
  // A program loaded and run to its breakpoints with lines typed into the command window.
  void StopAt(const char* breakpoint) {
    Start({});
    for (std::string line : {std::string("L dbg.elf"), std::string(breakpoint), std::string("G")}) {
      Type(line.c_str());
      ASSERT_TRUE(TickUntil([&] { return AtPromptAfter((">" + line).c_str()); })) << Shown();
    }
  }
  bool AtPromptAfter(const char* line) {
    int at = RowWith(line);
    return at >= 0 && gInterpreterStatus == kStatusIdle && RowWith(">") > at && Rows()[static_cast<size_t>(RowWith(">"))] == ">";
  }
  // Lines of the command window that begin with "    PC:": one per stop.
  int Stops() {
    int n = 0;
    for (const std::string& row : Rows()) n += row.rfind("    PC:", 0) == 0;
    return n;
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
  auto* code = dynamic_cast<TCODEWindow*>(gWindowTable[kCodeKind]);
  auto* code1 = dynamic_cast<TCODEWindow*>(gWindowTable[kCode1Kind]);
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
  // The code view's new title goes to the window that shows it, marked as the second one.
  std::strcpy(gCodeTitle, "dbgmain.c");
  FrameTick();
  EXPECT_EQ(code1->windowTitle().toStdString(), "dbgmain.c-1");
  EXPECT_EQ(gCodeTitle[0], 0);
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

TEST_F(TerminalWindowTest, ShiftF6CompletesASymbolNameAndCtrlShowsItsHintUntilReleased) {
  WriteTestFile("run.key", "L dbg.elf\r\n");
  Start({"-KEY", "run.key"});
  ASSERT_TRUE(TickUntil([&] { return AtPromptAfter(">L dbg.elf"); })) << Shown();
  QTest::keyClicks(command_->focusProxy(), "BP wa");
  QTest::keyClick(command_->focusProxy(), Qt::Key_F6, Qt::ShiftModifier);
  int row = RowWith(">BP ");
  ASSERT_GE(row, 0) << Shown();
  EXPECT_EQ(Rows()[static_cast<size_t>(row)], ">BP _walk") << Shown();
  EXPECT_EQ(command_->CaretColumn(), 9);
  EXPECT_EQ(command_->CaretRow(), row);
  // Holding Ctrl asks for the Ctrl legend; letting go brings the plain one back.
  // (Qt reports a modifier key's own bit as changed by the event.)
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(command_->focusProxy(), &press);
  EXPECT_EQ(gStatusHintId, (1 + 11) | 0x4000);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(command_->focusProxy(), &release);
  EXPECT_EQ(gStatusHintId, 11 | 0x4000);
}

TEST_F(TerminalWindowTest, AfterAStopTheCodeWindowShowsTheExecutionPointBarOnTheStopLine) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  QApplication::processEvents();
  int pc = RowWithBar(code, 96);
  ASSERT_GE(pc, 0);
  // The function's opening line, below its name.
  EXPECT_EQ(code->CopyRowText(pc), "0033|{");
  EXPECT_EQ(code->CopyRowText(pc - 1), "0032|int walk(int depth)");
  QImage shot = code->widget()->grab().toImage();
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(shot.save(ORV_ARTIFACTS "/code_window_at_stop.png"));
  // The bar is drawn in the complement of the window's background, on that row only.
  const WindowLayout& layout = code->Layout();
  auto colourAt = [&](int row) {
    return static_cast<int32_t>(shot.pixel(2 * code->CharWidth() + 1, row * code->LineHeight() + 1) & 0xFFFFFF);
  };
  int32_t background = layout.colors[0] & 0xFFFFFF;
  auto rgb = [](int32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  EXPECT_EQ(colourAt(pc), rgb(~background & 0xFFFFFF));
  EXPECT_EQ(colourAt(pc == 0 ? 1 : pc - 1), rgb(background));
}

TEST_F(TerminalWindowTest, ShiftClickInACodeWindowTracesAndShiftRightClickSteps) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  ASSERT_EQ(gCurrentKind, kCodeKind);
  code->SetMouseState(kMouseIdle);
  QWidget* canvas = code->focusProxy();
  QPoint cell(3 * code->CharWidth(), 2 * code->LineHeight());
  struct Case {
    Qt::MouseButton button;
    uint16_t key;
  };
  for (Case c : {Case{Qt::LeftButton, KEY_F1 + 7}, Case{Qt::RightButton, KEY_F1 + 9}}) {
    int stops = Stops();
    QTest::mousePress(canvas, c.button, Qt::ShiftModifier, cell);
    EXPECT_EQ(gKeyCode, c.key);  // F8 trace, F10 step, for the next tick
    QTest::mouseRelease(canvas, c.button, Qt::ShiftModifier, cell);
    ASSERT_TRUE(TickUntil([&] { return Stops() == stops + 1 && gInterpreterStatus == kStatusIdle; })) << Shown();
  }
}

TEST_F(TerminalWindowTest, TheTickShowsSystemErrorsAndARunFailureWithOKOnly) {
  Start({});
  gPendingMessage = STR_PROGRAM_FAILED;
  FrameTick();
  ASSERT_EQ(answers_.boxes.size(), 1u);
  EXPECT_EQ(answers_.boxes[0], "System Error: プログラムが正しく実行できませんでした");
  EXPECT_EQ(answers_.types[0] & 0xF, host::kBoxOk);
  EXPECT_EQ(gPendingMessage, 0);
  // Any other message offers to start the target again; No leaves everything as it was.
  answers_.answers = {host::kAnswerNo};
  gPendingMessage = STR_TARGET_HUNG;
  FrameTick();
  ASSERT_EQ(answers_.boxes.size(), 2u);
  EXPECT_EQ(answers_.boxes[1], "System Error: ﾀｰｹﾞｯﾄCPUがﾊﾝｸﾞｱｯﾌﾟしました\nORVENTAを初期化してもよいですか？");
  EXPECT_EQ(answers_.types[1] & 0xF, host::kBoxYesNo);
  EXPECT_EQ(gPendingMessage, 0);
}

TEST_F(TerminalWindowTest, AStatusHintIsShownOnceItStayedTheSameForTwoTicks) {
  Start({});
  for (int i = 0; i < 3; ++i) FrameTick();
  std::string terminal = host::Cp932ToUtf8(LoadStringText(711));
  ASSERT_EQ(app_->Frame()->StatusText().toStdString(), terminal);
  gStatusHintId = 0 | 0x4000;  // the Watch view's
  FrameTick();
  gStatusHintId = 11 | 0x4000;  // back before it settled: nothing changes
  FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), terminal);
  gStatusHintId = 0 | 0x4000;
  FrameTick();
  FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), terminal);
  FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), host::Cp932ToUtf8(LoadStringText(700)));
}

}  // namespace
