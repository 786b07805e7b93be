// Aborts and recovery points: the engine's own point at the top of the command loop and the
// guarded regions of GUI-side code.
#include <gtest/gtest.h>

#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/text_page.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/line_executor.h"
#include "engine/macro_table.h"
#include "engine/messages.h"
#include "platform/host/host_text.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

class Recovery : public ::testing::Test {
 protected:
  void TearDown() override {
    SetCommandHandler(CMD_FS, nullptr);
    gEngineSeams = EngineSeams{};
  }
  std::string Console() const { return session_.TranscriptUtf8(); }
  EngineSession session_;
};

int gDepthReached = 0;
// Recurses to depth 2000, about 512000 bytes of frames, and aborts from the deepest call. There
// frame[0] holds 2000 modulo 256, which is 208 and not zero, so the early return is not taken.
// With a limit of 2048 the deepest call would return and level 2047 would abort instead.
void AbortDeep(int depth) {
  char frame[256];  // each level keeps a frame on the engine stack
  frame[0] = static_cast<char>(depth);
  gDepthReached = depth;
  if (depth < 2000) AbortDeep(depth + 1);
  if (frame[0] == 0) return;  // keeps the frame alive
  AbortCommand(MSG_DATA_ERROR);
}

TEST_F(Recovery, AbortDeepInsideACommandReturnsToThePromptWithStateReset) {
  SetCommandHandler(CMD_FS, [] {
    // Static because the abort leaves the handler while the capture still points at this buffer.
    static char capture[kCaptureBufferSize];
    StartOutputCapture(capture);  // an output capture in progress
    // Fakes an abort in the middle of nested macros and conditions; the handler never undoes these
    // values, so the zeros expected below come from the recovery.
    gMacroDepth = 3;
    gIfLevel = 2;
    gTakenLevel = 2;
    gMacroBreak = 1;
    AbortDeep(1);
  });
  session_.Start();
  session_.TypeLine("FS");
  EXPECT_EQ(gDepthReached, 2000);
  EXPECT_EQ(Console(), ">FS\n データ指定が誤りです\n>");
  EXPECT_EQ(gMacroDepth, 0);
  EXPECT_EQ(gIfLevel, 0);
  EXPECT_EQ(gTakenLevel, 0);
  EXPECT_EQ(gMacroBreak, 0);
  EXPECT_FALSE(OutputCaptureActive());
  EXPECT_EQ(gActivity, 0);
  EXPECT_EQ(gInterpreterStatus, kStatusIdle);
  // The engine goes on as before.
  session_.ClearTranscript();
  // An empty line answered by a newline and a prompt shows that output reaches the console again
  // and not the capture buffer.
  session_.TypeLine("");
  EXPECT_EQ(Console(), "\n>");
  EXPECT_TRUE(session_.Boxes().empty());
}

TEST_F(Recovery, AbortedMacroDefinitionLeavesTheNameTableAsItWas) {
  session_.Start();
  int names = MacroNameCount();
  session_.TypeLine("{BIG");
  std::string longLine(900, 'x');
  // Sixty lines of 900 characters, 54000 in all, are meant to overrun the macro buffer before the
  // definition is closed.
  for (int i = 0; i < 60 && !session_.Ended(); ++i) session_.TypeLine(longLine);
  EXPECT_NE(Console().find("マクロ バッファがいっぱいです"), std::string::npos);
  EXPECT_EQ(MacroNameCount(), names);
  session_.ClearTranscript();
  // A half-defined name left in the table would be taken as a macro here; the command error shows
  // that it is gone.
  session_.TypeLine("BIG");
  EXPECT_EQ(Console(), "BIG\n コマンド エラー\n>");
}

TEST_F(Recovery, GuiSideRegionKeepsItsMessageAndTheEngineItsRecoveryPoint) {
  SetCommandHandler(CMD_FS, [] { AbortCommand(MSG_ADDRESS_ERROR); });
  session_.Start();
  int passes = 0;
  bool completed = RunGuardedRegion(AfterAbort::Skip, [&] {
    ++passes;
    AbortCommand(MSG_DATA_ERROR);
  });
  // An abort makes the region return false, and with Skip the body is not run again. The message
  // stays pending instead of being printed.
  EXPECT_FALSE(completed);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(gPendingMessage, MSG_DATA_ERROR + 1);
  EXPECT_FALSE(IsRecoveryNested());
  session_.ClearTranscript();
  // This abort happens inside the engine and must land at the engine's own point, which prints the
  // message and prompts again.
  session_.TypeLine("FS");
  EXPECT_EQ(Console(), "FS\n アドレス指定が誤りです\n>");
  EXPECT_TRUE(session_.Boxes().empty());
}

