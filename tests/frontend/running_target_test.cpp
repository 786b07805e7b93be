// The windows around a run of the demo program offscreen, driven by keys and clicks: the tool
// bar follows the run state, a write in one view shows in the others, a running target is
// stopped before another window takes over and its views say that it runs, and a new program
// leaves no frame of the last one behind.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/readers/program_loading.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "frontend/app_commands.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/memory_window.h"
#include "frontend/status_bar.h"
#include "frontend/target_views.h"
#include "frontend/watch_views.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/template_dialog.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/gui_test_support.h"

namespace {

// Dialogs answered by typing, boxes and beeps counted.
class User : public gui_test::PopupUser {
 public:
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    return host::kAnswerOk;
  }
  // The test acts in the dialog, or the first field is typed into and OK pressed.
  int RunDialog(QDialog& dialog) override {
    std::function<void(QDialog&)> now;
    now.swap(act);
    if (!now) return gui_test::TypeIntoDialog(dialog, typed, &shown);
    now(dialog);
    if (dialog.isVisible()) dialog.done(0);  // closed by its close box
    return dialog.result();
  }
  std::function<void(QDialog&)> act;
  // File -> Load's file dialog: the program named here.
  bool OpenFileName(QWidget*, const char*, const std::string&, std::string* chosen) override {
    *chosen = program;
    return true;
  }
  std::string program = "dbg.elf";
  void Beep() override { ++beeps; }
  std::vector<std::string> boxes;
  std::string typed, shown;
  int beeps = 0;
};

// A machine so loaded that each look at the clock finds another tenth of a second gone: the engine
// polls a running target once a turn of the windows, and says that the target runs (waiting in its
// busy state until the windows have taken the text) some turns after the go.
class LoadedMachineClock : public host::Clock {
 public:
  uint32_t Ticks() override { return real_.Ticks() + (lag_ += 100); }
  host::LocalTime Now() override { return real_.Now(); }
  void Sleep(uint32_t milliseconds) override { real_.Sleep(milliseconds); }

 private:
  host::Clock& real_ = host::CurrentClock();
  uint32_t lag_ = 0;
};

