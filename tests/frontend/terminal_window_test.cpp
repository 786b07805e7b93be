// The terminal windows offscreen: real key events typed into the command window reach the
// engine, its echo and output show in the window's rows and pixels, the caret follows, and a
// playback run loads a program, stops at a breakpoint and shows the stop.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStatusBar>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>

#include "codeview/code_view.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/scroll_back_ring.h"
#include "engine/key_bindings.h"
#include "engine/key_input.h"
#include "engine/run_state.h"
#include "engine/text_page.h"
#include "frontend/app_commands.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "target/probe/registers.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/gui_test_support.h"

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
  // A dialog is answered with Enter: what it offers first is taken.
  int RunDialog(QDialog& dialog) override {
    ++dialogs;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    return dialog.result();
  }
  // A popup: what it showed, then the item of choice (0 cancels) as a click would choose it.
  void TrackPopupMenu(QMenu& menu, const QPoint& at) override {
    Popup shown{menu.title().toStdString(), at, {}};
    for (QAction* a : menu.actions())
      if (a->data().isValid())
        shown.items[static_cast<uint16_t>(a->data().toUInt())] = {a->text().toStdString(), a->isEnabled(), a->isChecked()};
    popups.push_back(shown);
    QAction* chosen = choice ? gui::FindMenuItem(&menu, choice) : nullptr;
    if (chosen && chosen->isEnabled()) chosen->trigger();
  }
  struct Item {
    std::string text;
    bool enabled, checked;
  };
  struct Popup {
    std::string title;
    QPoint at;
    std::map<uint16_t, Item> items;
  };
  std::vector<std::string> boxes;
  std::vector<unsigned> types;
  std::vector<int> answers;  // in turn; OK once they run out
  std::vector<Popup> popups;
  uint16_t choice = 0;
  int dialogs = 0;
};

class TerminalWindowTest : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void Start(const std::vector<std::string>& options) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
    // A command window tall enough for a whole session's output.
    std::string project = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
    const std::string place = "Command Window=[0,360,500,580]";
    ASSERT_NE(project.find(place), std::string::npos);
    WriteDemoFiles(project.replace(project.find(place), place.size(), "Command Window=[0,0,990,580]"));
    ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_, nullptr, options));
    ASSERT_NE(dynamic_cast<TMainWindow*>(gWindowTable[kCodeKind]), nullptr);
    ASSERT_NE(dynamic_cast<TMainWindow*>(gWindowTable[kCode1Kind]), nullptr);
    QApplication::processEvents();
    ASSERT_EQ(gCurrentKind, kCommandKind);
  }
  void TearDown() override { EndProgram(); }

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
  // twins: the second code window is shown too (the project file keeps it as an icon).
  void StopAt(const char* breakpoint, bool twins = false) {
    Start({});
    if (twins) {
      Code(kCode1Kind)->showNormal();
      ActivateWindowKind(kCodeKind);
      ActivateWindowKind(kCommandKind);
      QApplication::processEvents();
      ASSERT_EQ(gActiveMainWindow, Code(kCodeKind));
    }
    for (std::string line : {std::string("L dbg.elf"), std::string(breakpoint), std::string("G")})
      ASSERT_TRUE(Run(line)) << Shown();
  }
  // A run command typed; true once the target stopped somewhere else and the prompt is back.
  bool RunTo(const char* line) {
    auto lastPc = [&] {
      int row = RowWith("    PC:");
      return row < 0 ? std::string() : Rows()[static_cast<size_t>(row)];
    };
    std::string before = lastPc();
    TypeLine(line);
    return TickUntil([&] { return lastPc() != before && AtPromptAfter(line); });
  }
  // Lines of the command window that begin with "    PC:": one per stop.
  int Stops() {
    int n = 0;
    for (const std::string& row : Rows()) n += row.rfind("    PC:", 0) == 0;
    return n;
  }

  // The point of a window cell in its client area.
  static QPoint CellPoint(TOVWindow* w, int column, int row) {
    return QPoint(column * w->CharWidth() + 1, row * w->LineHeight() + 2);
  }
  // A right click on a window's row once its activation has passed (more than 10 ticks of the
  // first code window's timer).
  void RightClick(TOVWindow* w, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int i = 0; i < 11; ++i) {
      FrameTick();
      QApplication::processEvents();
    }
    QTest::mouseClick(w->focusProxy(), Qt::RightButton, modifiers, CellPoint(w, 10, row));
  }
  std::vector<std::string> MenuBarTitles() {
    std::vector<std::string> titles;
    for (QAction* a : app_->Frame()->menuBar()->actions()) titles.push_back(a->text().toStdString());
    return titles;
  }

  // The engine's find request (REQ_FIND_TEXT) with its block; the find dialog answers text
  // (nullptr: the search again needs none).
  void Find(const char* text) {
    static std::string wanted;
    wanted = text ? text : "";
    gWindowHooks.runFindDialog = [](TOVWindow*, char* buffer) {
      std::strcpy(buffer, wanted.c_str());
      return true;
    };
    gRequestArg1 = reinterpret_cast<intptr_t>(block_);
    ServeInterpreterRequest(REQ_FIND_TEXT);
    gWindowHooks.runFindDialog = nullptr;
  }
  int32_t Word(int at) const {
    return static_cast<int32_t>(block_[at] | block_[at + 1] << 8 | block_[at + 2] << 16 | static_cast<uint32_t>(block_[at + 3]) << 24);
  }
  void Put(int at, int32_t v) {
    for (int i = 0; i < 4; ++i) block_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // The last scroll-back line (1 the oldest held) that contains text, 0 none.
  static int LineWith(const char* text) {
    char line[1024];
    for (int n = ScrollBackLineCount() + 1; n >= 1; --n)
      if (GetScrollBackLine(n, line, sizeof line) >= 0 && std::strstr(line, text)) return n;
    return 0;
  }

  Answering answers_;
  uint8_t block_[kFindBlockSize] = {};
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

// The code window's Inspect refused on "{" stays its 50 ticks although the pointer comes to rest
// on the Inspect button (as when the button's dialog closes under it); the button's hint follows.
TEST_F(TerminalWindowTest, AnErrorMessageStaysItsLifeUnderTheButtonThePointerRestsOn) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  code->SetMouseState(kMouseIdle);
  const int pc = RowWithBar(code, 96);
  ASSERT_EQ(code->CopyRowText(pc), "0033|{");
  QTest::mouseClick(code->focusProxy(), Qt::LeftButton, Qt::NoModifier, CellPoint(code, 5, pc));
  QTest::keyClick(code->focusProxy(), Qt::Key_F6);
  FrameTick();
  OV_Frame* frame = app_->Frame();
  const std::string refused = "ｲﾝｽﾍﾟｸﾄできません";
  ASSERT_EQ(frame->StatusText().toStdString(), refused);

  auto* bar = frame->findChild<gui::UControlBar*>(QStringLiteral("bar%1").arg(gui::UMDIFrame::kToolBarId));
  ASSERT_NE(bar, nullptr);
  QWidget* inspect = bar->widgetForAction(bar->ButtonAction(423));
  QTest::mouseMove(inspect);
  QApplication::processEvents();
  auto hint = [&] { return frame->statusBar()->currentMessage().toStdString(); };
  for (int i = 0; i < 40; ++i) FrameTick();
  EXPECT_EQ(frame->StatusText().toStdString(), refused);
  EXPECT_EQ(hint(), "");
  ASSERT_TRUE(TickUntil([&] { return frame->StatusText().isEmpty(); }));
  EXPECT_EQ(hint(), inspect->statusTip().section(QLatin1Char('\n'), 0, 0).toStdString());
  EXPECT_FALSE(hint().empty());
  QTest::mouseMove(frame->Client());
  QApplication::processEvents();
  EXPECT_EQ(hint(), "");
}

