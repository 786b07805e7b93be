// The Inspect view offscreen in the whole program, on a GCC program stopped at a breakpoint: a
// global structure opened through the inspect event, drilled into down a pointer member and its
// elements with real keys, values changed and seen in memory, ranges, the radix, the chain's
// rules and its limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>

#include "debuginfo/expressions/value_formatter.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/inspect_window.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/project_file.h"
#include "frontend/status_bar.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_frame.h"
#include "platform/host/host_text.h"
#include "target/probe/registers.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/gui_test_support.h"
#include "tests/frontend/program_in_process.h"
#include "tests/target/target_session.h"

namespace {

class User : public gui::Services {
 public:
  int MessageBox(QWidget*, const char*, const char*, unsigned) override { return host::kAnswerOk; }
  void TrackPopupMenu(QMenu&, const QPoint&) override {}
  void Beep() override { ++beeps; }
  int beeps = 0;
};

class InspectWindowTest : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void SetUp() override {
    gui_test::UseTestScreen();
    WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
    ASSERT_NO_FATAL_FAILURE(StartProgram(&user_));
    for (std::string line : {"L dbg.elf", "BP walk", "G"}) ASSERT_TRUE(Run(line)) << line;
  }
  void TearDown() override {
    gWindowHooks.runInspectChangeDialog = nullptr;
    gWindowHooks.runInspectRangeDialog = nullptr;
    EndProgram();
  }

  // What a command printed on the row after its echo.
  std::string Printed(const std::string& line) {
    EXPECT_TRUE(Run(line));
    std::vector<std::string> out = Output(line);
    return out.empty() ? "" : out[0];
  }
  // The inspect event for text, as the other views post it; the view it opened.
  TInsWindow* InspectAt(const char* text) {
    size_t before = gInspectChain.size();
    PostInspectAt(QPoint(40, 30), text);
    EXPECT_TRUE(TickUntil([&] { return gInspectChain.size() > before; })) << text;
    return Last();
  }
  static TInsWindow* Last() {
    QApplication::processEvents();
    return gInspectChain.empty() ? nullptr : dynamic_cast<TInsWindow*>(gInspectChain.back());
  }
  static void Key(TOVWindow* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view->focusProxy(), static_cast<Qt::Key>(key), modifiers);
    QApplication::processEvents();
  }
  static std::string Row(TSubWindow* view, int row) { return host::Cp932ToUtf8(view->CopyRowText(row)); }

  User user_;
};

