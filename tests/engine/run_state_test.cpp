#include <gtest/gtest.h>

#include "engine/run_state.h"

namespace {

struct Step {
  uint16_t next;
  bool allowed;
  uint16_t after;
};

void Walk(std::initializer_list<Step> steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "to " << s.next);
    EXPECT_EQ(ChangeRunState(s.next), s.allowed);
    EXPECT_EQ(gRunState, s.after);
  }
}

}  // namespace

TEST(RunState, GoStepAndHostAccessFollowTheTable) {
  ResetRunState();
  // A go, then a host access while running, then the stop and its after-stop work.
  Walk({{kRunStarting, true, kRunStarting}, {kRunRunning, true, kRunRunning},
        {kRunSuspended, true, kRunSuspended}, {kRunRunning, false, kRunSuspended},
        {kRunResuming, true, kRunResuming}, {kRunRunning, true, kRunRunning},
        {kRunStopPending, true, kRunStopPending}, {kRunRunning, false, kRunStopPending},
        {kRunStopped, true, kRunStopped}});
  // Nothing suspends or resumes a stopped target, and a stop is only pending after a run.
  Walk({{kRunSuspended, false, kRunStopped}, {kRunResuming, false, kRunStopped},
        {kRunStopPending, false, kRunStopped}});
  ChangeRunState(kRunRunning);
  ChangeRunState(kRunSuspended);
  ResetRunState();
  EXPECT_EQ(gRunState, kRunStopped);
}

TEST(RunState, ActivityWord) {
  ChangeActivity(kActivityIdle);
  EXPECT_TRUE(ChangeActivity(kActivityCommand));
  EXPECT_TRUE(ChangeActivity(kActivityGo));
  EXPECT_FALSE(ChangeActivity(kActivityCommand));  // a command does not begin inside a run
  EXPECT_TRUE(ChangeActivity(kActivityFrontEndStop));
  EXPECT_TRUE(ChangeActivity(kActivityStopRequested));
  EXPECT_FALSE(ChangeActivity(kActivityGo));  // a requested stop is not overridden by a start
  EXPECT_TRUE(ChangeActivity(kActivityIdle));
  EXPECT_EQ(gActivity, kActivityIdle);
}