class RunningTarget : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void SetUp() override {
    gui_test::UseTestScreen();
    WriteDemoFiles(gui_test::ViewsBesideCode(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ")));
    ASSERT_NO_FATAL_FAILURE(StartProgram(&user_));
    for (std::string line : {"L dbg.elf", "BP walk", "G", "BC *"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
  }
  // The target stopped on a branch to itself: a go from there never ends.
  void StopOnEndlessLoop() {
    for (std::string line : {"EW 180000,0585", "_PC=180000"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
  }
  void TearDown() override {
    host::SetClock(nullptr);
    EndProgram();
  }

  static bool Running() { return (gRunState & kRunRunning) != 0; }
  // A few ticks with nothing else: no menu is opened.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // The tool bar's button of a command.
  static QToolButton* Button(uint16_t command) {
    for (gui::UControlBar* bar : gFrame->findChildren<gui::UControlBar*>())
      if (QAction* a = bar->ButtonAction(command)) return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
  }
  // Go, Trace and Step enabled and Break greyed when stopped; the other way round when running.
  static std::string BarState() {
    std::string state;
    for (uint16_t command : {411, 413, 414, 416}) {
      QToolButton* b = Button(command);
      state += std::to_string(command) + (b && b->isEnabled() ? "+ " : "- ");
    }
    return state;
  }
  static std::string Row(TSubWindow* view, int row) { return host::Cp932ToUtf8(view->CopyRowText(row)); }

  User user_;
};

constexpr char kStoppedBar[] = "411+ 413+ 414+ 416- ";
constexpr char kRunningBar[] = "411- 413- 414- 416+ ";

// The bar's Break and the Run menu's stop give the keyboard back to the window the run was
// started from, with the code cursor where the go took it away.
TEST_F(RunningTarget, TheToolBarFollowsEveryRunAndItsBreakStopsARunawayTarget) {
  const auto fromCode = [this] { Key(Show(kCodeKind), Qt::Key_F5); };
  const auto barBreak = [] { QTest::mouseClick(Button(416), Qt::LeftButton); };
  const auto menuBreak = [] { gui_test::ChooseFromMenu(gFrame->menuBar(), "実行(&R)", 416); };
  const struct {
    const char* how;
    std::function<void()> go, stop;
    int current;  // at the stop
  } runs[] = {
      {"F5 in the code window, the bar's Break", fromCode, barBreak, kCodeKind},
      {"F5 in the code window, the Run menu's Break", fromCode, menuBreak, kCodeKind},
      {"G at the console", [this] {
         Show(kCommandKind);
         TypeLine("G");
       }, barBreak, kCommandKind},
      {"the bar's Go", [] { QTest::mouseClick(Button(411), Qt::LeftButton); }, menuBreak, kCommandKind},
  };
  ASSERT_NE(Button(416), nullptr);
  ASSERT_NO_FATAL_FAILURE(StopOnEndlessLoop());
  Ticks(3);
  EXPECT_EQ(BarState(), kStoppedBar);
  for (const auto& run : runs) {
    run.go();
    ASSERT_TRUE(TickUntil([] { return Running(); })) << run.how;
    ASSERT_TRUE(TickUntil([] { return BarState() == kRunningBar; })) << run.how;
    ASSERT_NO_FATAL_FAILURE(run.stop()) << run.how;
    ASSERT_TRUE(TickUntil([] { return !Running() && gInterpreterStatus == kStatusIdle; })) << run.how;
    EXPECT_TRUE(TickUntil([&] { return gCurrentKind == run.current && CodeCursorBarOn() == (run.current == kCodeKind); }))
        << run.how << ": window " << gCurrentKind;
    EXPECT_TRUE(TickUntil([] { return BarState() == kStoppedBar; })) << run.how;
  }
}

// A menu closing over the command window, or the focus coming back to it with the frame, is no
// switch of windows, also while the engine waits in its busy state for the windows to take its
// word that the target runs: after F5 in the code window the stop gives the keyboard and the code
// cursor back to the code window, and a menu closed unused leaves the target running.
TEST_F(RunningTarget, AMenuClosedOrTheFocusComingBackIsNoWindowSwitchWhileTheEngineIsBusy) {
  const auto barBreak = [] { QTest::mouseClick(Button(416), Qt::LeftButton); };
  const struct {
    const char* how;
    std::function<void()> act, then;
  } runs[] = {
      {"the Run menu's Break", [] { gui_test::ChooseFromMenu(gFrame->menuBar(), "実行(&R)", 416); }, [] {}},
      {"the Run menu opened and closed with Esc", [] {
         QMenu* menu = gui_test::OpenMenu(gFrame->menuBar(), "実行(&R)");
         ASSERT_NE(menu, nullptr);
         QTest::keyClick(menu, Qt::Key_Escape);
         ASSERT_FALSE(menu->isVisible());
         EXPECT_TRUE(Running());
         EXPECT_EQ(gActivity, kActivityGo);  // no stop asked for
         EXPECT_EQ(gCurrentKind, kCommandKind);
       }, barBreak},
      // The target may stop for the focus already, as a run the engine is busy with does.
      {"the focus back in the command window as the frame comes to the front", [this] {
         QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
         QApplication::sendEvent(command_->focusProxy(), &back);
       }, barBreak},
  };
  ASSERT_NO_FATAL_FAILURE(StopOnEndlessLoop());
  LoadedMachineClock loaded;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.how);
    // The frame in front, where the last menu closed may have left its own window active.
    gFrame->activateWindow();
    ASSERT_TRUE(gui_test::Until([] { return QApplication::activeWindow() == gFrame; }));
    host::SetClock(&loaded);
    Key(Show(kCodeKind), Qt::Key_F5);
    ASSERT_TRUE(TickUntil([] { return Running() && gCurrentKind == kCommandKind; }));
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusBusyPoll; }));
    ASSERT_NO_FATAL_FAILURE(run.act());
    run.then();
    ASSERT_TRUE(TickUntil([] { return !Running() && gInterpreterStatus == kStatusIdle; }));
    host::SetClock(nullptr);
    EXPECT_TRUE(TickUntil([] { return gCurrentKind == kCodeKind && CodeCursorBarOn(); })) << "window " << gCurrentKind;
  }
}

