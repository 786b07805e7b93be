// The History view is rebuilt when a run has recorded a new trace: shown after any stop it shows
// that stop's trace, whether it was open, minimised or opened only then.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "frontend/history_window.h"
#include "frontend/main_window.h"
#include "frontend/project_file.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
#include "target/trace/trace_frames.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/gui_test_support.h"

namespace {

const char kHeader[] = "  Cycle  Address:ID Stat  EXT   Data/Code  Instruction";

class HistoryRefreshTest : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void SetUp() override {
    gui_test::UseTestScreen();
    WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));  // the History window minimised
    ASSERT_NO_FATAL_FAILURE(StartProgram(&user_));
    qmx_test::Target().SetTraceEnabled(true);
    history_ = dynamic_cast<THistoryWindow*>(gWindowTable[kHistoryKind]);
    ASSERT_NE(history_, nullptr);
    for (std::string line : {"L dbg.elf", "BP walk"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
  }
  void TearDown() override { EndProgram(); }

  std::string Row(int row) { return host::Cp932ToUtf8(history_->CopyRowText(row)); }
  // The frames of the simulated target's trace, one a record.
  static int32_t TraceFrames() { return static_cast<int32_t>(qmx_test::Target().trace_buffer().Count()); }

  gui_test::PopupUser user_;
  THistoryWindow* history_ = nullptr;
};

TEST_F(HistoryRefreshTest, AMinimisedViewShowsTheLastStopsTraceWhenRestored) {
  ASSERT_TRUE(history_->Minimised());
  for (int stop = 0; stop < 2; ++stop) {
    ASSERT_TRUE(Run("G")) << Shown();
    history_->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(history_->FrameCount(), TraceFrames() - 1) << stop;
    EXPECT_EQ(Row(0), kHeader) << stop;
    EXPECT_EQ(Row(1), "_start:") << stop;
    history_->showMinimized();
    QApplication::processEvents();
  }
}

TEST_F(HistoryRefreshTest, AViewOpenedAfterAStepShowsItsTraceAndLaterStepsLeaveItAloneWhileTheyRun) {
  // The History view's updates, and whether the target ran at each.
  static std::vector<bool> updates;
  static decltype(gWindowHooks.updateView) update;
  updates.clear();
  update = gWindowHooks.updateView;
  gWindowHooks.updateView = [](TOVWindow* w, int force) {
    if (w == gWindowTable[kHistoryKind]) updates.push_back((gRunState & kRunRunning) != 0);
    update(w, force);
  };
  // The first run after start-up tells the minimised view that the target runs; its stop has
  // the view rebuilt.
  ASSERT_TRUE(Run("T")) << Shown();
  ASSERT_FALSE(updates.empty());
  EXPECT_TRUE(updates.front());
  history_->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(Row(0), kHeader);
  EXPECT_EQ(history_->FrameCount(), TraceFrames() - 1);
  for (int step = 0; step < 3; ++step) {
    updates.clear();
    Key(command_, Qt::Key_F10);
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusIdle && !(gRunState & kRunRunning); }));
    EXPECT_FALSE(updates.empty()) << step;
    EXPECT_EQ(std::count(updates.begin(), updates.end(), true), 0) << step;
    EXPECT_EQ(history_->FrameCount(), TraceFrames() - 1) << step;
    EXPECT_EQ(Row(0), kHeader) << step;
  }
  gWindowHooks.updateView = update;
}

}  // namespace
