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
#include "frontend/frame.h"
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
    history_ = dynamic_cast<THistoryWindow*>(gWindowTable[kHistoryKind]);
    ASSERT_NE(history_, nullptr);
    for (std::string line : {"L dbg.elf", "BP walk"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
    qmx_test::Target().SetTraceEnabled(true);  // steps record too; a load empties the trace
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

namespace {

// A new program in the target empties the trace, for TD and the History view alike: what it
// recorded ran the old program. Loading symbols alone keeps it.
TEST_F(HistoryRefreshTest, ALoadedProgramStartsWithAnEmptyTrace) {
  history_->showNormal();
  const struct {
    const char* load;
    bool keepsTrace;
  } cases[] = {{"Reload", false}, {"L dbg.elf", false}, {"LS dbg.elf", true}};
  for (const auto& c : cases) {
    for (std::string line : {"BC *", "BP walk", "G"}) ASSERT_TRUE(Run(line)) << c.load << " " << line << "\n" << Shown();
    const int32_t frames = TraceFrames();
    ASSERT_GT(frames, 1) << c.load;
    if (std::string(c.load) == "Reload") {
      ASSERT_TRUE(gFrame->MenuAction(407)->isEnabled());
      gFrame->MenuAction(407)->trigger();
    }
    else ASSERT_TRUE(Run(c.load)) << c.load << "\n" << Shown();
    QApplication::processEvents();
    if (c.keepsTrace) {
      EXPECT_EQ(TraceFrames(), frames) << c.load;
      EXPECT_EQ(history_->FrameCount(), frames - 1) << c.load;
      EXPECT_EQ(Row(1), "_start:") << c.load;
      continue;
    }
    ASSERT_TRUE(Run("TD")) << c.load << "\n" << Shown();
    EXPECT_GT(RowWith("トレースデータがありません"), RowWith(">TD")) << c.load << "\n" << Shown();
    EXPECT_EQ(TraceFrames(), 0) << c.load;
    EXPECT_EQ(history_->FrameCount(), -1) << c.load;
    EXPECT_EQ(Row(0), kHeader) << c.load;
    EXPECT_EQ(Row(1), "トレースデータがありません") << c.load;
    // The next run's trace starts at its own first frame.
    for (std::string line : {"BC *", "BP walk", "G"}) ASSERT_TRUE(Run(line)) << c.load << " " << line << "\n" << Shown();
    EXPECT_EQ(history_->FrameCount(), TraceFrames() - 1) << c.load;
    EXPECT_EQ(Row(1), "_start:") << c.load;
    EXPECT_EQ(Row(2).substr(0, 16), "      1 00100000") << c.load;
  }
}

}  // namespace