TEST_F(RunningTarget, AWriteInTheMemoryOrRegisterViewShowsAtOnceInTheOtherViews) {
  for (std::string line : {"W ?results", "W ?counter", "W ?depth"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
  auto* watch = dynamic_cast<TWatchWindow*>(gWindowTable[kWatchKind]);
  ASSERT_TRUE(TickUntil([&] { return watch->Lines() == 3u; })) << Shown();
  const struct {
    const char* how;
    std::function<void()> write;
    TSubWindow* view;
    const char* shown;
  } writes[] = {
      {"the Memory view's entry dialog", [this] {
         auto* memory = Show<TMemoryWindow>(kMemoryKind);
         QTest::keyClicks(memory->focusProxy(), "d");
         user_.act = [](QDialog& d) {
           auto& dialog = dynamic_cast<gui::UDialog&>(d);
           qobject_cast<QComboBox*>(dialog.Control(100))->setEditText("results");
           qobject_cast<QComboBox*>(dialog.Control(102))->setEditText("12345678");
           QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.Control(10)), Qt::LeftButton, {}, QPoint(8, 6));
         };
         Key(memory, Qt::Key_E);
       }, watch, "{12345678,"},
      {"the Register view's Enter", [this] {
         auto* regs = Show<TRegWindow>(kRegisterKind);
         Key(regs, Qt::Key_PageUp);
         for (int i = 0; i < 6; ++i) Key(regs, Qt::Key_Down);
         user_.typed = "2A";  // r6 holds walk's depth
         Key(regs, Qt::Key_Return);
       }, watch, "depth = 42"},
  };
  auto shows = [](TSubWindow* view, const std::string& text) {
    for (int row = 0; row < view->Rows(); ++row)
      if (Row(view, row).find(text) != std::string::npos) return true;
    return false;
  };
  for (const auto& w : writes) {
    ASSERT_FALSE(shows(w.view, w.shown)) << w.how;
    w.write();
    EXPECT_TRUE(shows(w.view, w.shown)) << w.how << ": " << Row(w.view, 0);
  }
}