// The message pane's colours tell the kind: an error white on red, a warning (bit 13, or the
// engine's own text) blue on yellow, a hint in the bar's own colours.
TEST_F(TerminalWindowTest, TheMessagePaneIsColouredByTheMessagesKind) {
  Start({});
  TOVText* pane = app_->Frame()->StatusBar()->MessagePane();
  struct Case {
    uint16_t code;
    int mode;
    QColor text, back;
  } cases[] = {
      {0x1000, kStatusError, Qt::white, Qt::red},
      {0x8000 | (STR_STATUS_TEXT_LOST - 700), kStatusError, Qt::white, Qt::red},
      {0x2001 + 5, kStatusWarning, Qt::blue, Qt::yellow},
  };
  std::strcpy(gCustomMessage, "probe says");
  for (const Case& c : cases) {
    gStatusCode = c.code;
    FrameTick();
    EXPECT_EQ(app_->Frame()->StatusBar()->Mode(), c.mode) << c.code;
    EXPECT_EQ(pane->TextColor(), c.text) << c.code;
    EXPECT_EQ(pane->BackColor(), c.back) << c.code;
    QImage shot = pane->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, 2)), c.back) << c.code;
    for (int i = 0; i < 50; ++i) FrameTick();
  }
  // Gone after 50 ticks: the hint follows in the bar's colours; the PC pane never takes them.
  for (int i = 0; i < 3; ++i) FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), host::Cp932ToUtf8(LoadStringText(711)));
  EXPECT_EQ(app_->Frame()->StatusBar()->Mode(), kStatusNormal);
  EXPECT_EQ(pane->BackColor(), pane->palette().color(QPalette::Button));
  gStatusCode = 0x1000;
  FrameTick();
  TOVText* pc = app_->Frame()->StatusBar()->ProgramCounterPane();
  EXPECT_EQ(pc->BackColor(), pc->palette().color(QPalette::Button));
  EXPECT_LT(pc->x(), pane->x());
}

// Where a run ends at a HALT the PC bar looks like a breakpoint's: the status bar says why the
// target stopped, and keeps saying it until the next command.
TEST_F(TerminalWindowTest, TheStopsCauseStaysInTheStatusBarUntilTheNextCommand) {
  StopAt("BP walk");
  auto status = [&] { return app_->Frame()->StatusText().toStdString(); };
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(status(), "ﾌﾞﾚｰｸ No.= 1");
  for (const char* line : {"BC *", "G"}) {
    ASSERT_TRUE(Run(line)) << Shown();
  }
  ASSERT_EQ(Rows()[static_cast<size_t>(RowWith(">") - 1)], "_area:  ADD     -4,r3") << Shown();
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(status(), "HALT instruction executed");
  ASSERT_TRUE(Run("R")) << Shown();
  Tick();
  EXPECT_NE(status(), "HALT instruction executed");
}

TEST_F(TerminalWindowTest, APlaybackRunStopsAtTheBreakpointAndTheTraceActionStepsOn) {
  WriteTestFile("run.key", "L dbg.elf\r\nBP walk\r\nG\r\n");
  Start({"-KEY", "run.key"});
  // The last line runs the target; the ticks bring it back to the prompt.
  ASSERT_TRUE(TickUntil([&] { return AtPromptAfter("G"); })) << Shown();
  EXPECT_GE(RowWith(">L dbg.elf"), 0) << Shown();
  EXPECT_GE(RowWith(">BP walk"), 0) << Shown();
  int go = RowWith(">G");
  std::vector<std::string> rows = Rows();
  std::string after;
  for (size_t r = static_cast<size_t>(go) + 1; r < rows.size(); ++r) after += rows[r] + "\n";
  // The stop: the registers, then the instruction at the breakpoint under its label.
  EXPECT_NE(after.find("PC:00100094\n_walk:  ADD     -8,r3\n>"), std::string::npos) << Shown();
  EXPECT_TRUE(answers_.boxes.empty()) << answers_.boxes[0];
  // The code window, built after the lines ran, shows the stop in the source.
  TCODEWindow* code = Code(kCodeKind);
  ASSERT_GE(RowWithBar(code, 96), 0);
  EXPECT_EQ(code->CopyRowText(RowWithBar(code, 96)), "0033|{");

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
  ASSERT_TRUE(TickUntil([&] { return AtPromptAfter("L dbg.elf"); })) << Shown();
  QTest::keyClicks(command_->focusProxy(), "BP wa");
  QTest::keyClick(command_->focusProxy(), Qt::Key_F6, Qt::ShiftModifier);
  int row = RowWith(">BP ");
  ASSERT_GE(row, 0) << Shown();
  // The name as the comparison matched it, without the underscore it passed over.
  EXPECT_EQ(Rows()[static_cast<size_t>(row)], ">BP walk") << Shown();
  EXPECT_EQ(command_->CaretColumn(), 8);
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

  // A step: the bar moves to the next line, the breakpoint's line keeps its bar, underlined in
  // the text colour; right above the PC bar a pixel of background keeps the line apart from it.
  ASSERT_TRUE(RunTo("T")) << Shown();
  QApplication::processEvents();
  EXPECT_EQ(RowWithBar(code, 96), pc + 1);
  std::vector<uint8_t> attrs;
  EXPECT_EQ(code->CopyRowText(pc, &attrs), "0033|{");
  ASSERT_GT(attrs.size(), 5u);
  EXPECT_EQ(attrs[5], 15);
  shot = code->widget()->grab().toImage();
  auto underlineAt = [&](int y) { return static_cast<int32_t>(shot.pixel(3 * code->CharWidth(), y) & 0xFFFFFF); };
  const int bottom = (pc + 1) * code->LineHeight() - 1;
  EXPECT_EQ(underlineAt(bottom - 1), rgb(layout.colors[1] & 0xFFFFFF));
  EXPECT_EQ(underlineAt(bottom), rgb(background));
  EXPECT_EQ(colourAt(pc + 1), rgb(~background & 0xFFFFFF));
  // One more step: with the bar gone from below, the line is on the row's bottom pixel again.
  ASSERT_TRUE(RunTo("T")) << Shown();
  QApplication::processEvents();
  ASSERT_NE(RowWithBar(code, 96), pc + 1);
  shot = code->widget()->grab().toImage();
  EXPECT_EQ(underlineAt(bottom), rgb(layout.colors[1] & 0xFFFFFF));
  EXPECT_EQ(underlineAt(bottom - 1), rgb(background));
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

TEST_F(TerminalWindowTest, TheCodeWindowsThumbMovesTheSourceViewAndThePCCommandBringsTheStopBack) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  code->EvScroll(true, gui::kScrollThumbReleased, 0);
  EXPECT_EQ(code->CopyRowText(0).substr(0, 5), "0001|");
  EXPECT_EQ(code->ScrollPos(true), 0);
  code->EvScroll(true, gui::kScrollThumbReleased, 1000);
  std::string last;
  for (int r = 0; r < code->Rows(); ++r)
    if (!code->CopyRowText(r).empty()) last = code->CopyRowText(r);
  EXPECT_EQ(last, "0059|}");
  EXPECT_GT(code->ScrollPos(true), 500);
  // The PC command brings the execution point back into view.
  code->Commands().Run(450);
  ASSERT_GE(RowWithBar(code, 96), 0);
  EXPECT_EQ(code->CopyRowText(RowWithBar(code, 96)), "0033|{");
}

