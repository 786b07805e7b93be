// The register, stack, back-trace, break and memory views offscreen in the whole program, on a
// GCC program stopped at a breakpoint: what they show against what the console commands print,
// and the changes they make through real key and mouse events.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <sstream>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/run_state.h"
#include "engine/text_routines.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/history_window.h"
#include "frontend/inspect_window.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/project_file.h"
#include "frontend/status_bar.h"
#include "frontend/memory_window.h"
#include "frontend/target_views.h"
#include "frontend/watch_views.h"
#include "debuginfo/lines/watch_table.h"
#include "debuginfo/lines/watch_lines.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "platform/probe/qmx_test_control.h"
#include "target/run/breakpoints.h"
#include "target/probe/probe_calls.h"
#include "target/memory/memory_access.h"
#include "target/memory/register_commands.h"
#include "target/probe/registers.h"
#include "target/trace/trace_frames.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/gui_test_support.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

// Dialogs, popups and beeps answered the way a user would.
class User : public gui_test::PopupUser {
 public:
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    return host::kAnswerOk;
  }
  // Types the value into the dialog's first field and presses OK; or, with an act, shows the
  // dialog and lets it act there (a dialog still open after it is cancelled).
  int RunDialog(QDialog& dialog) override {
    if (!act) return gui_test::TypeIntoDialog(dialog, typed, &shown);
    dialog.show();
    QApplication::processEvents();
    std::function<void(QDialog&)> now;
    now.swap(act);
    now(dialog);
    if (dialog.isVisible()) dialog.done(0);
    return dialog.result();
  }
  void Beep() override { ++beeps; }
  std::vector<std::string> boxes;
  std::function<void(QDialog&)> act;
  std::string typed, shown;
  int beeps = 0;
};