TEST_F(RunningTarget, AnotherWindowStopsTheRunningTargetFirstAndTheViewsOfTheStoppedStateSaySoMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(StopOnEndlessLoop());
  const int views[] = {kWatchKind, kRegisterKind, kStackKind, kLocalKind, kBtraceKind};
  const std::string running = "ターゲット実行中は使用できません";
  auto ctrlAlt = [](Qt::Key key) {
    return [key] { Key(gWindowTable[gCurrentKind], key, Qt::ControlModifier | Qt::AltModifier); };
  };
  // A click on a view's title bar, where no row of it lies.
  auto title = [](int kind) {
    return [kind] {
      TOVWindow* w = gWindowTable[kind];
      const int bar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 3, bar / 2));
    };
  };
  // A click on a window's text, and on the icon of a minimised one.
  auto text = [](int kind) {
    return [kind] { QTest::mouseClick(gWindowTable[kind]->focusProxy(), Qt::LeftButton, {}, QPoint(60, 40)); };
  };
  auto icon = [](int kind) {
    return [kind] {
      TOVWindow* w = gWindowTable[kind];
      ASSERT_TRUE(w->isMinimized());
      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 3, w->height() / 2));
    };
  };
  // F5 in the code window, where the command window takes the keyboard on the program's own
  // account and the target runs on; G typed at the console; F5 in the Watch view, which stays.
  const std::function<void()> fromCode = [this] {
    Key(Show(kCodeKind), Qt::Key_F5);
    ASSERT_TRUE(TickUntil([] { return Running() && gCurrentKind == kCommandKind; }));
  };
  const std::function<void()> fromConsole = [this] {
    Show(kCommandKind);
    TypeLine("G");
  };
  const std::function<void()> fromWatch = [this] { Key(Show(kWatchKind), Qt::Key_F5); };
  const struct {
    const char* how;
    int kind;
    std::function<void()> act;
    std::function<void()> start;
  } switches[] = {
      {"Ctrl+Alt+W", kWatchKind, ctrlAlt(Qt::Key_W), fromCode},
      {"Ctrl+Alt+M", kMemoryKind, ctrlAlt(Qt::Key_M), fromCode},
      {"Ctrl+Alt+R", kRegisterKind, ctrlAlt(Qt::Key_R), fromCode},
      {"Ctrl+Alt+S", kStackKind, ctrlAlt(Qt::Key_S), fromCode},
      {"Ctrl+Alt+L", kLocalKind, ctrlAlt(Qt::Key_L), fromCode},
      {"Ctrl+Alt+T", kBtraceKind, ctrlAlt(Qt::Key_T), fromCode},
      {"Ctrl+Alt+B", kBreakKind, ctrlAlt(Qt::Key_B), fromCode},
      {"the Memory view's title", kMemoryKind, title(kMemoryKind), fromCode},
      {"the Register view's title", kRegisterKind, title(kRegisterKind), fromCode},
      {"the code window's title", kCodeKind, title(kCodeKind), fromConsole},
      {"the code window's text", kCodeKind, text(kCodeKind), fromConsole},
      {"Ctrl+Alt+0 in the command window", kCodeKind, ctrlAlt(Qt::Key_0), fromCode},
      {"the memo's icon", kMemoKind, icon(kMemoKind), fromConsole},
      {"Ctrl+Alt+E in the command window", kMemoKind, ctrlAlt(Qt::Key_E), fromCode},
      {"the command window's title", kCommandKind, title(kCommandKind), fromWatch},
      {"Ctrl+Alt+C in the Watch view", kCommandKind, ctrlAlt(Qt::Key_C), fromWatch},
  };
  // The status bar says that the target runs until the tick after it stops; the History view that
  // its trace is being sampled.
  auto statusText = [] { return gFrame->StatusBar()->StatusText().trimmed().toStdString(); };
  auto* history = dynamic_cast<TSubWindow*>(gWindowTable[kHistoryKind]);
  ASSERT_NE(history, nullptr);
  for (const auto& s : switches) {
    ASSERT_NO_FATAL_FAILURE(s.start()) << s.how;
    ASSERT_TRUE(TickUntil([] { return Running(); })) << s.how;
    Ticks(2);
    for (int kind : views)
      EXPECT_EQ(Row(dynamic_cast<TSubWindow*>(gWindowTable[kind]), 0), running) << s.how << " shows " << kind << " ";
    EXPECT_EQ(Row(history, 0), "ヒストリトレースサンプル中です") << s.how;
    ASSERT_TRUE(TickUntil([&] { return statusText() == "ターゲット実行中"; })) << s.how;
    s.act();
    EXPECT_EQ(gCurrentKind, s.kind) << s.how;
    EXPECT_FALSE(Running()) << s.how;
    Tick();
    EXPECT_NE(statusText(), "ターゲット実行中") << s.how;
    EXPECT_NE(Row(history, 0), "ヒストリトレースサンプル中です") << s.how;
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusIdle; }));
    for (int kind : views)
      EXPECT_NE(Row(dynamic_cast<TSubWindow*>(gWindowTable[kind]), 0), running) << s.how << " shows " << kind;
  }
  // Started from the Watch view, the target runs on with the view current; Ins there says that
  // it cannot add a watch now.
  auto* watch = Show<TWatchWindow>(kWatchKind);
  Key(watch, Qt::Key_F5);
  ASSERT_TRUE(TickUntil([] { return Running(); }));
  EXPECT_EQ(gCurrentKind, kWatchKind);
  // The refusal's status word, read at once: the run's own status text may take the status bar
  // at any later tick.
  gStatusCode = 0;
  Key(watch, Qt::Key_Insert);
  EXPECT_EQ(gStatusCode, 0x8015 + 7);  // class 1, 7: "現在使用できないコマンドです"
  EXPECT_TRUE(Running());
  // Break is clicked once the bar offers it, as a user would.
  ASSERT_TRUE(TickUntil([] { return BarState() == kRunningBar; }));
  QTest::mouseClick(Button(416), Qt::LeftButton);
  ASSERT_TRUE(TickUntil([] { return !Running() && gInterpreterStatus == kStatusIdle; }));
}