TEST_F(InspectWindowTest, DrillsIntoAStructureAPointerMemberAndItsElements) {
  TInsWindow* shape = InspectAt("shapes[1]");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(gCurrentKind, kInspectKind);
  EXPECT_EQ(host::Cp932ToUtf8(gui::ToCp932(shape->windowTitle())), "ｲﾝｽﾍﾟｸﾄ(@00100378)");
  EXPECT_EQ(shape->Lines(), 7u);  // the header and six members
  EXPECT_EQ(Row(shape, 0).rfind(" (struct shape )shapes[1] = @00100378 {colour=GREEN,", 0), 0u) << Row(shape, 0);
  EXPECT_EQ(Row(shape, 2), "  (struct point [2])corner = @0010037C { {x=FFFF,y=FFFE}, {x=FFFD,y=FFFC}}");
  EXPECT_EQ(Row(shape, 4), "  (uint )layer = 15 (0xF)");
  EXPECT_EQ(Row(shape, 5), "  (char *)name = *0010030C \"second\"");
  // As high as its lines need (at most 20 rows).
  EXPECT_EQ(shape->Rows(), 7);
  // It opens with the cursor bar on the first member, drawn inverted there only.
  EXPECT_EQ(shape->CursorRow(), 1);
  const QImage shot = shape->focusProxy()->grab().toImage();
  auto background = [&](int row) { return qGray(shot.pixel(shape->CharWidth() / 2, row * shape->LineHeight() + 1)); };
  EXPECT_LT(background(1), 128);
  for (int row : {0, 2}) EXPECT_GT(background(row), 128) << row;

  // The name member: its view shows the string's characters and their NUL.
  for (int i = 0; i < 4; ++i) Key(shape, Qt::Key_Down);
  EXPECT_EQ(shape->CursorRow(), 5);
  Key(shape, Qt::Key_Return);
  TInsWindow* name = Last();
  ASSERT_NE(name, shape);
  EXPECT_EQ(gInspectChain.size(), 2u);
  EXPECT_EQ(name->Expression(), "shapes[1].name");
  EXPECT_EQ(Row(name, 0), " (char *)shapes[1].name = *0010030C \"second\"");
  EXPECT_EQ(name->Lines(), 8u);
  EXPECT_EQ(Row(name, 3), "  [2] = 'c'     99 (0x63)");
  EXPECT_EQ(Row(name, 7), "  [6] = '\\0'     0 (0x0)");

  // Its third character by I: a scalar, one row; I on its header is refused.
  for (int i = 0; i < 2; ++i) Key(name, Qt::Key_Down);
  Key(name, Qt::Key_I);
  TInsWindow* third = Last();
  ASSERT_EQ(gInspectChain.size(), 3u);
  EXPECT_EQ(third->Expression(), "*(shapes[1].name+2)");
  EXPECT_EQ(third->Lines(), 1u);
  EXPECT_EQ(Row(third, 0), " (char )*(shapes[1].name+2) = 'c'     99 (0x63)");
  gStatusCode = 0;
  Key(third, Qt::Key_I);
  EXPECT_EQ(gInspectChain.size(), 3u);
  EXPECT_EQ(gStatusCode, 2 + 0x8015);  // "cannot inspect"

  // Esc goes back to the view it came from, which closes the later one.
  Key(third, Qt::Key_Escape);
  EXPECT_EQ(Last(), name);
  EXPECT_EQ(gInspectChain.size(), 2u);
  // Activating the first view closes every later one.
  shape->Client()->setActiveSubWindow(shape);
  QApplication::processEvents();
  EXPECT_EQ(gInspectChain.size(), 1u);

  // The nested array, an element by double click, a member of it.
  Key(shape, Qt::Key_Up);
  Key(shape, Qt::Key_Up);
  Key(shape, Qt::Key_Up);
  ASSERT_EQ(shape->CursorRow(), 2);
  QTest::mouseDClick(shape->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 2 * shape->LineHeight() + 3));
  QApplication::processEvents();
  TInsWindow* corner = Last();
  ASSERT_EQ(gInspectChain.size(), 2u);
  EXPECT_EQ(corner->Lines(), 3u);
  Key(corner, Qt::Key_Down);
  Key(corner, Qt::Key_Down);
  Key(corner, Qt::Key_Return);
  TInsWindow* point = Last();
  ASSERT_EQ(gInspectChain.size(), 3u);
  EXPECT_EQ(point->Expression(), "(shapes[1].corner)[1]");
  EXPECT_EQ(Row(point, 2), "  (short )y = -4 (0xFFFC)");

  // W: the element becomes a watch.
  const uint16_t watches = gWatchCount;
  Key(point, Qt::Key_Down);
  Key(point, Qt::Key_W);
  EXPECT_TRUE(TickUntil([&] { return gWatchCount == watches + 1 && gReactivateKind == 0; }));
  EXPECT_EQ(gInspectChain.size(), 3u);  // the Watch view came and went without closing them

  // F5: every view of the chain in decimal.
  Key(point, Qt::Key_F5);
  EXPECT_EQ(gInspectRadix, 10);
  EXPECT_NE(Row(shape, 0).find("layer=15,"), std::string::npos) << Row(shape, 0);
  EXPECT_NE(Row(point, 0).find("{x=-3,y=-4}"), std::string::npos) << Row(point, 0);
  EXPECT_TRUE(app_->Frame()->grab().save(ORV_ARTIFACTS "/inspect_chain.png"));

  // Esc in the first view: back to the code window, which closes them all.
  shape->Client()->setActiveSubWindow(shape);
  Key(shape, Qt::Key_Escape);
  EXPECT_TRUE(gInspectChain.empty());
  EXPECT_NE(gCurrentKind, kInspectKind);
}