TEST_F(TerminalWindowTest, TheCodeWindowsLineDownArrowKeepsOneCursorMark) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  auto marked = [&] {
    std::vector<int> rows;
    for (int r = 0; r < code->Rows(); ++r) {
      std::vector<uint8_t> attrs;
      code->CopyRowText(r, &attrs);
      if (!attrs.empty() && attrs[0] == 48) rows.push_back(r);
    }
    return rows;
  };
  for (int i = 0; i < 3; ++i) {
    code->EvScroll(true, QAbstractSlider::SliderSingleStepAdd, 0);
    Tick();
    EXPECT_EQ(marked().size(), 1u) << i;
  }
}

TEST_F(TerminalWindowTest, TheKeyboardFollowsTheCodeViewsCursorBarBetweenTheWindows) {
  StopAt("BP walk");
  // Home turns the code view's cursor bar on: its keys now act on the code window, which comes
  // to the top; Home there turns it off and the command window takes the keys again.
  QTest::keyClick(command_->focusProxy(), Qt::Key_Home);
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kCodeKind);
  QTest::keyClick(Code(kCodeKind)->focusProxy(), Qt::Key_Home);
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kCommandKind);
  // Activating a code window turns the bar on, the command window turns it off.
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  ASSERT_EQ(gCurrentKind, kCodeKind);
  EXPECT_TRUE(gKeyActionSeams.codeCursorBarOn());
  ActivateWindowKind(kCommandKind);
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kCommandKind);
  EXPECT_TRUE(gKeyActionSeams.codeCursorBarOn && !gKeyActionSeams.codeCursorBarOn());
}

// A run key pressed in the code window with its cursor shown leaves the keyboard there once the
// target stops, so that the next click on a line moves the cursor at once.
TEST_F(TerminalWindowTest, AfterARunFromTheCodeWindowItStaysCurrent) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  const struct {
    const char* how;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } runs[] = {{"F5", Qt::Key_F5, Qt::NoModifier},
              {"F8", Qt::Key_F8, Qt::NoModifier},
              {"F10", Qt::Key_F10, Qt::NoModifier},
              {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier}};
  for (const auto& run : runs) {
    ActivateWindowKind(kCodeKind);
    QApplication::processEvents();
    ASSERT_TRUE(gKeyActionSeams.codeCursorBarOn()) << run.how;
    QTest::keyClick(code->focusProxy(), run.key, run.modifiers);
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusIdle && !(gRunState & kRunRunning); })) << run.how;
    for (int i = 0; i < 12; ++i) Tick();  // past a hand-back's delay
    EXPECT_EQ(gCurrentKind, kCodeKind) << run.how;
    EXPECT_TRUE(gKeyActionSeams.codeCursorBarOn()) << run.how;
  }
}