TEST_F(Recovery, InnerRegionEndDoesNotDisarmTheOuterOne) {
  session_.Start();
  bool innerDone = false;
  bool outer = RunGuardedRegion(AfterAbort::Skip, [&] {
    innerDone = RunGuardedRegion(AfterAbort::Skip, [] {});
    // The inner region has ended normally, yet the outer one must still be armed, or the abort on
    // the next line would have nowhere to land and raise a box.
    EXPECT_TRUE(IsRecoveryNested());
    AbortToRecoveryPoint();
  });
  EXPECT_TRUE(innerDone);
  EXPECT_FALSE(outer);
  EXPECT_TRUE(session_.Boxes().empty()) << session_.BoxLinesUtf8();
}

TEST_F(Recovery, InnerAbortLandsInTheInnerRegion) {
  session_.Start();
  int outerPasses = 0;
  bool innerDone = true;
  bool outer = RunGuardedRegion(AfterAbort::Skip, [&] {
    ++outerPasses;
    // The abort ends only the inner body. The outer body carries on after this call, so the outer
    // region completes in a single pass.
    innerDone = RunGuardedRegion(AfterAbort::Skip, [] { AbortToRecoveryPoint(); });
  });
  EXPECT_FALSE(innerDone);
  EXPECT_TRUE(outer);
  EXPECT_EQ(outerPasses, 1);
}

TEST_F(Recovery, RegionThatStartsOverDoesSoOnce) {
  session_.Start();
  int passes = 0;
  // The body aborts on each pass: the first abort restarts it, the second ends the region with
  // false. In the second half only pass 1 aborts, so the restart completes and the result is true.
  bool completed = RunGuardedRegion(AfterAbort::RestartOnce, [&] {
    ++passes;
    AbortToRecoveryPoint();
  });
  EXPECT_FALSE(completed);
  EXPECT_EQ(passes, 2);
  passes = 0;
  EXPECT_TRUE(RunGuardedRegion(AfterAbort::RestartOnce, [&] {
    if (++passes == 1) AbortToRecoveryPoint();
  }));
  EXPECT_EQ(passes, 2);
}

TEST_F(Recovery, GuiSideAbortOutsideAnyRegionIsAnInternalError) {
  session_.Start();
  // No guarded region is armed in this entry, so the abort has no landing place and is shown in a
  // box. RETMAIN1 tells it from the start-up case below, which shows RETMAIN0.
  RunGuiEntry([] { AbortToRecoveryPoint(); });
  EXPECT_EQ(session_.BoxLinesUtf8(), "[box] ORVENTA ERROR: ABORT(RETMAIN1)\n");
}

TEST_F(Recovery, AbortBeforeTheMainRecoveryPointEndsTheEngine) {
  // Has to be installed before Start, which calls it ahead of the main recovery point.
  gEngineSeams.startUpTarget = [](int) { AbortToRecoveryPoint(); };
  session_.Start();
  EXPECT_EQ(session_.BoxLinesUtf8(), "[box] ORVENTA ERROR: ABORT(RETMAIN0)\n");
  EXPECT_TRUE(session_.Ended());
  EXPECT_EQ(gInterpreterStatus, kStatusEnded);
  EXPECT_EQ(gFatalExit & 1, 1);
}

TEST_F(Recovery, AbortWhileAStopIsPendingKeepsTheViewport) {
  SetCommandHandler(CMD_FS, [] {
    gCurrentViewport = 3;
    ResetRunState();
    // A stop can only become pending after a run, so the state has to pass through running first.
    ChangeRunState(kRunRunning);
    ChangeRunState(kRunStopPending);
    AbortToRecoveryPoint();
  });
  session_.Start();
  session_.TypeLine("FS");
  EXPECT_EQ(gCurrentViewport, 3);
  // The run state is global; without this reset the second abort could still find the stop pending
  // and keep viewport 3.
  ResetRunState();
  SetCommandHandler(CMD_FS, [] {
    gCurrentViewport = 3;
    AbortToRecoveryPoint();
  });
  session_.TypeLine("FS");
  EXPECT_EQ(gCurrentViewport, 0);
}

TEST_F(Recovery, YieldOutsideTheEngineReturnsAtOnce) {
  session_.Start();
  uint16_t status = gInterpreterStatus;
  YieldToGui();
  EXPECT_EQ(gInConsole, 0u);
  EXPECT_EQ(gInterpreterStatus, status);
}

std::vector<bool> gGuiStackCalls;
TEST_F(Recovery, OutsideCallsMoveStacksOnlyFromTheEngine) {
  SetGuiStackObserver([](bool entering) { gGuiStackCalls.push_back(entering); });
  SetCommandHandler(CMD_FS, [] { Beep(); });
  session_.Start();
  // Drops the moves recorded while the session started, so that only the beeps below count.
  gGuiStackCalls.clear();
  Beep();
  EXPECT_TRUE(gGuiStackCalls.empty());
  EXPECT_EQ(session_.Beeps(), 1);
  session_.TypeLine("FS");
  // A beep from the engine switches to the GUI stack and back, one entry for each move; the beep
  // made directly by the test recorded none.
  EXPECT_EQ(gGuiStackCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(session_.Beeps(), 2);
  // TearDown does not remove the observer.
  SetGuiStackObserver(nullptr);
}

}  // namespace
