// The probe connection outside the engine: opening, the banner, result checking and the
// stop poll against the simulated probe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_run.h"
#include "tests/drive/engine_session.h"

namespace {

// Fetches the expected text from the library itself, so the checks compare against its own wording
// and not a copy kept here.
std::string LibraryText(uint32_t code) {
  char text[128];
  QmxGetErrorString(0, code, text, sizeof text);
  return text;
}

class ProbeConnectionTest : public testing::Test {
 protected:
  // The words cleared here are globals that outlive a test, so a value left by one would pass for
  // a result in the next. If the probe does not open, ASSERT_EQ leaves SetUp at once: InitEmulator
  // and the test body are skipped, but TearDown still runs.
  void SetUp() override {
    qmx_test::ResetProbe();
    gErrorFlag = 0;
    gStatusCode = 0;
    gEmuLinkLost = 0;
    gEmuRunning = 0;
    gTargetStarted = 0;
    gPendingMessage = 0;
    gCustomMessage[0] = 0;
    ASSERT_EQ(OpenEmulator(), 0);
    // As at start-up: the register copies hold the target's, not what an earlier test left.
    InitEmulator(0);
  }
  void TearDown() override { CloseEmulator(); }
};

TEST_F(ProbeConnectionTest, OpenKeepsTheBannerUpToItsLineEnd) {
  EXPECT_NE(gEmuHandle, 0u);
  EXPECT_STREQ(gProbeBanner, "QMX-2000-LX SIM V1.00 ZO85R");
}

TEST_F(ProbeConnectionTest, ResultsSetTheErrorWordTheLinkWordAndTheStatusText) {
  struct Case {
    uint32_t code;
    int16_t errorWord;
    uint16_t linkLost;
  } cases[] = {
      {QMX_NOTICE, 0, 0},
      {QMX_ERR_LINK_LOST, QMX_ERR_LINK_LOST, 1},
      {QMX_ERR_LINK_LOST_2, QMX_ERR_LINK_LOST_2, 1},
      {QMX_ERR_ADDRESS, QMX_ERR_ADDRESS, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so a word set by the row before cannot satisfy this one. QMX_NOTICE
    // shows the difference: it sets the status word and the text but leaves the error word at 0.
    gErrorFlag = 0;
    gStatusCode = 0;
    gEmuLinkLost = 0;
    EXPECT_EQ(CheckEmuResult(c.code), c.code);
    EXPECT_EQ(gErrorFlag, c.errorWord) << c.code;
    EXPECT_EQ(gEmuLinkLost, c.linkLost) << c.code;
    EXPECT_EQ(gStatusCode, 0x1000) << c.code;
    EXPECT_EQ(gCustomMessage, LibraryText(c.code)) << c.code;
  }
  // A successful call clears the link word; ReportEmuError never touches the error word.
  EXPECT_EQ(CheckEmuResult(0), 0u);
  EXPECT_EQ(gEmuLinkLost, 0);
  gErrorFlag = 0;
  EXPECT_EQ(ReportEmuError(QMX_ERR_LINK_LOST), QMX_ERR_LINK_LOST);
  EXPECT_EQ(gErrorFlag, 0);
  EXPECT_EQ(gEmuLinkLost, 1);
}

TEST_F(ProbeConnectionTest, AnAbnormalStepOnlyFetchesItsText) {
  qmx_test::FailCall(qmx_test::Call::kStep, QMX_ERR_STEP_ABNORMAL);
  // The argument 1 takes the single-step path, where the failure set above is waiting. The run
  // still counts as started afterwards.
  RunEmulator(1);
  EXPECT_EQ(gErrorFlag, 0);
  EXPECT_EQ(gStatusCode, 0);
  EXPECT_EQ(gCustomMessage, LibraryText(QMX_ERR_STEP_ABNORMAL));
  EXPECT_EQ(gEmuRunning, 1u);
}

TEST_F(ProbeConnectionTest, AFailedInfoIsAStopWithTheLinkLost) {
  // An endless loop: "br ." is 0x0585.
  const uint8_t loop[] = {0x85, 0x05};
  qmx_test::LoadBytes(0x100000, loop, sizeof loop);
  QmxSetReg(gEmuHandle, QMX_REG_PC, 0x100000);
  RunEmulator(0);
  // The 0 proves that the loop is running, so the 1 from the next poll can only come from the
  // failed info call. That call fails with a parameter error, yet the poll records a lost link.
  EXPECT_EQ(PollEmulatorStop(), 0);
  qmx_test::FailCall(qmx_test::Call::kInfo, QMX_ERR_PARAMETER);
  EXPECT_EQ(PollEmulatorStop(), 1);
  EXPECT_EQ(gEmuRunning, 0u);
  EXPECT_EQ(gTargetStarted, 0);
  EXPECT_EQ(gEmuLinkLost, 1);
  EXPECT_EQ(PollEmulatorStop(), 1);  // nothing is waited for any more
}

TEST_F(ProbeConnectionTest, AProbeFaultEndsTheRunWithTheHangMessage) {
  const uint8_t loop[] = {0x85, 0x05};
  qmx_test::LoadBytes(0x100000, loop, sizeof loop);
  QmxSetReg(gEmuHandle, QMX_REG_PC, 0x100000);
  RunEmulator(0);
  qmx_test::SetPowerFault(true);
  // The loop cannot end by itself, so the fault alone makes this poll report a stop. It also
  // leaves a pending message and clears both run words.
  EXPECT_EQ(PollEmulatorStop(), 1);
  EXPECT_EQ(gPendingMessage, STR_TARGET_HUNG);
  EXPECT_EQ(gStatusCode, 11 + 0x8015);
  EXPECT_EQ(gEmuRunning, 0u);
  EXPECT_EQ(gTargetStarted, 0);
}

TEST_F(ProbeConnectionTest, StopCausesOtherThanPlainStopsLeaveTheirText) {
  struct Case {
    // Instruction bytes in memory order, low byte first: 0x40, 0xF8 is the halfword 0xF840. A
    // cause of 0 marks the row that has to be broken by hand and must leave no text.
    uint8_t code[2];
    uint16_t pending;
    uint32_t cause;
  } cases[] = {
      {{0x40, 0xF8}, 1, QMX_CAUSE_DBTRAP},  // dbtrap: 0xF840
      {{0x85, 0x05}, 0, 0},                 // a loop stopped by QmxBreak
  };
  for (const Case& c : cases) {
    qmx_test::LoadBytes(0x100000, c.code, 2);
    QmxSetReg(gEmuHandle, QMX_REG_PC, 0x100000);
    // Emptied before each run, so an empty text after the plain stop means that the stop wrote
    // none.
    gCustomMessage[0] = 0;
    gStatusCode = 0;
    RunEmulator(0);
    // Only the loop needs a break: the first poll finds it running, then BreakEmulator returns 1.
    // The dbtrap row stops on its own and goes straight to the poll below.
    if (c.cause == 0) {
      EXPECT_EQ(PollEmulatorStop(), 0);
      EXPECT_EQ(BreakEmulator(), 1);
    }
    EXPECT_EQ(PollEmulatorStop(), 1);
    EXPECT_EQ(gBreakCausePending, c.pending);
    EXPECT_EQ(gCustomMessage, c.cause ? LibraryText(c.cause) : std::string());
  }
  // With the run already over there is nothing to break, hence 0.
  EXPECT_EQ(BreakEmulator(), 0);
}

// Uses no fixture, because its SetUp requires an open that succeeds. The interfaces are removed
// before Start, which is where the probe is looked for.
TEST(ProbeOpenTest, NoProbeEndsStartUpWithTheBox) {
  qmx_test::ResetProbe();
  qmx_test::SetProbeInterfaces(0);
  EngineSession session;
  session.Start();
  EXPECT_TRUE(session.Ended());
  EXPECT_EQ(session.ExitCode(), -1);
  ASSERT_EQ(session.Boxes().size(), 1u);
  EXPECT_EQ(session.Boxes()[0].caption, "ORVENTA ERROR");
  EXPECT_EQ(session.Boxes()[0].text, LibraryText(QMX_ERR_NO_PROBE) + "\nExit ORVENTA");
}

}  // namespace