// A stop that shows the file's end above the cursor's row takes the cursor to the last line, and
// the caret inverts the cell it stands on, the PC bar's too, so its character stays readable.
TEST_F(TerminalWindowTest, TheCodeWindowsCaretStaysOnTheFilesLinesAndInvertsItsCell) {
  StopAt("BP walk");
  ASSERT_TRUE(Run("BC *"));
  ASSERT_TRUE(Run("BP .dbgmain.c:55"));
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  code->SetMouseState(kMouseIdle);
  const int low = code->Rows() - 2;
  QTest::mouseClick(code->focusProxy(), Qt::LeftButton, Qt::NoModifier, CellPoint(code, 10, low));
  ASSERT_EQ(CodeCursorRow(), low);
  QTest::keyClick(code->focusProxy(), Qt::Key_F5);
  ASSERT_TRUE(TickUntil([&] { return gInterpreterStatus == kStatusIdle && !(gRunState & kRunRunning) && RowWithBar(code, 96) >= 0; }));
  const int pc = RowWithBar(code, 96);
  ASSERT_EQ(code->CopyRowText(pc).substr(0, 5), "0055|");
  ASSERT_GT(low, pc + 4) << "the file ends above the cursor's row";
  EXPECT_EQ(code->CopyRowText(code->CaretRow()), "0059|}");

  for (int i = 0; i < 4; ++i) QTest::keyClick(code->focusProxy(), Qt::Key_Up);
  QApplication::processEvents();
  ASSERT_EQ(code->CaretRow(), pc);
  ASSERT_EQ(gCurrentKind, kCodeKind);
  const QRect cell(code->CaretColumn() * code->CharWidth(), pc * code->LineHeight(), code->CharWidth(), code->LineHeight());
  const QImage withCaret = code->widget()->grab().toImage();
  code->ShowCaret(false);
  const QImage under = code->widget()->grab().toImage();
  code->ShowCaret(true);
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      ASSERT_EQ(withCaret.pixel(x, y) & 0xFFFFFF, ~under.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST_F(TerminalWindowTest, AClickInTheCodeWindowsMarginTogglesABreakpointOnThatLine) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  code->SetMouseState(kMouseIdle);
  int row = RowWithBar(code, 96) + 2;
  ASSERT_EQ(code->CopyRowText(row), "0035|    if (depth > 0) {");
  auto barAttribute = [&] {
    std::vector<uint8_t> attrs;
    code->CopyRowText(row, &attrs);
    return attrs.size() > 5 ? attrs[5] : -1;
  };
  QPoint margin(2 * code->CharWidth() + 1, row * code->LineHeight() + 2);
  QTest::mouseClick(code->focusProxy(), Qt::LeftButton, Qt::NoModifier, margin);
  EXPECT_EQ(barAttribute(), 15);
  QTest::mouseClick(code->focusProxy(), Qt::LeftButton, Qt::NoModifier, margin);
  EXPECT_NE(barAttribute(), 15);
}

// DBGUTIL.C has fewer lines than the code window has rows.
TEST_F(TerminalWindowTest, ClicksAndDragsWorkInASourceFileShorterThanTheCodeWindow) {
  StopAt("BP scale");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  code->SetMouseState(kMouseIdle);
  int row = RowWithBar(code, 96);
  ASSERT_GE(row, 0);
  ASSERT_EQ(code->CopyRowText(row), "0007|{");
  ASSERT_GT(code->Rows(), 14);
  QTest::mouseClick(code->focusProxy(), Qt::LeftButton, Qt::NoModifier, CellPoint(code, 10, row + 3));
  EXPECT_TRUE(CodeCursorBarOn());
  EXPECT_EQ(CodeCursorRow(), row + 3);
}

TEST_F(TerminalWindowTest, ADragInACodeWindowShowsItsSelectionWhileHeldAndCopiesItAtButtonUp) {
  StopAt("BP scale");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  code->SetMouseState(kMouseIdle);
  QWidget* canvas = code->focusProxy();
  auto rgb = [](int32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  const int32_t back = rgb(code->Layout().colors[0] & 0xFFFFFF), fore = rgb(code->Layout().colors[1] & 0xFFFFFF);
  auto colour = [&](size_t column, int row) {
    QImage shot = code->widget()->grab().toImage();
    return static_cast<int32_t>(shot.pixel(static_cast<int>(column) * code->CharWidth() + 1, row * code->LineHeight() + 1) & 0xFFFFFF);
  };
  // Pressed on one cell, held past the hold time, then moved to another.
  auto drag = [&](int column, int row, int toColumn, int toRow) {
    QTest::mousePress(canvas, Qt::LeftButton, {}, CellPoint(code, column, row));
    gTickCount += 5;
    WindowTick();
    QTest::mouseMove(canvas, CellPoint(code, toColumn, toRow));
  };
  auto release = [&](int column, int row) {
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, CellPoint(code, column, row));
    QApplication::processEvents();
  };
  const int row = RowWithBar(code, 96) + 1;
  ASSERT_EQ(code->CopyRowText(row), "0008|    int result = v;");
  ASSERT_EQ(code->CopyRowText(row + 1), "0009|    calls++;");

  // Along one row: the word under the drag shows inverted while held and is copied.
  drag(14, row, 15, row);
  EXPECT_EQ(colour(13, row), fore);
  EXPECT_EQ(colour(12, row), back);
  EXPECT_EQ(colour(19, row), back);
  release(15, row);
  EXPECT_EQ(gui::ClipboardText(), "result");

  // Down a row: both rows inverted while held; whole rows without the line numbers and bars
  // are copied, and the rows are drawn plain again.
  drag(10, row, 10, row + 1);
  EXPECT_EQ(colour(6, row), fore);
  EXPECT_EQ(colour(6, row + 1), fore);
  EXPECT_EQ(colour(6, row + 2), back);
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(code->widget()->grab().save(ORV_ARTIFACTS "/code_window_drag.png"));
  release(10, row + 1);
  EXPECT_EQ(gui::ClipboardText(), "    int result = v;\r\n    calls++;\r\n");
  EXPECT_EQ(colour(6, row), back);
  EXPECT_EQ(colour(6, row + 1), back);

  // Disassembly rows are copied whole.
  code->Commands().Run(445);
  ASSERT_TRUE(TickUntil([] { return gCodeViewMode == kCodeViewDisassembly && gInterpreterStatus == kStatusIdle; }));
  QApplication::processEvents();
  const std::string first = code->CopyRowText(2), second = code->CopyRowText(3);
  ASSERT_NE(first.find(' '), std::string::npos);
  ASSERT_NE(second.find(' '), std::string::npos);
  drag(1, 2, 1, 3);
  EXPECT_EQ(colour(first.find(' '), 2), fore);
  EXPECT_EQ(colour(second.find(' '), 3), fore);
  release(1, 3);
  EXPECT_EQ(gui::ClipboardText(), first + "\r\n" + second + "\r\n");
}

bool AnswerCounter(TOVWindow*, char* text, int size) {
  std::snprintf(text, static_cast<size_t>(size), "counter");
  return true;
}

TEST_F(TerminalWindowTest, TheCodeWindowsInspectAndWatchTakeTheExpressionAtTheCursorOrAskForOne) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  code->SetMouseState(kMouseIdle);
  const int row = RowWithBar(code, 96) + 2;
  const std::string text = code->CopyRowText(row);
  ASSERT_EQ(text, "0035|    if (depth > 0) {");
  auto clickOn = [&](size_t column) {
    QTest::mouseClick(code->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(column) * code->CharWidth() + 1, row * code->LineHeight() + 2));
    code->SetMouseState(kMouseIdle);
  };
  // "ｲﾝｽﾍﾟｸﾄ" on "depth": an Inspect view of it opens.
  clickOn(text.find("depth") + 1);
  ASSERT_TRUE(CodeCursorBarOn());
  code->Commands().Run(423);
  ASSERT_TRUE(TickUntil([] { return !gInspectChain.empty(); }));
  EXPECT_NE(gInspectChain.back()->CopyRowText(0).find("depth = 4"), std::string::npos) << gInspectChain.back()->CopyRowText(0);
  // "ｳｫｯﾁ" on "{" (no expression there): the dialog asks, its answer becomes a watch.
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  gWindowHooks.runWatchDialog = AnswerCounter;
  clickOn(text.find("{"));
  code->Commands().Run(422);
  ASSERT_TRUE(TickUntil([] { return gWatchCount == 1 && gInterpreterStatus == kStatusIdle; }));
  EXPECT_EQ(gWatchTable[0].text, "counter");
  // Ctrl+W, the key the item shows, does the same: the dialog asks.
  gWindowHooks.runWatchDialog = [](TOVWindow*, char* text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "ratio");
    return true;
  };
  QTest::keyClick(code->focusProxy(), Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(TickUntil([] { return gWatchCount == 2 && gInterpreterStatus == kStatusIdle; }));
  EXPECT_EQ(gWatchTable[1].text, "ratio");
  gWindowHooks.runWatchDialog = nullptr;
}