// The bar's buttons follow the Inspect views and the active window as the menu does, with no menu
// opened: the run buttons grey while an Inspect view is open, so that a click there runs nothing,
// and back once the last one closes.
TEST_F(InspectWindowTest, TheBarsRunButtonsAreGreyWhileAnInspectViewIsOpen) {
  auto* bar = app_->Frame()->findChild<gui::UControlBar*>(QStringLiteral("bar%1").arg(gui::UMDIFrame::kToolBarId));
  ASSERT_NE(bar, nullptr);
  auto runButtons = [&] {
    EXPECT_TRUE(UntilCommandsCurrent());
    std::string states;
    for (uint16_t id : {411, 413, 414, 415}) states += bar->ButtonAction(id)->isEnabled() ? '1' : '0';
    return states;
  };
  EXPECT_EQ(runButtons(), "1111");
  TInsWindow* shape = InspectAt("shapes[1]");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(runButtons(), "0000");
  const uint32_t pc = gTargetRegs[kGeneralRegisterCount - 1];
  QTest::mouseClick(bar->widgetForAction(bar->ButtonAction(411)), Qt::LeftButton);
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(gTargetRegs[kGeneralRegisterCount - 1], pc);
  EXPECT_EQ(gInspectChain.size(), 1u);
  Key(shape, Qt::Key_Escape);
  ASSERT_TRUE(gInspectChain.empty());
  EXPECT_EQ(runButtons(), "1111");
  // Activating a window runs them too: the Break view has no Inspect, the code window has.
  QAction* inspect = bar->ButtonAction(423);
  Show(kBreakKind);
  ASSERT_TRUE(UntilCommandsCurrent());
  EXPECT_FALSE(inspect->isEnabled());
  Show(kCodeKind);
  ASSERT_TRUE(UntilCommandsCurrent());
  EXPECT_TRUE(inspect->isEnabled());
}

TEST_F(InspectWindowTest, AChangedMemberReachesMemory) {
  TInsWindow* shape = InspectAt("shapes[1]");
  ASSERT_NE(shape, nullptr);
  // The change dialog's entry, as the dialog calls it.
  gWindowHooks.runInspectChangeDialog = [](TOVWindow* view) {
    return static_cast<TInsWindow*>(view)->AssignValue("-7") != 0;
  };
  Key(shape, Qt::Key_Down);
  ASSERT_EQ(shape->CursorRow(), 2);  // corner: an aggregate, nothing to change
  user_.beeps = 0;
  Key(shape, Qt::Key_C);
  EXPECT_EQ(user_.beeps, 1);
  for (int i = 0; i < 2; ++i) Key(shape, Qt::Key_Down);
  ASSERT_EQ(shape->CursorRow(), 4);
  Key(shape, Qt::Key_C);
  EXPECT_EQ(Row(shape, 4), "  (uint )layer = 9 (0x9)");  // -7 in four bits
  EXPECT_EQ(PeekBytes(0x00100378 + 12, 1)[0] >> 1 & 0xF, 9);
  // A value the evaluator refuses leaves the view as it was.
  EXPECT_EQ(shape->AssignValue("nosuch"), 0);
  EXPECT_EQ(Row(shape, 4), "  (uint )layer = 9 (0x9)");
  // Its refusal stands in the status bar until a change succeeds.
  Tick();
  EXPECT_FALSE(app_->Frame()->StatusBar()->StatusText().isEmpty());
  EXPECT_EQ(shape->AssignValue("9"), 1);
  EXPECT_TRUE(app_->Frame()->StatusBar()->StatusText().isEmpty());
  shape->Client()->setActiveSubWindow(gWindowTable[kCommandKind]);
  QApplication::processEvents();
  EXPECT_EQ(Printed("? shapes[1].layer"), "(uint ) 9 (0x9)");
}

TEST_F(InspectWindowTest, RangesOfAnArray) {
  TInsWindow* results = InspectAt("results");
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->Lines(), 17u);
  gWindowHooks.runInspectRangeDialog = [](TOVWindow*, const char* text) {
    gLastRangeExpression += std::string("|") + text;  // what the dialog opened with, for the test
    return true;
  };
  const std::string before = gLastRangeExpression;
  Key(results, Qt::Key_R);
  EXPECT_EQ(gLastRangeExpression, before + "|0,15");
  EXPECT_EQ(results->ApplyRange("10,12"), 1);
  EXPECT_EQ(results->Lines(), 4u);
  EXPECT_EQ(results->FirstIndex(), 10);
  EXPECT_EQ(Row(results, 1).rfind("  [10] = ", 0), 0u) << Row(results, 1);
  EXPECT_EQ(results->Rows(), 4);  // the window fits the range
  EXPECT_EQ(results->ApplyRange("12,10"), 0);
  EXPECT_EQ(results->Lines(), 4u);
  // One index: the range grows to hold it and a page after it, it on top.
  EXPECT_EQ(results->ApplyRange("2"), 1);
  EXPECT_EQ(results->FirstIndex(), 2);
  EXPECT_EQ(Row(results, 1).rfind("  [2] = ", 0), 0u) << Row(results, 1);
  const uint32_t lines = results->Lines();
  // A new view of the same array starts with that many lines.
  ActivateWindowKind(kCommandKind);
  QApplication::processEvents();
  TInsWindow* again = InspectAt("results");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Lines(), lines);
  // A scalar has no range.
  user_.beeps = 0;
  TInsWindow* counter = InspectAt("counter");
  Key(counter, Qt::Key_R);
  EXPECT_EQ(user_.beeps, 1);
}