// The status bar says that the target runs until it stops: past a status message's life, again
// after a refusal took its place for a while, and with the command window minimised.
TEST_F(RunningTarget, TheStatusBarSaysThatTheTargetRunsUntilItStops) {
  ASSERT_NO_FATAL_FAILURE(StopOnEndlessLoop());
  const std::string running = "ターゲット実行中";
  auto statusText = [] { return gFrame->StatusBar()->StatusText().trimmed().toStdString(); };
  auto* command = Show<TMainWindow>(kCommandKind);
  TypeLine("G");
  ASSERT_TRUE(TickUntil([&] { return Running() && statusText() == running; }));
  // F10 is refused while the target runs; the run's text comes back after the refusal's time.
  Key(command, Qt::Key_F10);
  ASSERT_TRUE(TickUntil([&] { return statusText() == "ﾀｰｹﾞｯﾄCPUは実行中です"; })) << statusText();
  ASSERT_TRUE(TickUntil([&] { return statusText() == running; })) << statusText();
  // The command window's minimise button, clicked.
  QStyleOptionTitleBar bar;
  bar.initFrom(command);
  bar.rect = QRect(0, 0, command->width(), command->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, command));
  bar.titleBarFlags = command->windowFlags();
  bar.titleBarState = command->windowState() | QStyle::State_Active;
  bar.subControls = QStyle::SC_All;
  const QRect minimise = command->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarMinButton, command);
  QTest::mouseMove(command, minimise.center());  // the title bar learns which button is under the pointer
  QTest::mouseClick(command, Qt::LeftButton, {}, minimise.center());
  ASSERT_TRUE(command->isMinimized());
  const uint32_t clicked = gTickCount;
  while (gTickCount - clicked < 60) {  // longer than a status message stays
    Tick();
    ASSERT_EQ(statusText(), running) << gTickCount - clicked << " ticks after the click";
    ASSERT_TRUE(Running());
  }
  // Esc, which a minimised command window passes on, stops it.
  Key(command, Qt::Key_Escape);
  ASSERT_TRUE(TickUntil([] { return !Running() && gInterpreterStatus == kStatusIdle; }));
  EXPECT_TRUE(TickUntil([&] { return statusText() != running; }));
}

TEST_F(RunningTarget, AfterReloadOrLoadTheBackTraceViewShowsWhatKShowsForTheNewProgram) {
  auto* trace = Show<TBtraceWindow>(kBtraceKind);
  gBtraceViewFlags = kBtraceShowSource | kBtraceShowAddress;  // the rows as K prints them
  // Reload is offered while a program is loaded, as each load leaves it, without a menu being
  // opened first.
  ASSERT_NE(Button(407), nullptr);
  // A file that cannot be opened changes nothing: the program loaded stays, and can be reloaded.
  user_.program = "missing.elf";
  QTest::mouseClick(Button(406), Qt::LeftButton);
  Ticks(3);
  EXPECT_TRUE(Button(407)->isEnabled());
  EXPECT_STREQ(gProgramFileName, "dbg.elf");
  ASSERT_EQ(user_.boxes.size(), 1u);
  user_.boxes.clear();
  user_.program = "dbg.elf";
  ASSERT_TRUE(Run("L dbg.elf")) << Shown();
  Ticks(3);
  EXPECT_TRUE(Button(407)->isEnabled());
  const struct {
    const char* how;
    uint16_t button;
  } loads[] = {{"the bar's Reload", 407}, {"the bar's Load", 406}};
  for (const auto& load : loads) {
    // Stopped in main, whose caller's return address stays in lp: the new program at its entry
    // has no caller.
    for (std::string line : {"_PC=100000", "BP _main", "G", "BC *"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
    ASSERT_EQ(Row(trace, 0).substr(20), " 00100110 _main()") << load.how;
    QTest::mouseClick(Button(load.button), Qt::LeftButton);
    Ticks(3);
    ASSERT_TRUE(Run("K"));
    const std::vector<std::string> frames = Output("K");
    ASSERT_EQ(frames.size(), 1u) << load.how << "\n" << Shown();
    EXPECT_NE(frames[0].find(": 00100000 _start("), std::string::npos) << load.how << ": " << frames[0];
    ASSERT_EQ(trace->Lines(), 1u) << load.how << ": " << Row(trace, 1);
    EXPECT_EQ(Row(trace, 0).substr(0, 40), frames[0].substr(0, 40)) << load.how;
    EXPECT_EQ(Row(trace, 1), "") << load.how;
  }
  EXPECT_TRUE(user_.boxes.empty()) << user_.boxes.front();
}

}  // namespace