TEST_F(TerminalWindowTest, AFileLockSendsStopsOutsideTheFileToTheTwinAndUnlockingEitherClearsBoth) {
  StopAt("BP area", true);
  TCODEWindow* code = Code(kCodeKind);
  TCODEWindow* code1 = Code(kCode1Kind);
  code->Commands().Run(451);
  ASSERT_EQ(code->LockWord(), kLockFile);
  EXPECT_EQ(code1->LockWord(), kLockFile | kLockTwinSide);
  EXPECT_EQ(code->windowTitle().toStdString(), "DBGMAIN.C[DBGMAIN.C]");
  auto shows = [](TCODEWindow* w, const char* text) {
    for (int r = 0; r < w->Rows(); ++r)
      if (w->CopyRowText(r).find(text) != std::string::npos) return true;
    return false;
  };
  TypeLine("BP scale");
  // scale() lies outside the locked file: the twin shows that stop, the locked window keeps
  // the rows of area().
  ASSERT_TRUE(RunTo("G")) << Shown();
  EXPECT_EQ(gActiveMainWindow, code1);
  EXPECT_EQ(code1->windowTitle().toStdString(), "DBGUTIL.C-1");
  EXPECT_NE(code1->CopyRowText(RowWithBar(code1, 96) - 1).find("int scale("), std::string::npos);
  EXPECT_TRUE(shows(code, "int area("));
  // Back in the locked file: the locked window again.
  ASSERT_TRUE(RunTo("G")) << Shown();
  EXPECT_EQ(gActiveMainWindow, code);
  EXPECT_TRUE(shows(code1, "int scale("));  // the twin keeps its rows
  // Unlocking from the twin's side clears both.
  code1->Commands().Run(451);
  EXPECT_EQ(code->LockWord(), kLockNone);
  EXPECT_EQ(code1->LockWord(), kLockNone);
  EXPECT_EQ(code->windowTitle().toStdString(), "DBGMAIN.C");
  // Without a lock every stop stays in the active window.
  ASSERT_TRUE(RunTo("G")) << Shown();
  EXPECT_EQ(gActiveMainWindow, code);
  EXPECT_EQ(code->windowTitle().toStdString(), "DBGUTIL.C");
}

TEST_F(TerminalWindowTest, InFlipModeAStepIntoAnotherFileShowsInTheTwinCodeWindow) {
  StopAt("BP area", true);
  TCODEWindow* code = Code(kCodeKind);
  TCODEWindow* code1 = Code(kCode1Kind);
  code->Commands().Run(453);
  EXPECT_EQ(code1->LockWord(), kLockFlip);
  EXPECT_EQ(code->windowTitle().toStdString(), "DBGMAIN.C[Flip Mode]");
  // Source steps out of area() and into scale() in the other file.
  for (int i = 0; i < 20 && gActiveMainWindow == code; ++i) ASSERT_TRUE(RunTo("T")) << Shown();
  ASSERT_EQ(gActiveMainWindow, code1) << Shown();
  EXPECT_EQ(code1->windowTitle().toStdString(), "DBGUTIL.C[Flip Mode]-1");
  int pc = RowWithBar(code1, 96);
  ASSERT_GE(pc, 0);
  EXPECT_NE(code1->CopyRowText(pc - 1).find("int scale(int v, int by)"), std::string::npos) << code1->CopyRowText(pc - 1);
  // The first window keeps the rows of its last stop.
  EXPECT_NE(code->CopyRowText(0).find("|"), std::string::npos);
  // Flip in either window: both lose the lock.
  code1->Commands().Run(453);
  EXPECT_EQ(code->LockWord(), kLockNone);
  EXPECT_EQ(code1->windowTitle().toStdString(), "DBGUTIL.C-1");
}

TEST_F(TerminalWindowTest, TheEnginesFindRequestSearchesTheCommandWindowAndAnswersInItsBlock) {
  Start({});
  TypeLine("PF 'needle one'");
  TypeLine("PF 'needle two'");
  Put(8, 1);  // from the oldest line, with the dialog
  Find("needle");
  int first = LineWith(">PF 'needle one'") - 1;
  ASSERT_EQ(Word(48), 1);
  EXPECT_EQ(Word(52), first);  // the found scroll-back line less one
  EXPECT_EQ(Word(56), 5);
  EXPECT_EQ(Word(60), 11);
  EXPECT_EQ(Word(4), 0);
  // Again (no dialog) from the match: the echo's output line comes next.
  Put(0, 0x1000);
  Put(8, Word(52) + 1);
  Put(16, Word(52) + 1);
  block_[12] = static_cast<uint8_t>(Word(56));
  Find(nullptr);
  ASSERT_EQ(Word(48), 1);
  EXPECT_EQ(Word(52), first + 1);
  EXPECT_EQ(Word(56), 0);
  // Backwards from the first match, the oldest line held, finds nothing more.
  ASSERT_EQ(first, 4);  // below the four lines of the start-up banner
  Put(4, 2);
  Put(8, 1);
  Put(16, 1);
  block_[12] = 5;
  Find(nullptr);
  EXPECT_EQ(Word(48), 0);
  EXPECT_EQ(Word(4), 2);
}

TEST_F(TerminalWindowTest, AFindInTheCommandWindowReachesALineScrolledOutOfIt) {
  Start({});
  TypeLine("PF 'hidden needle'");
  for (int i = 0; i < 20 && RowWith("hidden needle") >= 0; ++i) TypeLine("DB 100000");
  ASSERT_EQ(RowWith("hidden needle"), -1) << Shown();
  // A new search goes backwards from the line above the live one.
  Put(4, 2);
  Put(8, LineWith(">") - 1);
  Find("needle");
  ASSERT_EQ(Word(48), 1);
  EXPECT_EQ(Word(52) + 1, LineWith("hidden needle"));
  EXPECT_EQ(Word(56), 7);
}