class ListViewsTest : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void SetUp() override {
    gui_test::UseTestScreen();
    WriteDemoFiles(gui_test::ViewsBesideCode(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ")));
    ASSERT_NO_FATAL_FAILURE(StartProgram(&user_));
    for (std::string line : {"L dbg.elf", "BP walk", "G", "G"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
  }
  void TearDown() override {
    gWindowHooks.runFindDialog = nullptr;
    EndProgram();
  }

  static std::string Row(TSubWindow* view, int row) { return host::Cp932ToUtf8(view->CopyRowText(row)); }
  // Opens the view's context menu by Alt+F10 and chooses the item (0: only look).
  void Menu(TSubWindow* view, uint16_t choice) {
    user_.choice = choice;
    gTickCount += 20;
    Key(view, Qt::Key_F10, Qt::AltModifier);
  }

  User user_;
};

TEST_F(ListViewsTest, AfterAStopTheViewsShowWhatTheConsoleCommandsPrint) {
  auto* regs = dynamic_cast<TRegWindow*>(gWindowTable[kRegisterKind]);
  auto* stack = dynamic_cast<TStackWindow*>(gWindowTable[kStackKind]);
  auto* trace = dynamic_cast<TBtraceWindow*>(gWindowTable[kBtraceKind]);
  auto* breaks = dynamic_cast<TBreakWindow*>(gWindowTable[kBreakKind]);
  auto* memory = dynamic_cast<TMemoryWindow*>(gWindowTable[kMemoryKind]);
  ASSERT_TRUE(regs && stack && trace && breaks && memory);

  // Registers: the view's value of each register is R's.
  ASSERT_TRUE(Run("R"));
  std::vector<std::string> r = Output("R");
  std::vector<std::string> printed;
  for (const std::string& row : r) {
    if (row.rfind("R", 0) != 0 || row.find(':') == std::string::npos) continue;
    std::istringstream words(row.substr(row.find(':') + 1));
    for (std::string w; words >> w;) printed.push_back(w);
  }
  ASSERT_EQ(printed.size(), 32u) << Shown();
  ASSERT_EQ(regs->Lines(), 33u);
  for (uint32_t n = 0; n < 32; ++n) {
    std::istringstream words(Line(regs, n));
    std::string label, value;
    words >> label >> value;
    EXPECT_EQ(value, printed[n]) << Line(regs, n);
  }
  EXPECT_EQ(Line(regs, 32).substr(Line(regs, 32).find_first_not_of(' '), 2), "PC");
  EXPECT_NE(Line(regs, 32).find("00100094"), std::string::npos) << Line(regs, 32);

  // The stack: 128 words from SP.
  EXPECT_EQ(stack->Lines(), kStackViewLines);
  char sp[16];
  std::snprintf(sp, sizeof sp, "%08x", gTargetRegs[3]);
  EXPECT_EQ(Line(stack, 0).rfind(" SP     : ", 0), 0u) << Line(stack, 0);

  // The back-trace: K's frames, innermost first; by default without source column and address.
  ASSERT_TRUE(Run("K"));
  std::vector<std::string> frames = Output("K");
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_EQ(trace->Lines(), 3u);
  EXPECT_EQ(Line(trace, 0), " _walk(depth=3)");
  EXPECT_EQ(Line(trace, 1), " _walk+3C(depth=4)");
  gBtraceViewFlags = kBtraceShowSource | kBtraceShowAddress;
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Line(trace, n), frames[2 - n]);
  gBtraceViewFlags = kBtraceShowAddress;
  EXPECT_EQ(Line(trace, 2), " 001001D8 _main+C8()");
  gBtraceViewFlags = 0;

  // The breakpoints: the header, then BP's list, then the hardware lines.
  ASSERT_TRUE(Run("BP"));
  std::vector<std::string> listed = Output("BP");
  ASSERT_EQ(breaks->Lines(), 2u + 4u);
  EXPECT_EQ(Row(breaks, 0).rfind(" NO E/D Address", 0), 0u);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_NE(listed[1].find(" 1  E  DBGMAIN.C:33 "), std::string::npos) << listed[1];
  EXPECT_EQ(Row(breaks, 1).rfind("  1  E  00100094 walk ", 0), 0u) << Row(breaks, 1);
  EXPECT_EQ(Row(breaks, 1)[5], 'E');

  // Memory: the first region, bytes in hex, 16 a line, as D prints them.
  EXPECT_EQ(memory->Dump().start, 0u);
  ASSERT_TRUE(memory->SetAddress(0x100000, 0));
  ASSERT_TRUE(Run("DB 100000"));
  std::string dumped = Output("DB 100000").at(0);
  EXPECT_EQ(Line(memory, memory->CursorLine()), dumped.substr(0, 8) + "   " + dumped.substr(10));

  // The artifact: the main window with the views after the stop.
  QApplication::processEvents();
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(app_->Frame()->grab().save(ORV_ARTIFACTS "/list_views_at_stop.png"));
}

TEST_F(ListViewsTest, F6InTheRegisterViewShowsTheSymbolOfEachValueAndHidesItAgain) {
  for (std::string line : {"_R6=100110", "_R7=100168", "_R8=3"}) ASSERT_TRUE(Run(line)) << Shown();
  auto* regs = Show<TRegWindow>(kRegisterKind);
  struct Case {
    uint32_t line;
    const char* value;
    const char* symbol;  // after the value and its two blanks while the symbols are shown
  };
  const Case cases[] = {{6, "00100110", "   _main"}, {7, "00100168", "   _main+58"}, {8, "00000003", ""}};
  auto shown = [&](const Case& c) {
    std::string line = Line(regs, c.line);
    line.erase(line.find_last_not_of(' ') + 1);
    size_t at = line.find(c.value);
    return at == std::string::npos ? "no value: " + line : line.substr(at + std::strlen(c.value));
  };
  for (bool on : {true, false}) {
    Key(regs, Qt::Key_F6);
    EXPECT_EQ((gRegViewFlags & kRegViewSymbol) != 0, on);
    for (const Case& c : cases) EXPECT_EQ(shown(c), on ? c.symbol : "") << c.line;
  }
}

TEST_F(ListViewsTest, AValueTypedInTheRegisterViewReachesTheTarget) {
  auto* regs = Show<TRegWindow>(kRegisterKind);
  for (int i = 0; i < 6; ++i) Key(regs, Qt::Key_Down);
  ASSERT_EQ(regs->CursorLine(), 6u);
  user_.typed = "1234ABCD";
  Key(regs, Qt::Key_Return);
  EXPECT_EQ(user_.shown, "00000003");  // r6 holds walk's depth
  EXPECT_NE(Row(regs, 6).find("1234ABCD"), std::string::npos) << Row(regs, 6);
  ASSERT_TRUE(Run("R"));
  EXPECT_NE(Output("R").at(2).find("00000000 1234ABCD"), std::string::npos) << Output("R").at(2);
  // Increment from the menu, zero with F3; R0 cannot change: a beep.
  regs = Show<TRegWindow>(kRegisterKind);
  Menu(regs, 456);
  EXPECT_EQ(gTargetRegs[6], 0x1234ABCEu);
  Key(regs, Qt::Key_F3);
  EXPECT_EQ(gTargetRegs[6], 0u);
  EXPECT_NE(Row(regs, 6).find(" 00000000"), std::string::npos) << Row(regs, 6);
  Key(regs, Qt::Key_Home);
  ASSERT_EQ(gCurrentKind, gActiveMainWindow->Kind());  // Home: back to the code window
  regs = Show<TRegWindow>(kRegisterKind);
  Key(regs, Qt::Key_PageUp);
  QTest::mouseClick(regs->focusProxy(), Qt::LeftButton, {}, QPoint(5, 2));
  ASSERT_EQ(regs->CursorLine(), 0u);
  const int beeps = user_.beeps;
  Key(regs, Qt::Key_F3);
  EXPECT_EQ(user_.beeps, beeps + 1);
  // The decimal display flag: a check mark, the value in decimal after it.
  Menu(regs, 458);
  EXPECT_TRUE(gRegViewFlags & kRegViewDecimal);
  EXPECT_NE(Line(regs, 3).find("(    2097100)"), std::string::npos) << Line(regs, 3);
  Menu(regs, 0);
  EXPECT_TRUE(user_.items[458].checked);
  EXPECT_TRUE(user_.items[454].enabled);
  // The flag words are kept in the project file's %SYS section.
  Menu(dynamic_cast<TSubWindow*>(Show<TStackWindow>(kStackKind)), 471);
  ASSERT_TRUE(SaveProjectSection(kSectionSys));
  EXPECT_NE(ReadTestFile("QOVNB85EX.XPJ").find("OptWin Status=[1,0,2,0,"), std::string::npos);
}

TEST_F(ListViewsTest, EnterOnTheCallersFrameShowsItsLineInTheCodeView) {
  auto* trace = Show<TBtraceWindow>(kBtraceKind);
  ASSERT_EQ(trace->Lines(), 3u);
  Key(trace, Qt::Key_Down);
  Key(trace, Qt::Key_Return);
  // The code window comes up and, once the engine took the event, shows walk's call of itself.
  ASSERT_TRUE(TickUntil([] { return gCurrentKind == kCodeKind; }));
  TCODEWindow* code = dynamic_cast<TCODEWindow*>(gWindowTable[kCodeKind]);
  ASSERT_TRUE(TickUntil([&] {
    for (int r = 0; r < code->Rows(); ++r)
      if (code->CopyRowText(r).rfind("0036|", 0) == 0) return true;
    return false;
  }));
  // Ten ticks later the Back-trace view is on top again.
  ASSERT_TRUE(TickUntil([] { return gCurrentKind == kBtraceKind; }));
}

// Words past the end of the memory map are question marks in the Stack and Back-trace views and
// in K, not the all-ones a failed read gives; a word that holds all ones still shows them.
TEST_F(ListViewsTest, StackWordsPastTheMemoryMapShowAsQuestionMarks) {
  const uint8_t words[] = {0x10, 0x01, 0x10, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};  // _main, all ones
  ASSERT_TRUE(qmx_test::LoadBytes(0x1FFFF8, words, sizeof words));
  // _start (no argument types: its words are printed) with SP two words below the RAM's end.
  for (std::string line : {"_PC=100000", "_sp=1FFFF8"}) ASSERT_TRUE(Run(line)) << Shown();

  auto* stack = Show<TStackWindow>(kStackKind);
  Key(stack, Qt::Key_F6);
  Key(stack, Qt::Key_F7);
  auto row = [&](int r) {
    std::string text = Row(stack, r);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  ASSERT_TRUE(TickUntil([&] { return row(0).find("001FFFF8") != std::string::npos; })) << row(0);
  EXPECT_EQ(row(0), " SP    [001FFFF8] : 00100110 _main");
  EXPECT_EQ(row(1), " SP+  4[001FFFFC] : FFFFFFFF");
  EXPECT_EQ(row(2), " SP+  8[00200000] : ????????");
  EXPECT_EQ(row(3), " SP+  C[00200004] : ????????");

  const std::string call = "_start(00100110,FFFFFFFF,????????,????????,";
  auto* trace = Show<TBtraceWindow>(kBtraceKind);
  ASSERT_TRUE(TickUntil([&] { return trace->Lines() == 1u; }));
  EXPECT_EQ(Line(trace, 0).rfind(" " + call, 0), 0u) << Line(trace, 0);
  ASSERT_TRUE(Run("K"));
  ASSERT_EQ(Output("K").size(), 1u) << Shown();
  EXPECT_NE(Output("K")[0].find(" 00100000 " + call), std::string::npos) << Output("K")[0];
}

// A local line "  name = value" against what ? prints for name.
std::string LocalFromQuestionMark(const std::vector<std::string>& printed, const std::string& name) {
  if (printed.empty()) return "(nothing printed)";
  const std::string& line = printed[0];
  return "  " + name + " = " + line.substr(line.find(") ") + 2);
}

TEST_F(ListViewsTest, TheLocalViewShowsWhatQuestionMarkPrintsExpandsAndFollowsTheFunction) {
  auto* locals = Show<TLocalWindow>(kLocalKind);
  ASSERT_GE(locals->Lines(), 2u);
  for (uint32_t n = 0; n < locals->Lines(); ++n) {
    const std::string line = Line(locals, n);
    const std::string name = line.substr(2, line.find(" = ") - 2);
    ASSERT_TRUE(Run("? " + name));
    EXPECT_EQ(line, LocalFromQuestionMark(Output("? " + name), name));
  }
  EXPECT_EQ(Line(locals, 0).rfind("  depth = 3 (0x3)", 0), 0u) << Line(locals, 0);
  // F9: where each variable lives.
  locals = Show<TLocalWindow>(kLocalKind);
  Key(locals, Qt::Key_F9);
  EXPECT_EQ(Line(locals, 0).rfind("  [", 0), 0u) << Line(locals, 0);
  EXPECT_NE(Line(locals, 0).find("] depth = 3"), std::string::npos) << Line(locals, 0);
  Key(locals, Qt::Key_F9);
  EXPECT_EQ(Line(locals, 0).rfind("  depth = ", 0), 0u) << Line(locals, 0);

  // In area: the pointer to a structure expands to its target, and that to its members.
  for (std::string line : {"BC *", "L dbg.elf", "BP area", "G"}) ASSERT_TRUE(Run(line)) << line;
  locals = Show<TLocalWindow>(kLocalKind);
  ASSERT_GE(locals->Lines(), 4u);
  EXPECT_EQ(Line(locals, 0), " +s = *00100360");
  Key(locals, Qt::Key_Return);
  EXPECT_EQ(Line(locals, 0), " -s = *00100360");
  EXPECT_EQ(Line(locals, 1).rfind("   +[0] = @00100360 {colour=RED,", 0), 0u) << Line(locals, 1);
  Key(locals, Qt::Key_Down);
  Key(locals, Qt::Key_Return);
  EXPECT_EQ(Line(locals, 2), "      colour = RED  (0)");
  EXPECT_EQ(Line(locals, 3).rfind("     +corner = @00100364", 0), 0u) << Line(locals, 3);
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(app_->Frame()->grab().save(ORV_ARTIFACTS "/watch_local_views.png"));

  // The view follows the stop into scale, and back in area the expansion comes back.
  for (std::string line : {"BP scale", "G"}) ASSERT_TRUE(Run(line)) << line;
  locals = Show<TLocalWindow>(kLocalKind);
  EXPECT_EQ(Line(locals, 0).rfind("  v = ", 0), 0u) << Line(locals, 0);
  EXPECT_EQ(Line(locals, 1).rfind("  by = 4 (0x4)", 0), 0u) << Line(locals, 1);
  ASSERT_TRUE(Run("G"));
  locals = Show<TLocalWindow>(kLocalKind);
  EXPECT_EQ(Line(locals, 0), " -s = *00100390");
  EXPECT_EQ(Line(locals, 1).rfind("   -[0] = @00100390 {colour=BLUE,", 0), 0u) << Line(locals, 1);
}

TEST_F(ListViewsTest, AWatchAddedAtTheConsoleComesUpInTheWatchViewWithItsMembers) {
  ASSERT_TRUE(Run("W ?shapes[1]"));
  ASSERT_TRUE(TickUntil([] { return gCurrentKind == kWatchKind; }));
  auto* watch = Show<TWatchWindow>(kWatchKind);
  ASSERT_EQ(watch->Lines(), 1u);
  EXPECT_EQ(watch->CursorLine(), 0u);
  EXPECT_EQ(Line(watch, 0).rfind(" 1|+(struct shape )shapes[1] = @00100378 {colour=GREEN,", 0), 0u) << Line(watch, 0);
  // Double-click expands it.
  QTest::mouseDClick(watch->focusProxy(), Qt::LeftButton, {}, QPoint(watch->CharWidth() * 4, watch->LineHeight() / 2));
  ASSERT_EQ(watch->Lines(), 7u);
  EXPECT_EQ(Line(watch, 4), "      layer = 15 (0xF)");
  // Del on a member line beeps; Ctrl+W watches the member.
  for (int i = 0; i < 4; ++i) Key(watch, Qt::Key_Down);
  const int beeps = user_.beeps;
  Key(watch, Qt::Key_Delete);
  EXPECT_EQ(user_.beeps, beeps + 1);
  Key(watch, Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(TickUntil([] { return gWatchCount == 2; }));
  watch = Show<TWatchWindow>(kWatchKind);
  ASSERT_TRUE(TickUntil([&] { return watch->Lines() == 8u; }));
  EXPECT_EQ(Line(watch, 7), " 2| (uint )shapes[1].layer = 15 (0xF)");
  // Del on a watch's line deletes it; F3 deletes the rest.
  while (watch->CursorLine() < 7) Key(watch, Qt::Key_Down);
  Key(watch, Qt::Key_Delete);
  EXPECT_EQ(gWatchCount, 1);
  EXPECT_EQ(watch->Lines(), 7u);
  Key(watch, Qt::Key_F3);
  EXPECT_EQ(gWatchCount, 0);
  EXPECT_EQ(watch->Lines(), 0u);
  Key(watch, Qt::Key_F3);
  EXPECT_EQ(user_.beeps, beeps + 2);
}

// A watch added with Ins in the Watch view leaves that view current: the next Ins and name go to
// it, not to the console as a command line.
TEST_F(ListViewsTest, AWatchAddedInTheWatchViewLeavesItCurrent) {
  auto* watch = dynamic_cast<TWatchWindow*>(gWindowTable[kWatchKind]);
  ASSERT_NE(watch, nullptr);
  gTickCount += 20;
  QTest::mouseClick(watch->focusProxy(), Qt::LeftButton, {}, QPoint(watch->CharWidth(), watch->LineHeight() / 2));
  ASSERT_EQ(gCurrentKind, kWatchKind);
  for (const char* name : {"shapes[1]", "shapes[0].layer"}) {
    user_.act = [name](QDialog&) {
      QWidget* field = QApplication::focusWidget();
      ASSERT_NE(field, nullptr);
      QTest::keyClicks(field, name);
      QTest::keyClick(field, Qt::Key_Return);
    };
    Key(gWindowTable[gCurrentKind], Qt::Key_Insert);
    for (int i = 0; i < 15; ++i) Tick();  // past a hand-back's delay
    EXPECT_EQ(gCurrentKind, kWatchKind) << name;
  }
  EXPECT_EQ(gWatchCount, 2);
}

TEST_F(ListViewsTest, InspectInTheWatchViewTakesTheWholeOfALongExpression) {
  std::string sum = "counter";
  while (sum.size() < 240) sum += " + counter";
  // Longer than a console row: added as the Watch view's dialog adds it.
  ASSERT_TRUE(Run("W ?counter"));
  ASSERT_TRUE(TickUntil([] { return gCurrentKind == kWatchKind; }));
  CopyString(gStartupOptions, kStartupOptionsSize, sum.c_str());
  PostInterpreterAction(GEV_ADD_WATCH);
  gActiveMainWindow->PumpInterpreter();
  ASSERT_EQ(gWatchCount, 2);
  auto* watch = Show<TWatchWindow>(kWatchKind);
  ASSERT_TRUE(TickUntil([&] { return watch->Lines() == 2u; }));
  Key(watch, Qt::Key_Down);
  Key(watch, Qt::Key_I, Qt::ControlModifier);
  ASSERT_TRUE(TickUntil([] { return !gInspectChain.empty(); }));
  auto* view = dynamic_cast<TInsWindow*>(gInspectChain.back());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Expression(), sum);
}

TEST(BackTraceView, ALineShorterThanTheColumnsReadIsReadAsBlanks) {
  const struct {
    const char* frame;
    uint16_t flags;
    const char* shown;
  } cases[] = {
      {" DBGMAIN.C   :  52 : 001001D8 _main+C8()", 0, " _main+C8()"},
      {" DBGMAIN.C   :  52 : 001001D8 _main+C8()", kBtraceShowAddress, " 001001D8 _main+C8()"},
      {" DBGMAIN.C   :  52 : 001001D8 _main+C8()", kBtraceShowSource, " DBGMAIN.C   :  52 : _main+C8()"},
      {" ab", 0, " "},
      {" ab", kBtraceShowSource | kBtraceShowAddress, " ab                  "},
      {"", kBtraceShowSource, "                     "},
      {"                     0010", 0, " "},
  };
  for (const auto& c : cases) EXPECT_EQ(BackTraceViewText(c.frame, c.flags), c.shown) << c.frame << " " << c.flags;
}

// Real keys in the register dialog: the value it offers is selected, so the keys replace it; a
// value it cannot read keeps it open with the reason in the status bar.
TEST_F(ListViewsTest, KeysTypedInTheRegisterDialogReplaceTheValueAndARefusalSaysWhy) {
  auto* regs = Show<TRegWindow>(kRegisterKind);
  Key(regs, Qt::Key_Down);
  ASSERT_EQ(regs->CursorLine(), 1u);
  auto type = [](const char* keys) {
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, keys);
    QTest::keyClick(field, Qt::Key_Return);
  };
  auto enter = [&](const char* keys) {
    user_.act = [&, keys](QDialog&) { type(keys); };
    Key(Show<TRegWindow>(kRegisterKind), Qt::Key_Return);
  };
  enter("1234");
  ASSERT_EQ(gTargetRegs[1], 0x1234u);
  bool stayedOpen = false;
  std::string status;
  user_.act = [&](QDialog& d) {
    type("zork");
    stayedOpen = d.isVisible();
    Tick();
    status = gStatusBar->StatusText().toStdString();
    type("7");  // the refused text is selected again: the correction replaces it
  };
  Key(Show<TRegWindow>(kRegisterKind), Qt::Key_Return);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(status, "データ指定が誤りです");
  EXPECT_EQ(gTargetRegs[1], 7u);
  enter("5");
  EXPECT_EQ(gTargetRegs[1], 5u);
  EXPECT_NE(Row(regs, 1).find(" 00000005"), std::string::npos) << Row(regs, 1);
}

TEST_F(ListViewsTest, AToggleInTheBreakViewDisablesThePointAndDeleteRemovesIt) {
  auto* breaks = Show<TBreakWindow>(kBreakKind);
  ASSERT_EQ(breaks->CursorLine(), 1u);
  Menu(breaks, 0);
  EXPECT_EQ(user_.items[462].text, "禁止(&D)\tF9,Enter");
  Key(breaks, Qt::Key_Return);
  ASSERT_TRUE(TickUntil([] { return gBreakPointCount == 1 && gBreakPoints[0].state == 0; }));
  ASSERT_TRUE(TickUntil([&] { return Row(breaks, 1)[5] == 'D'; }));
  ASSERT_TRUE(Run("BP"));
  EXPECT_NE(Output("BP").at(1).find(" 1  D "), std::string::npos) << Shown();
  breaks = Show<TBreakWindow>(kBreakKind);
  Menu(breaks, 0);
  EXPECT_EQ(user_.items[462].text, "許可(&E)\tF9,Enter");
  // Enter on the header's row does nothing; Del removes the point under the cursor.
  Key(breaks, Qt::Key_Up);
  EXPECT_EQ(breaks->CursorRow(), 1);
  Key(breaks, Qt::Key_Delete);
  ASSERT_TRUE(TickUntil([] { return gBreakPointCount == 0; }));
  // The header and the hardware lines are left.
  ASSERT_TRUE(TickUntil([&] { return breaks->Lines() == 1 + 4; }));
  EXPECT_EQ(Row(breaks, 1).rfind("ABP Kind", 0), 0u);
  // A breakpoint set at the console shows as the last software point, under the cursor.
  ASSERT_TRUE(Run("BP area"));
  ASSERT_TRUE(Run("BP scale"));
  EXPECT_EQ(breaks->Lines(), 3u + 4u);
  EXPECT_EQ(breaks->CursorLine(), 2u);
  // F4 saves the table, F3 deletes all, F6 loads the saved table again.
  breaks = Show<TBreakWindow>(kBreakKind);
  Key(breaks, Qt::Key_F4);
  EXPECT_FALSE(gSavedBreakText.empty());
  Key(breaks, Qt::Key_F3);
  ASSERT_TRUE(TickUntil([&] { return gBreakPointCount == 0 && breaks->Lines() == 1 + 4; }));
  Key(breaks, Qt::Key_F6);
  ASSERT_TRUE(TickUntil([&] { return gBreakPointCount == 2 && breaks->CursorLine() == 2; }));
  EXPECT_NE(Row(breaks, breaks->CursorRow()).find("scale"), std::string::npos) << Row(breaks, breaks->CursorRow());
}

// The hardware rows: F7 opens the access break dialog, whose OK reaches the probe and the view;
// delete is offered on a point that is set and clears it in the probe.
TEST_F(ListViewsTest, TheBreakViewsHardwareRowsOpenAndClearTheAccessBreaks) {
  ASSERT_TRUE(Run("BH ABP1 counter DW"));
  auto* breaks = Show<TBreakWindow>(kBreakKind);
  ASSERT_EQ(breaks->Lines(), 1u + 1u + 4u);
  user_.typed = "100000";
  Key(breaks, Qt::Key_F7);
  EXPECT_EQ(user_.shown, "001003EC") << "the dialog shows the point's address";
  uint8_t block[QMX_ACCESS_BREAK_SIZE] = {};
  ASSERT_EQ(EmuGetDataEx(QMX_KIND_ACCESS_BREAK, block, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u32(block + QMX_ABP_ENTRY_1, QMX_ABP_ADDRESS), 0x100000u);
  EXPECT_EQ(qmx::get_u16(block + QMX_ABP_ENTRY_1, QMX_ABP_KIND), QMX_ABP_WRITE);
  EXPECT_EQ(Line(breaks, 3).substr(0, 17), " 1   DW 00100000 ");

  // Lines: 1 the software point, 2 the access break heading, 3 and 4 the points, 5 the event.
  while (breaks->CursorLine() < 2) Key(breaks, Qt::Key_Down);
  const struct {
    uint32_t line;
    bool deletable;
  } rows[] = {{2, false}, {3, true}, {4, false}, {5, false}};
  for (const auto& r : rows) {
    while (breaks->CursorLine() < r.line) Key(breaks, Qt::Key_Down);
    Menu(breaks, 0);
    EXPECT_EQ(user_.items[463].enabled, r.deletable) << r.line;
    EXPECT_FALSE(user_.items[462].enabled) << r.line;
    EXPECT_TRUE(user_.items[465].enabled);
  }
  while (breaks->CursorLine() > 3) Key(breaks, Qt::Key_Up);
  Key(breaks, Qt::Key_Delete);
  ASSERT_TRUE(TickUntil([&] { return Line(breaks, 3).substr(0, 8) == " 1   -- "; }));
  ASSERT_EQ(EmuGetDataEx(QMX_KIND_ACCESS_BREAK, block, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u16(block + QMX_ABP_ENTRY_1, QMX_ABP_KIND), QMX_ABP_OFF);
}

TEST_F(ListViewsTest, TheMemoryViewsTypeLettersAndEnteredValuesChangeWhatItShows) {
  auto* memory = Show<TMemoryWindow>(kMemoryKind);
  ASSERT_TRUE(memory->SetAddress(0x180000, 0));
  EXPECT_EQ(memory->CursorLine(), 0x8000u);  // line 0 is the region's first
  EXPECT_EQ(Row(memory, 0).substr(0, 11), "00180000   ");
  // W: halfwords, 8 a line; the top line keeps its address.
  QTest::keyClicks(memory->focusProxy(), "w");
  EXPECT_EQ(memory->Dump().unitSize, 2u);
  EXPECT_EQ(memory->Dump().units, 8u);
  EXPECT_EQ(Row(memory, 0).substr(0, 16), "00180000   0000 ");
  // A value entered at the cursor unit is written and the cursor moves on to the next, as the
  // data-entry dialog does it: the address text through the engine's operation 4 first.
  Key(memory, Qt::Key_Right);
  std::string address, data;
  memory->CursorAddress(&address, &data);
  EXPECT_EQ(address, "00180002");
  EXPECT_EQ(data, "0000");
  ASSERT_EQ(ExecuteGuiCommand(address.c_str(), GOP_ADDRESS_COUNT), 0);
  ASSERT_EQ(memory->WriteData(static_cast<uint32_t>(gRequestArg1), "BEEF", &address, &data), 0);
  EXPECT_EQ(address, "00180004");
  EXPECT_EQ(memory->SubColumn(), 2);
  EXPECT_EQ(ReadTargetWord(0x180002), 0xBEEF);
  EXPECT_NE(Row(memory, 0).find("0000 BEEF"), std::string::npos) << Row(memory, 0);
  ASSERT_TRUE(Run("DW 180000"));
  EXPECT_NE(Output("DW 180000").at(0).find("0000 BEEF"), std::string::npos) << Output("DW 180000").at(0);
  memory = Show<TMemoryWindow>(kMemoryKind);
  // A bad value leaves the entry as it was.
  EXPECT_EQ(memory->WriteData(0x180004, "XYZ", &address, &data), 1);
  // The address outside the map is refused; too many units too.
  EXPECT_FALSE(memory->SetAddress(0x80000000, 0));
  EXPECT_FALSE(memory->SetAddress(0x180000, 40));
  EXPECT_EQ(memory->Dump().start, 0x100000u);
  // C: text; the radix and data items are greyed.
  QTest::keyClicks(memory->focusProxy(), "c");
  EXPECT_EQ(memory->Dump().type, static_cast<uint32_t>(kViewAscii));
  Menu(memory, 0);
  EXPECT_TRUE(user_.items[436].checked);
  EXPECT_FALSE(user_.items[437].enabled);
  EXPECT_FALSE(user_.items[440].enabled);
  // Right on the last unit goes on at the next line; Left back again.
  QTest::keyClicks(memory->focusProxy(), "b");
  // The address dialog's text "address,units" through operation 4; 0 units keep the number.
  ASSERT_EQ(ExecuteGuiCommand("180000,8", GOP_ADDRESS_COUNT), 0);
  ASSERT_TRUE(memory->SetAddress(static_cast<uint32_t>(gRequestArg1), static_cast<uint32_t>(gRequestArg2)));
  EXPECT_EQ(memory->Dump().units, 8u);
  EXPECT_EQ(memory->CopyRowText(0).size(), 11u + 8 * 3 + 1 + 1 + 8);  // address, units, text column
  ASSERT_TRUE(memory->SetAddress(0x180000, 16));
  // An address near the end of its region stays on screen, lower down.
  ASSERT_TRUE(memory->SetAddress(0x1FFFF0, 0));
  EXPECT_EQ(memory->TopLine(), memory->Lines() - static_cast<uint32_t>(memory->Rows()));
  EXPECT_EQ(Row(memory, memory->CursorRow()).substr(0, 11), "001FFFF0   ");
  ASSERT_TRUE(memory->SetAddress(0x180000, 0));
  // The narrow view scrolls sideways by a third of the units it shows; the address stays.
  const uint32_t top = memory->CursorLine();
  ASSERT_LT(memory->VisibleUnits(), 16);
  for (int i = 0; i < 16; ++i) Key(memory, Qt::Key_Right);
  EXPECT_EQ(memory->CursorLine(), top + 1);
  EXPECT_EQ(memory->SubColumn(), 0);
  EXPECT_EQ(memory->FirstShownUnit(), 0);
  Key(memory, Qt::Key_Left);
  EXPECT_EQ(memory->CursorLine(), top);
  EXPECT_EQ(memory->SubColumn(), 15);
  EXPECT_GT(memory->FirstShownUnit(), 0);
  EXPECT_EQ(Row(memory, 0).substr(0, 11), "00180000   ");
  // A click on a unit puts the cursor there.
  const int x = (11 + 1 * 3) * memory->CharWidth() + 2;
  QTest::mouseClick(memory->focusProxy(), Qt::LeftButton, {}, QPoint(x, memory->LineHeight() + 2));
  EXPECT_EQ(memory->CursorLine(), top + 1);
  EXPECT_EQ(memory->SubColumn(), memory->FirstShownUnit() + 1);
}

TEST_F(ListViewsTest, OverTheWhole4GiBTheThumbAndTheTopLineAgreeAtBothEndsAndInTheMiddle) {
  // Without a memory map every address may be shown: 0x10000000 lines of 16 bytes.
  MemoryMapEntry map[kMemoryMapEntries];
  std::copy(std::begin(gMemoryMap), std::end(gMemoryMap), map);
  std::fill(std::begin(gMemoryMap), std::end(gMemoryMap), MemoryMapEntry{0, 0});
  auto* memory = Show<TMemoryWindow>(kMemoryKind);
  ASSERT_TRUE(memory->SetAddress(0x80000000, 0));
  ASSERT_EQ(memory->Lines(), 0x10000000u);
  const uint32_t room = memory->Lines() - static_cast<uint32_t>(memory->Rows());
  EXPECT_EQ(memory->TopLine(), 0x8000000u);
  EXPECT_EQ(memory->ScrollPos(true), static_cast<int>(uint64_t{0x8000000} * 1000 / room));
  memory->EvScroll(true, QAbstractSlider::SliderToMaximum, 0);
  EXPECT_EQ(memory->TopLine(), room);
  EXPECT_EQ(memory->ScrollPos(true), 1000);
  EXPECT_EQ(Row(memory, memory->Rows() - 1).substr(0, 8), "FFFFFFF0");
  memory->EvScroll(true, gui::kScrollThumbReleased, 500);
  EXPECT_EQ(memory->TopLine(), room / 2);
  EXPECT_EQ(memory->ScrollPos(true), static_cast<int>(uint64_t{room / 2} * 1000 / room));  // 500, rounded down
  char middle[16];
  std::snprintf(middle, sizeof middle, "%08X", (room / 2) * 16);
  EXPECT_EQ(Row(memory, 0).substr(0, 8), middle);
  memory->EvScroll(true, QAbstractSlider::SliderToMinimum, 0);
  EXPECT_EQ(memory->TopLine(), 0u);
  EXPECT_EQ(memory->ScrollPos(true), 0);
  EXPECT_EQ(Row(memory, 0).substr(0, 8), "00000000");
  std::copy(std::begin(map), std::end(map), gMemoryMap);
}

TEST_F(ListViewsTest, ARefreshWhileTheTargetRunsNeverStopsItAndAWriteLetsItRunOn) {
  ASSERT_TRUE(Run("EW 180000,0585"));  // br .
  ASSERT_TRUE(Run("_PC=180000"));
  if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
  QTest::keyClicks(command_->focusProxy(), "G");
  QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
  ASSERT_TRUE(TickUntil([] { return gRunState == kRunRunning; }));
  auto* memory = dynamic_cast<TMemoryWindow*>(gWindowTable[kMemoryKind]);
  ASSERT_TRUE(memory->SetAddress(0x180000, 0));
  RefreshViews();
  EXPECT_EQ(gRunState, kRunRunning);
  EXPECT_EQ(Line(memory, memory->CursorLine()).substr(0, 16), "00180000   85 05") << Line(memory, memory->CursorLine());
  // A write stops the target for the moment it takes.
  std::string address, data;
  ASSERT_EQ(memory->WriteData(0x180010, "5A", &address, &data), 0);
  EXPECT_EQ(gRunState, kRunRunning);
  EXPECT_EQ(Line(memory, memory->CursorLine()).substr(0, 13), "00180010   5A") << Line(memory, memory->CursorLine());
  // The views refuse their actions while it runs.
  gRequestResult = 0;
  memory->SetUnit(kViewWord);
  EXPECT_EQ(memory->Dump().type, static_cast<uint32_t>(kViewByte));
  PostInterpreterAction(4);
  ASSERT_TRUE(TickUntil([] { return gRunState != kRunRunning; }));
}

TEST_F(ListViewsTest, AFindInAViewIsShownUnderTheCursor) {
  auto* stack = Show<TStackWindow>(kStackKind);
  static std::string wanted;
  wanted = "+ 40";
  gWindowHooks.runFindDialog = [](TOVWindow*, char* buffer) {
    std::strcpy(buffer, wanted.c_str());
    return true;
  };
  Key(stack, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(stack->CursorLine(), 16u);  // SP+0x40
  EXPECT_NE(Row(stack, stack->CursorRow()).find("SP+ 40"), std::string::npos) << Row(stack, stack->CursorRow());
  // The hit is drawn inverted inside the bar: the complements of the bar's colours.
  QImage shot = stack->focusProxy()->grab().toImage();
  const int y = (stack->CursorRow() + 1) * stack->LineHeight() - 1;

  EXPECT_EQ(qRed(shot.pixel(4 * stack->CharWidth() + 1, y)), 255);  // "+ 40" from column 3
  EXPECT_EQ(qRed(shot.pixel(1, y)), 0);                               // the bar
}

// What a refresh draws: a mark is put on every row's first pixel and the rows that lose it were
// drawn. Rows that show what they showed are left; the picture left is the one a full redraw
// draws.
TEST_F(ListViewsTest, ARefreshDrawsOnlyTheRowsThatChangedAndLeavesTheFullPicture) {
  constexpr int kChanged = -1, kEvery = -2;  // else the one row drawn
  struct Case {
    const char* what;
    int kind;
    std::function<void(TSubWindow*)> before, change;
    int drawn;
  };
  const auto step = [this](TSubWindow*) { ASSERT_TRUE(Run("T")); };
  const auto nothing = [](TSubWindow*) {};
  const Case cases[] = {
      {"registers, a step", kRegisterKind, nothing, step, kChanged},
      {"locals, a step", kLocalKind, nothing, step, kChanged},
      {"memory, a byte written at the console", kMemoryKind,
       [](TSubWindow* v) { dynamic_cast<TMemoryWindow*>(v)->SetAddress(0x100300, 0); },
       [this](TSubWindow* v) {
         const MemoryViewDump& d = dynamic_cast<TMemoryWindow*>(v)->Dump();
         char line[32];
         std::snprintf(line, sizeof line, "EB %X,A5", d.start + (v->TopLine() + 1) * d.units * d.unitSize);
         ASSERT_TRUE(Run(line));
       },
       kChanged},
      {"memory, the cursor moves down", kMemoryKind, [this](TSubWindow* v) { Show(v->Kind()); },
       [](TSubWindow* v) { Key(v, Qt::Key_Down); }, kChanged},
      {"stack, a scroll and a step", kStackKind, nothing,
       [this](TSubWindow* v) {
         v->EvScroll(true, QAbstractSlider::SliderSingleStepAdd, 0);
         ASSERT_TRUE(Run("T"));
       },
       kEvery},
      {"break, new colours", kBreakKind, nothing,
       [](TSubWindow* v) {
         v->Layout().colors[1] = 0x0000C0;
         v->UpdateView(false);
       },
       kEvery},
      {"registers, a refresh after a selection drawn within a row", kRegisterKind,
       [](TSubWindow* v) { v->DrawSelectedRow(1, 2, 6); },
       [](TSubWindow* v) { v->UpdateView(false); }, 1},
      {"back-trace, a search hit shown", kBtraceKind, nothing,
       [](TSubWindow* v) {
         v->SetMatch(static_cast<int>(v->TopLine()) + 2, 1, 4);
         v->UpdateView(false);
       },
       1},
      {"back-trace, the hit taken away", kBtraceKind,
       [](TSubWindow* v) {
         v->SetMatch(static_cast<int>(v->TopLine()) + 2, 1, 4);
         v->UpdateView(false);
       },
       [](TSubWindow* v) {
         v->ClearMatchLine();
         v->UpdateView(false);
       },
       1},
  };
  const QRgb mark = qRgb(1, 2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* view = dynamic_cast<TSubWindow*>(gWindowTable[c.kind]);
    ASSERT_NE(view, nullptr);
    c.before(view);
    QApplication::processEvents();
    const int lh = view->LineHeight();
    const int rows = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(view->Rows()), view->Lines() - view->TopLine()));
    ASSERT_GT(rows, 1);
    // A row's text and the attribute of each of its characters.
    const auto shown = [view](int row) {
      std::vector<uint8_t> attrs;
      const std::string text = view->CopyRowText(row, &attrs);
      return text + std::string(attrs.begin(), attrs.end());
    };
    std::vector<std::string> texts;
    std::vector<QRgb> kept;
    for (int row = 0; row < rows; ++row) {
      texts.push_back(shown(row));
      kept.push_back(view->Image().pixel(0, row * lh));
      view->Image().setPixel(0, row * lh, mark);
    }
    c.change(view);
    QApplication::processEvents();
    ASSERT_EQ(view->LineHeight(), lh);
    std::vector<int> drawn, expected;
    for (int row = 0; row < rows; ++row) {
      const bool changed = shown(row) != texts[static_cast<size_t>(row)];
      if (c.drawn == kEvery || (c.drawn == kChanged && changed) || c.drawn == row) expected.push_back(row);
      if (view->Image().pixel(0, row * lh) != mark) drawn.push_back(row);
      else view->Image().setPixel(0, row * lh, kept[static_cast<size_t>(row)]);
    }
    EXPECT_EQ(drawn, expected);
    if (c.drawn == kChanged) {
      EXPECT_LT(drawn.size(), static_cast<size_t>(rows));
    }
    const QImage left = view->Image().copy();
    view->EvPaint(view->Image());
    int differing = 0;
    for (int y = 0; y < left.height(); ++y)
      for (int x = 0; x < left.width(); ++x) differing += left.pixel(x, y) != view->Image().pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// The History view against TD: the same lines, from the oldest frame to the newest.
TEST_F(ListViewsTest, TheHistoryViewShowsTheLinesOfTd) {
  qmx_test::Target().SetTraceEnabled(true);
  ASSERT_TRUE(Run("G"));  // walk(1) after walk(2): a short trace
  auto* history = Show<THistoryWindow>(kHistoryKind);
  history->showNormal();
  history->resize(760, 420);
  QApplication::processEvents();
  history->UpdateView(true);
  ASSERT_GT(history->FrameCount(), 10);
  const uint32_t first = gTraceView.first, last = gTraceView.last;

  // TD's lines of frames a..b, without the header and its rule.
  auto td = [&](uint32_t a, uint32_t b) {
    const std::string range = "L " + std::to_string(a) + "," + std::to_string(b);
    for (const std::string& line : {std::string("TD"), range, std::string("Q")}) {
      if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
      QTest::keyClicks(command_->focusProxy(), QString::fromStdString(line));
      QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
      TickUntil([] { return gInterpreterStatus == kStatusIdle; });
    }
    std::vector<std::string> rows = Rows(), out;
    for (int r = RowWith("*" + range) + 3; r > 2 && r < static_cast<int>(rows.size()); ++r) {
      if (rows[static_cast<size_t>(r)].rfind("*", 0) == 0) break;
      out.push_back(rows[static_cast<size_t>(r)]);
    }
    return out;
  };
  const std::vector<std::string> oldest = td(first, first + 2), newest = td(last - 2, last);
  ASSERT_GE(oldest.size(), 3u) << Shown();
  ASSERT_GE(newest.size(), 3u) << Shown();

  EXPECT_EQ(Row(history, 0), "  Cycle  Address:ID Stat  EXT   Data/Code  Instruction");
  history->EvScroll(true, QAbstractSlider::SliderToMinimum, 0);
  for (size_t r = 0; r < oldest.size(); ++r) EXPECT_EQ(Row(history, static_cast<int>(r) + 1), oldest[r]) << r;
  // Line by line down to the newest: the last rows are TD's last lines; one more step stays.
  const int rows = history->Rows() - 1;
  for (int i = 0; i < 5000 && history->ScrollLineDown(); ++i) {
  }
  for (size_t r = 0; r < newest.size(); ++r)
    EXPECT_EQ(Row(history, rows - static_cast<int>(newest.size() - 1 - r)), newest[r]) << r;
  EXPECT_FALSE(history->ScrollLineDown());
  // Pages back up to the oldest.
  for (int i = 0; i < 1000 && (history->Top().frame > 0 || history->Top().line > 0); ++i) Key(history, Qt::Key_PageUp);
  EXPECT_EQ(Row(history, 1), oldest.front());
  // A jump below the first frame goes to the first; past the last, the end.
  history->JumpToFrame(last + 0x10000);
  EXPECT_EQ(Row(history, rows), newest.back());
  history->JumpToFrame(first - 1);
  EXPECT_EQ(Row(history, 1), oldest.front());
  // F3: the raw dump and back.
  Key(history, Qt::Key_F3);
  EXPECT_EQ(Row(history, 0), "  Cycle Cnt 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  Key(history, Qt::Key_F3);
  EXPECT_EQ(Row(history, 0), "  Cycle  Address:ID Stat  EXT   Data/Code  Instruction");
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(history->grab().save(ORV_ARTIFACTS "/history_view.png"));
}

// A loop that calls a function storing a word, 3001 times, with the bus trace on: the ring keeps
// the newest frames. Scrolled from the oldest frame on, the History view shows each store with
// its fetch and the two cycles of its write, also where its records end the trace cache.
TEST_F(ListViewsTest, TheHistoryViewShowsEveryRecordOfTheFramesNearTheOldest) {
  // mov 1FFFF0,sp; mov 100100,r22; ld.w 4[r22],r21; mov 0,r20; loop: jarl 100040,lp; add 1,r20;
  // cmp r21,r20; bl loop; halt
  const uint8_t code[] = {0x23, 0x06, 0xF0, 0xFF, 0x1F, 0x00, 0x36, 0x06, 0x00, 0x01, 0x10, 0x00, 0x36, 0xAF, 0x05, 0x00,
                          0x00, 0xA2, 0x80, 0xFF, 0x2E, 0x00, 0x41, 0xA2, 0xF5, 0xA1, 0xC1, 0xFD, 0xE0, 0x07, 0x20, 0x01};
  // ld.w 0[r22],r10; add r20,r10; st.w r10,0[r22]; jmp [lp]
  const uint8_t body[] = {0x36, 0x57, 0x01, 0x00, 0xD4, 0x51, 0x76, 0x57, 0x01, 0x00, 0x7F, 0x00};
  const uint8_t data[] = {0, 0, 0, 0, 0xB9, 0x0B, 0, 0};  // the sum and the count
  ASSERT_TRUE(qmx_test::LoadBytes(0x100000, code, sizeof code));
  ASSERT_TRUE(qmx_test::LoadBytes(0x100040, body, sizeof body));
  ASSERT_TRUE(qmx_test::LoadBytes(0x100100, data, sizeof data));
  qmx_test::Target().SetTraceEnabled(true);
  for (const char* line : {"BC *", "_PC=100000", "BTRC ENABLE", "G"}) ASSERT_TRUE(Run(line)) << line;
  auto* history = Show<THistoryWindow>(kHistoryKind);
  history->showNormal();
  history->resize(760, 420);
  QApplication::processEvents();
  history->UpdateView(true);
  history->EvScroll(true, QAbstractSlider::SliderToMinimum, 0);
  std::vector<std::string> lines;
  for (int r = 1; r < history->Rows(); ++r) lines.push_back(Row(history, r));
  for (int i = 0; i < 1500 && history->ScrollLineDown(); ++i) lines.push_back(Row(history, history->Rows() - 1));
  std::erase_if(lines, [](const std::string& line) { return line.find("time=") != std::string::npos; });
  int stores = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("ST.W  r10,0[r22]") == std::string::npos) continue;
    ++stores;
    ASSERT_LT(i + 3, lines.size());
    EXPECT_NE(lines[i + 1].find(" 00100046:FCH "), std::string::npos) << lines[i];
    EXPECT_NE(lines[i + 2].find(" 00100100:WR "), std::string::npos) << lines[i];
    EXPECT_NE(lines[i + 3].find(" 00100102:WR "), std::string::npos) << lines[i];
  }
  EXPECT_GT(stores, 40);
}

// After a long run the frame counter passes 2^31: F6 takes the frame number typed on either side
// of it; a number below the trace goes to its first frame, one past it to the end.
TEST_F(ListViewsTest, TheHistoryJumpTakesFrameNumbersOfAllThirtyTwoBits) {
  qmx_test::Target().SetTraceEnabled(true);
  qmx_test::Target().ClearTrace(0x7FFFFFF8);
  ASSERT_TRUE(Run("G"));
  auto* history = Show<THistoryWindow>(kHistoryKind);
  history->showNormal();
  history->resize(760, 120);  // a few rows: the frames jumped to fill them
  QApplication::processEvents();
  history->UpdateView(true);
  const int32_t count = history->FrameCount();
  ASSERT_GT(count, 14);
  ASSERT_EQ(gTraceView.first, 0x7FFFFFF8u);
  struct Jump {
    const char* typed;
    int32_t top;  // -1: the end
  };
  for (const Jump& jump : {Jump{"2147483644", 4}, Jump{"2147483651", 11}, Jump{"0", 0}, Jump{"3000000000", -1},
                           Jump{"2147483648", 8}, Jump{"2147483000", 0}}) {
    user_.typed = jump.typed;
    Key(history, Qt::Key_F6);
    if (jump.top >= 0) EXPECT_EQ(history->Top().frame, jump.top) << jump.typed;
    else EXPECT_GE(history->Top().frame, count - history->Rows()) << jump.typed;
  }
}

// With the bus trace on, the History view marks the first line of each bus cycle, shows it in
// its colour, follows the display choice and offers its bus trace items.
TEST_F(ListViewsTest, TheHistoryViewMarksBusCyclesAndFollowsTheDisplayChoice) {
  qmx_test::Target().SetTraceEnabled(true);
  ASSERT_TRUE(Run("BTRC ENABLE"));
  ASSERT_TRUE(Run("G"));
  auto* history = Show<THistoryWindow>(kHistoryKind);
  history->showNormal();
  history->resize(760, 420);
  QApplication::processEvents();
  history->UpdateView(true);
  history->ShowEnd();  // the frames of this run
  for (uint16_t id : {504, 505}) {
    gui::CommandEnabler ce{id};
    history->Commands().Enable(ce);
    EXPECT_TRUE(ce.enabled) << id;
  }
  // Each row's text and colour, the cursor row aside.
  auto rows = [&] {
    std::vector<std::pair<std::string, int>> out;
    for (int r = 1; r < history->Rows(); ++r) {
      if (r == history->CursorRow()) continue;
      std::string text;
      const int attribute = history->GetLine(static_cast<uint16_t>(r), static_cast<uint32_t>(r), text);
      out.emplace_back(host::Cp932ToUtf8(text), attribute);
    }
    return out;
  };
  int cycles = 0, instructions = 0;
  for (const auto& [text, attribute] : rows()) {
    const bool cycle = text.find(":FCH EXTRAM") != std::string::npos || text.find("  EXTRAM  ") != std::string::npos;
    if (cycle) {
      ++cycles;
      EXPECT_EQ(text[0], ' ') << text;
      EXPECT_EQ(attribute, kLineHighlighted) << text;
    } else if (text.size() > 20 && text.compare(16, 4, "    ") == 0) {
      ++instructions;
      EXPECT_EQ(attribute, kLineNormal) << text;
    }
  }
  EXPECT_GT(cycles, 3);
  EXPECT_GT(instructions, 3);
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(history->grab().save(ORV_ARTIFACTS "/history_bus_trace.png"));

  // The bus trace alone: the view is rebuilt with bus cycles and their time lines only.
  ASSERT_TRUE(Run("BTRC BUSTRACE"));
  history->ShowEnd();
  for (const auto& [text, attribute] : rows())
    EXPECT_TRUE(attribute == kLineHighlighted || text.rfind("                    time= ", 0) == 0) << text;
  ASSERT_TRUE(Run("BTRC BOTH"));
}

// A probe without bus trace greys the History view's bus trace items.
TEST_F(ListViewsTest, WithoutBusTraceTheHistoryViewGreysItsBusTraceItems) {
  EndProgram();
  ASSERT_NO_FATAL_FAILURE(StartProgram(&user_, [] { qmx_test::SetBusTraceFeature(false); }));
  auto* history = Show<THistoryWindow>(kHistoryKind);
  for (uint16_t id : {504, 505}) {
    gui::CommandEnabler ce{id};
    history->Commands().Enable(ce);
    EXPECT_FALSE(ce.enabled) << id;
  }
}

// However tall, the History view shows at most 128 rows. A search reads the trace past the
// window: the hit comes a third down the page under the cursor.
TEST_F(ListViewsTest, TheHistoryViewKeeps128RowsAndASearchFindsALineFarBelowTheWindow) {
  qmx_test::Target().SetTraceEnabled(true);
  ASSERT_TRUE(Run("G"));
  auto* history = Show<THistoryWindow>(kHistoryKind);
  history->showNormal();
  history->resize(760, 200 * history->LineHeight());
  QApplication::processEvents();
  EXPECT_EQ(history->Rows(), 128);
  history->resize(760, 16 * history->LineHeight());
  QApplication::processEvents();
  history->UpdateView(true);
  const int rows = history->Rows();
  ASSERT_LT(rows, 20);

  // A frame's line in the middle of the trace, by its frame number and address.
  history->JumpToFrame(gTraceView.first + history->FrameCount() / 2);
  std::string needle;
  for (int r = 1; r < rows && needle.empty(); ++r)
    if (std::isdigit(static_cast<unsigned char>(Row(history, r).substr(0, 6).back()))) needle = Row(history, r).substr(0, 15);
  ASSERT_FALSE(needle.empty());
  history->EvScroll(true, QAbstractSlider::SliderToMinimum, 0);
  for (int r = 1; r < rows; ++r) ASSERT_EQ(Row(history, r).find(needle), std::string::npos) << "not in sight yet";

  user_.typed = needle;
  Key(history, Qt::Key_F4);
  EXPECT_EQ(history->CursorRow(), 1 + (rows - 1) / 3);
  EXPECT_EQ(Row(history, history->CursorRow()).rfind(needle, 0), 0u) << Row(history, history->CursorRow());
  EXPECT_FALSE(Row(history, rows - 1).empty()) << "the page below the hit is read";
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(history->grab().save(ORV_ARTIFACTS "/history_found.png"));
}

}  // namespace