// Opened over a maximised view, the Inspect view is maximised as a whole: it fills the client;
// restored, it has its own size at the line it came from.
TEST_F(InspectWindowTest, OverAMaximisedViewItOpensMaximisedOverTheWholeClient) {
  ASSERT_TRUE(Run("W ?shapes[1]"));
  // The Watch view had the keyboard for a moment: the view opened before it went back would close.
  ASSERT_TRUE(TickUntil([] { return gReactivateKind == 0; }));
  auto* watch = Show<TSubWindow>(kWatchKind);
  Key(watch, Qt::Key_F1);
  ASSERT_TRUE(watch->isMaximized());
  QTest::mouseClick(watch->focusProxy(), Qt::LeftButton, {}, QPoint(watch->CharWidth() * 4, watch->LineHeight() / 2));
  Key(watch, Qt::Key_F6);
  ASSERT_TRUE(TickUntil([] { return !gInspectChain.empty(); }));
  TInsWindow* view = Last();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isMaximized());
  EXPECT_EQ(view->geometry(), view->Client()->viewport()->rect());
  view->showNormal();
  QApplication::processEvents();
  EXPECT_LT(view->width(), view->Client()->viewport()->width());
  EXPECT_EQ(view->Rows(), 7);
}

TEST_F(InspectWindowTest, TheTwentySecondViewIsRefused) {
  TInsWindow* first = InspectAt("matrix");
  ASSERT_NE(first, nullptr);
  for (size_t n = gInspectChain.size(); n < kMaxInspectViews; ++n) {
    gAggregateInfo = first->Snapshot();
    ASSERT_NE(OpenInspectWindow(QPoint(static_cast<int>(n) * 8, 0), "matrix", "matrix"), nullptr) << n;
  }
  EXPECT_EQ(gInspectChain.size(), kMaxInspectViews);
  user_.beeps = 0;
  TInsWindow* last = Last();
  Key(last, Qt::Key_Down);
  Key(last, Qt::Key_I);
  EXPECT_EQ(user_.beeps, 1);
  EXPECT_EQ(gInspectChain.size(), kMaxInspectViews);
}

TEST_F(InspectWindowTest, AComputedValueNamesNoPlaceInItsTitle) {
  TInsWindow* shape = InspectAt("shapes[1]");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(host::Cp932ToUtf8(gui::ToCp932(shape->windowTitle())), "ｲﾝｽﾍﾟｸﾄ(@00100378)");
  TInsWindow* sum = InspectAt("counter + 1");
  ASSERT_NE(sum, shape);
  EXPECT_EQ(host::Cp932ToUtf8(gui::ToCp932(sum->windowTitle())), "ｲﾝｽﾍﾟｸﾄ");
  EXPECT_EQ(sum->Lines(), 1u);
  TInsWindow* local = InspectAt("depth");  // walk's argument, in a register or the frame
  ASSERT_NE(local, sum);
  EXPECT_NE(host::Cp932ToUtf8(gui::ToCp932(local->windowTitle())), "ｲﾝｽﾍﾟｸﾄ");
}

TEST_F(InspectWindowTest, AnArrayOfEmptyElementsHasItsHeaderAlone) {
  gAggregateInfo = {};
  gAggregateInfo.kind = kAggregateArray;
  gAggregateInfo.totalSize = 8;
  gAggregateInfo.elementSize = 0;
  TInsWindow* view = OpenInspectWindow(QPoint(-50, 5000), " (void [0])x = @00000000", "x");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Lines(), 1u);
  // Placed inside the client area: a negative coordinate becomes 0, the bottom edge is kept.
  EXPECT_EQ(view->WindowRect().left(), 0);
  EXPECT_LE(view->WindowRect().bottom(), view->Client()->viewport()->height());
}

}  // namespace