TEST_F(TerminalWindowTest, AFindInTheCodeWindowsSourceViewReachesALineBelowItsRows) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  code->resize(code->width(), 8 * code->LineHeight());
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  for (int r = 0; r < code->Rows(); ++r) ASSERT_EQ(code->CopyRowText(r).find("greeting"), std::string::npos);
  // Forward from the line after the stop line, as the engine asks in the source view.
  Put(8, 34);
  Find("greeting[7]");
  ASSERT_EQ(Word(48), 1);
  EXPECT_EQ(Word(52), 56);  // source line 57
  EXPECT_EQ(Word(56), 31);
  EXPECT_EQ(Word(60), 42);
  // Showing disassembly, the window's rows are its lines: the engine numbers them so.
  code->Commands().Run(445);
  ASSERT_TRUE(TickUntil([] { return gCodeViewMode == kCodeViewDisassembly && gInterpreterStatus == kStatusIdle; }));
  Put(8, 1);
  Put(16, 0);
  Find("walk");
  ASSERT_EQ(Word(48), 1);
  EXPECT_NE(code->CopyRowText(Word(52)).find("walk"), std::string::npos);
}

// What the find dialog answers, and the mouse cursor the search showed meanwhile.
std::string gFindAnswer;
Qt::CursorShape gCursorWhileSearching = Qt::ArrowCursor;
bool AnswerFind(TOVWindow*, char* buffer) {
  std::strcpy(buffer, gFindAnswer.c_str());
  return true;
}
bool NoteCursor() {
  if (const QCursor* c = QGuiApplication::overrideCursor()) gCursorWhileSearching = c->shape();
  return false;
}

TEST_F(TerminalWindowTest, FindFromTheMenusMovesTheCodeCursorToTheMatchOrSaysItIsNotThere) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  code->resize(code->width(), 12 * code->LineHeight());
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  ASSERT_TRUE(CodeCursorBarOn());
  gWindowHooks.runFindDialog = AnswerFind;
  gWindowHooks.escapePressed = NoteCursor;
  auto find = [&](TMainWindow* w, uint16_t command) {
    gCursorWhileSearching = Qt::ArrowCursor;
    w->Commands().Run(command);
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusIdle && !gQueuedInput; }));
    for (int i = 0; i < 5; ++i) Tick();
  };

  // "文字列検索": the view shows the match's line with the cursor on the match, highlighted.
  gFindAnswer = "greeting[7]";
  find(code, 482);
  EXPECT_EQ(gCursorWhileSearching, Qt::WaitCursor);  // a search of more than 16 lines
  const int row = CodeCursorRow();
  ASSERT_EQ(GetCodeRow(CodeViewFirstRow() + row).value, 57u);
  std::vector<uint8_t> attrs;
  const std::string text = code->CopyRowText(row, &attrs);
  const size_t at = text.find("greeting[7]");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(CodeCursorColumn(), at);
  EXPECT_EQ(attrs[at], 32);
  EXPECT_EQ(attrs[at + 10], 32);
  EXPECT_NE(attrs[at + 11], 32);

  // "次を検索": the text is not found again after the match; the status bar says so.
  find(code, 483);
  EXPECT_EQ(GetCodeRow(CodeViewFirstRow() + CodeCursorRow()).value, 57u);
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), "検索文字列が見つかりませんでした");

  // In disassembly the shown rows are searched from the cursor row.
  code->Commands().Run(445);
  ASSERT_TRUE(TickUntil([] { return gCodeViewMode == kCodeViewDisassembly && gInterpreterStatus == kStatusIdle; }));
  SetCodeCursorRow(0);
  gFindAnswer = "MOV";
  find(code, 482);
  EXPECT_GT(CodeCursorRow(), 0);
  attrs.clear();
  const size_t mov = code->CopyRowText(CodeCursorRow(), &attrs).find("MOV");
  ASSERT_NE(mov, std::string::npos);
  EXPECT_EQ(attrs[mov], 32);

  // From the command window its scroll-back is searched, newest output first.
  ActivateWindowKind(kCommandKind);
  QApplication::processEvents();
  ASSERT_FALSE(CodeCursorBarOn());
  gFindAnswer = ">BP walk";
  find(command_, 482);
  const int found = RowWith(">BP walk");
  ASSERT_GE(found, 0) << Shown();
  attrs.clear();
  command_->CopyRowText(found, &attrs);
  EXPECT_EQ(attrs[0], 32);
  gWindowHooks.runFindDialog = nullptr;
  gWindowHooks.escapePressed = nullptr;
}

TEST_F(TerminalWindowTest, FindAgainInTheCommandWindowGoesBackFromTheLastMatchUntilTheWindowMoves) {
  Start({});
  TypeLine("PF 'needle one'");
  TypeLine("PF 'needle two'");
  gWindowHooks.runFindDialog = AnswerFind;
  gFindAnswer = "needle";
  // The row that shows the match in the highlight.
  auto highlighted = [&] {
    for (int r = 0; r < command_->Rows(); ++r) {
      std::vector<uint8_t> attrs;
      const std::string text = command_->CopyRowText(r, &attrs);
      const size_t at = text.find("needle");
      if (at != std::string::npos && attrs[at] == 32) return text;
    }
    return std::string();
  };
  auto find = [&](uint16_t command) {
    command_->Commands().Run(command);
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusIdle; }));
    Tick();
  };
  find(482);  // backwards from the newest output
  EXPECT_EQ(highlighted(), "needle two");
  find(483);
  EXPECT_EQ(highlighted(), ">PF 'needle two'");
  find(483);
  EXPECT_EQ(highlighted(), "needle one");
  // New output moves the window: the next search starts again from its bottom.
  ASSERT_TRUE(Run("DB 100000"));
  find(483);
  EXPECT_EQ(highlighted(), "needle two");
  gWindowHooks.runFindDialog = nullptr;
  // The search again went as Ctrl+F4, but nobody holds Ctrl: the plain key legend stays.
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), host::Cp932ToUtf8(LoadStringText(711)));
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

TEST_F(TerminalWindowTest, AnErrorBoxOfTheRunningEngineIsAWarningWithOKOnly) {
  Start({});
  WriteTestFile("QOVNB85EX.CFG", "NOSUCHKEYWORD 1\n");
  ASSERT_TRUE(Run("INIT")) << Shown();
  ASSERT_FALSE(answers_.boxes.empty());
  EXPECT_EQ(answers_.boxes[0].rfind("ORVENTA ERROR: ", 0), 0u) << answers_.boxes[0];
  EXPECT_EQ(answers_.types[0] & 0xF, host::kBoxOk);
  EXPECT_EQ(answers_.types[0] & 0xF0, host::kBoxIconExclamation);
}

TEST_F(TerminalWindowTest, YesToASystemErrorStartsTheTargetAgain) {
  StopAt("BP walk");
  Tick();
  EXPECT_EQ(app_->Frame()->StatusBar()->ProgramCounterText().toStdString(), "00100094");
  answers_.answers = {host::kAnswerYes};
  gPendingMessage = STR_TARGET_HUNG;
  Tick();
  ASSERT_EQ(answers_.boxes.size(), 1u);
  EXPECT_EQ(gPendingMessage, 0);
  // The target was reset: the PC pane follows at the next tick.
  Tick();
  EXPECT_NE(app_->Frame()->StatusBar()->ProgramCounterText().toStdString(), "00100094");
  EXPECT_EQ(app_->Frame()->StatusBar()->ProgramCounterText().size(), 8);
  EXPECT_EQ(answers_.boxes.size(), 1u);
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

// While a view is active the status bar says what its function keys do.
TEST_F(TerminalWindowTest, EachViewShowsWhatItsFunctionKeysDo) {
  Start({});
  const struct {
    int kind;
    const char* key;  // one of its own keys
  } views[] = {
      {kWatchKind, "3:All Can"}, {kMemoryKind, "7:Address"}, {kRegisterKind, "9:Decimal"}, {kStackKind, "6:Symbol"},
      {kLocalKind, "9:Offset"},  {kBtraceKind, "9:Source"},  {kBreakKind, "6:Load"},       {kMemoKind, "3:Save"},
      {kHistoryKind, "6:Jump"},  {kInspectKind, "10:Change"}, {kIoKind, "4:Search"},
  };
  for (const auto& v : views) {
    if (v.kind == kInspectKind) gStatusHintId = kInspectKind | 0x4000;  // no Inspect view is open
    else ActivateWindowKind(v.kind);
    QApplication::processEvents();
    ASSERT_EQ(gStatusHintId & 0x3FFF, v.kind);
    for (int i = 0; i < 3; ++i) FrameTick();
    const std::string hint = app_->Frame()->StatusText().toStdString();
    EXPECT_EQ(hint.rfind("1:Zoom ", 0), 0u) << v.kind << ": " << hint;
    EXPECT_NE(hint.find(v.key), std::string::npos) << v.kind << ": " << hint;
  }
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(app_->Frame()->grab().save(ORV_ARTIFACTS "/status_hint.png"));
}

TEST_F(TerminalWindowTest, AMenuHintGoesAfterTwentyTicksWhileTheTargetRuns) {
  Start({});
  ASSERT_TRUE(Run("L dbg.elf")) << Shown();
  OV_Frame* frame = app_->Frame();
  // Stopped, a menu hint stays.
  frame->SetHintText("menu hint");
  for (int i = 0; i < 25; ++i) Tick();
  EXPECT_TRUE(frame->HintShown());
  // A loop at the start of the program, so that the target keeps running.
  char pc[16];
  std::snprintf(pc, sizeof pc, "%lX", static_cast<unsigned long>(GetProgramCounter()));
  for (std::string line : {std::string("A ") + pc, std::string("BR ") + pc, std::string(".")}) TypeLine(line);
  TypeLine("G");
  ASSERT_TRUE(TickUntil([&] { return TargetBusy(); }));
  frame->SetHintText("menu hint");
  for (int i = 0; i < 19; ++i) Tick();
  EXPECT_TRUE(frame->HintShown());
  Tick();
  EXPECT_FALSE(frame->HintShown());
  EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "");
  QTest::keyClick(command_->focusProxy(), Qt::Key_Escape);
  EXPECT_TRUE(TickUntil([&] { return !TargetBusy(); }));
}

TEST_F(TerminalWindowTest, ASecondApplicationInTheProcessShowsItsOwnHintAndPC) {
  Start({});
  for (int i = 0; i < 3; ++i) FrameTick();
  std::string hint = app_->Frame()->StatusText().toStdString();
  std::string pc = app_->Frame()->StatusBar()->ProgramCounterText().toStdString();
  ASSERT_FALSE(hint.empty());
  ASSERT_EQ(pc.size(), 8u);
  // It ends while a new watch has the keyboard, due back to the code window.
  gReactivateKind = kCodeKind + 1;
  EndProgram();
  Start({});
  for (int i = 0; i < 3; ++i) FrameTick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), hint);
  EXPECT_EQ(app_->Frame()->StatusBar()->ProgramCounterText().toStdString(), pc);
  for (int i = 0; i < 12; ++i) Tick();
  EXPECT_EQ(gCurrentKind, kCommandKind);
}

// The page is laid out anew for the windows of the second one, not for those that are gone.
TEST_F(TerminalWindowTest, APlaybackOfASecondApplicationShowsItsStopInTheCodeWindowBuiltAfterIt) {
  Start({});
  EndProgram();
  WriteTestFile("run.key", "L dbg.elf\r\nBP walk\r\nG\r\n");
  Start({"-KEY", "run.key"});
  ASSERT_TRUE(TickUntil([&] { return AtPromptAfter("G"); })) << Shown();
  TCODEWindow* code = Code(kCodeKind);
  ASSERT_GE(RowWithBar(code, 96), 0);
  EXPECT_EQ(code->CopyRowText(RowWithBar(code, 96)), "0033|{");
}

// ---- The windows' own menus ----

TEST_F(TerminalWindowTest, TheActiveWindowsOwnPopupStandsAfterTheRunMenuAndItsLockItemLocksTheFile) {
  StopAt("BP area", true);
  const std::vector<std::string> frame = {"ﾌｧｲﾙ(&F)", "編集(&E)", "検索(&S)", "表示(&V)", "実行(&R)",
                                          "ｳｲﾝﾄﾞｳ(&W)", "設定(&S)", "ﾍﾙﾌﾟ(&H)"};
  auto with = [&](const char* own) {
    std::vector<std::string> titles = frame;
    titles.insert(titles.begin() + 5, own);
    return titles;
  };
  EXPECT_EQ(MenuBarTitles(), with("ｺﾏﾝﾄﾞ(&C)"));
  // The popup follows the active window: each code window brings its own.
  QMenuBar* bar = app_->Frame()->menuBar();
  for (int kind : {kCode1Kind, kCodeKind}) {
    ActivateWindowKind(kind);
    QApplication::processEvents();
    EXPECT_EQ(MenuBarTitles(), with("ｺｰﾄﾞ(&C)"));
    EXPECT_EQ(bar->actions()[5]->menu(), Code(kind)->ObjectPopup());
  }
  // Opened with the mouse from the menu bar, the file lock is offered and locks the file.
  QMenu* popup = Code(kCodeKind)->ObjectPopup();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions()[5]).center());
  ASSERT_TRUE(popup->isVisible());
  QAction* fileLock = gui::FindMenuItem(popup, 451);
  ASSERT_NE(fileLock, nullptr);
  EXPECT_EQ(fileLock->text().toStdString(), "ﾌｧｲﾙ固定(&S)");
  EXPECT_TRUE(fileLock->isEnabled());
  EXPECT_FALSE(fileLock->isChecked());
  QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(fileLock).center());
  EXPECT_EQ(Code(kCodeKind)->LockWord(), kLockFile);
  EXPECT_EQ(Code(kCodeKind)->windowTitle().toStdString(), "DBGMAIN.C[DBGMAIN.C]");
  // Its context menu shows the check mark; the twin's offers the file lock no more.
  RightClick(Code(kCodeKind), 1);
  ASSERT_EQ(answers_.popups.size(), 1u);
  EXPECT_TRUE(answers_.popups[0].items.at(451).checked);
  ActivateWindowKind(kCode1Kind);
  QApplication::processEvents();
  RightClick(Code(kCode1Kind), 1);
  ASSERT_EQ(answers_.popups.size(), 2u);
  EXPECT_FALSE(answers_.popups[1].items.at(451).enabled);
  EXPECT_FALSE(answers_.popups[1].items.at(451).checked);
  EXPECT_TRUE(answers_.popups[1].items.at(453).enabled);
}

TEST_F(TerminalWindowTest, ARightClickOpensTheWindowsPopupOnlyInTheCurrentWindowAndAtMostEveryFourTicks) {
  Start({});
  // Alt+F10 opens the command window's popup at the caret cell.
  for (int i = 0; i < 4; ++i) Tick();
  QTest::keyClick(command_->focusProxy(), Qt::Key_F10, Qt::AltModifier);
  ASSERT_EQ(answers_.popups.size(), 1u);
  const Answering::Popup& own = answers_.popups[0];
  EXPECT_EQ(own.title, "ｺﾏﾝﾄﾞ(&C)");
  EXPECT_EQ(own.at, command_->focusProxy()->mapToGlobal(QPoint((command_->CaretColumn() + 1) * command_->CharWidth(),
                                                               (command_->CaretRow() + 1) * command_->LineHeight())));
  // Reload waits for a first program.
  EXPECT_TRUE(own.items.at(484).enabled);
  EXPECT_TRUE(own.items.at(485).enabled);
  EXPECT_TRUE(own.items.at(406).enabled);
  EXPECT_FALSE(own.items.at(407).enabled);

  // A right click in a window that is not current only activates it.
  TCODEWindow* code = Code(kCodeKind);
  QTest::mouseClick(code->focusProxy(), Qt::RightButton, Qt::NoModifier, CellPoint(code, 10, 1));
  EXPECT_EQ(gCurrentKind, kCodeKind);
  EXPECT_EQ(answers_.popups.size(), 1u);
  RightClick(code, 1);
  ASSERT_EQ(answers_.popups.size(), 2u);
  const Answering::Popup& popup = answers_.popups[1];
  EXPECT_EQ(popup.title, "ｺｰﾄﾞ(&C)");
  EXPECT_EQ(popup.at, code->focusProxy()->mapToGlobal(CellPoint(code, 10, 1)));
  struct Case {
    uint16_t id;
    bool enabled;
  };
  // No program: the view commands that need one are off; an address can still be asked for.
  for (Case c : {Case{445, false}, Case{446, true}, Case{450, true}, Case{451, false}, Case{412, true},
                 Case{422, false}, Case{423, false}, Case{482, true}})
    EXPECT_EQ(popup.items.at(c.id).enabled, c.enabled) << c.id;
  // A second click within 4 ticks opens nothing.
  Tick();
  QTest::mouseClick(code->focusProxy(), Qt::RightButton, Qt::NoModifier, CellPoint(code, 10, 1));
  EXPECT_EQ(answers_.popups.size(), 2u);
}

TEST_F(TerminalWindowTest, TheDisplayModeItemNamesTheOtherModeAndChoosingItSwitchesTheView) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  answers_.choice = 445;
  RightClick(code, 1);
  ASSERT_EQ(answers_.popups.size(), 1u);
  EXPECT_EQ(answers_.popups[0].items.at(445).text, "ｱｾﾝﾌﾞﾗ(&A)\tF3");
  EXPECT_EQ(answers_.popups[0].items.at(446).text, "行番号(&L)..\tCtrl+Q Ctrl+L");
  ASSERT_TRUE(TickUntil([] { return gCodeViewMode == kCodeViewDisassembly && gInterpreterStatus == kStatusIdle; }));
  answers_.choice = 0;
  RightClick(code, 1);
  ASSERT_EQ(answers_.popups.size(), 2u);
  EXPECT_EQ(answers_.popups[1].items.at(445).text, "ｿｰｽ(&S)\tF3");
  EXPECT_EQ(answers_.popups[1].items.at(446).text, "ｱﾄﾞﾚｽ(&A)..\tCtrl+Q Ctrl+L");
}

// The keys a code window item shows are the keys that do it, pressed as written.
TEST_F(TerminalWindowTest, TheCodeMenusTwoStrokeKeysArePressedAsTheyAreWritten) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  RightClick(code, 1);
  ASSERT_EQ(answers_.popups.size(), 1u);
  const auto& items = answers_.popups[0].items;
  struct Case {
    uint16_t id;
    const char* keys;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {448, "Ctrl+Q, Ctrl+R", [&] { return code->CopyRowText(0).rfind("0001|", 0) == 0; }},
      {449, "Ctrl+Q, Ctrl+C", [&] { return code->CopyRowText(0).rfind("0001|", 0) != 0; }},
      {450, "Ctrl+Q, Ctrl+P", [&] { return RowWithBar(code, 96) >= 0; }},
      {446, "Ctrl+Q, Ctrl+L", [&] { return answers_.dialogs == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string& text = items.at(c.id).text;
    const QKeySequence written = QKeySequence::fromString(QString::fromStdString(text.substr(text.find('\t') + 1)).replace(" ", ", "));
    EXPECT_EQ(written, QKeySequence::fromString(c.keys)) << text;
    ASSERT_FALSE(c.done());
    QTest::keySequence(code->focusProxy(), written);
    EXPECT_TRUE(TickUntil([&] { return c.done() && gInterpreterStatus == kStatusIdle; }));
  }
}

TEST_F(TerminalWindowTest, CtrlRightClickInACodeWindowMovesTheCursorThereAndOpensTheRunPopup) {
  StopAt("BP walk");
  TCODEWindow* code = Code(kCodeKind);
  ActivateWindowKind(kCodeKind);
  QApplication::processEvents();
  int row = RowWithBar(code, 96) + 2;
  ASSERT_NE(CodeCursorRow(), row);
  RightClick(code, row, Qt::ControlModifier);
  ASSERT_EQ(answers_.popups.size(), 1u);
  EXPECT_EQ(answers_.popups[0].title, "実行(&R)");
  EXPECT_EQ(answers_.popups[0].items.count(413), 1u);
  EXPECT_EQ(CodeCursorRow(), row);
  EXPECT_EQ(gCurrentKind, kCodeKind);
}

}  // namespace
