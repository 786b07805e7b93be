// Hardware breaks, events and trace settings at work: a GCC program (dbg.elf) runs on the
// simulated target and stops, or records, where the settings say.
#include <gtest/gtest.h>

#include <string>

#include "debuginfo/symbol_store.h"
#include "engine/engine_state.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "target/probe_calls.h"
#include "target/registers.h"
#include "tests/target/target_session.h"

namespace {

class DebugProgramEvents : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
    WriteTestFile("dbg.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
    Run("L dbg.elf");
  }
  // The line, then the front end's ticks until the target has stopped.
  std::string RunToStop(const std::string& line) {
    std::string out = TargetSessionTest::RunToStop(line);
    EXPECT_EQ(gRunState, kRunStopped);
    return out;
  }
  static uint32_t Symbol(const char* name) {
    uint32_t address = 0;
    EXPECT_TRUE(LookupSymbolAddress(name, &address)) << name;
    return address;
  }
  std::string LastStatus() const {
    return session_->StatusTexts().empty() ? std::string() : session_->StatusTexts().back();
  }
  static uint32_t Pc() { return gTargetRegs[kRowPc]; }
};

TEST_F(DebugProgramEvents, ADataWriteBreakStopsRightAfterTheStoreToTheVariable) {
  const uint32_t counter = Symbol("counter");
  Run("BH ABP1 counter DW");
  std::string stop = RunToStop("G");
  EXPECT_EQ(LastStatus(), "Break by access break");
  // walk(0) has just stored counter + 1: the PC stands on the instruction after the store.
  EXPECT_EQ(qmx_test::PeekWord(counter), 1u);
  EXPECT_EQ(gTargetRegs[10], counter) << "the store's base register";
  EXPECT_EQ(gTargetRegs[6], 0u) << "in walk(0)";
  const uint32_t walk = Symbol("walk");
  EXPECT_GT(Pc(), walk);
  EXPECT_LT(Pc(), walk + 0x100);
  EXPECT_NE(stop.find("_walk+"), std::string::npos) << stop;

  // Switched off, the program runs to its end.
  Run("BH !ABP1");
  RunToStop("G");
  EXPECT_EQ(LastStatus(), "HALT instruction executed");
}

TEST_F(DebugProgramEvents, AnExecutionEventWithTheBreakActionStopsAtItsAddress) {
  const uint32_t walk = Symbol("walk");
  Run("EP IP1 walk");
  Run("EV BRK IP1");
  RunToStop("G");
  EXPECT_EQ(Pc(), walk);
  EXPECT_EQ(LastStatus(), "Break by event");
  EXPECT_EQ(gTargetRegs[6], 4u) << "the first call, walk(4)";
  // The next go runs on to the next call.
  RunToStop("G");
  EXPECT_EQ(Pc(), walk);
  EXPECT_EQ(gTargetRegs[6], 3u);
}

TEST_F(DebugProgramEvents, ATraceModeWithAStartAddressRecordsFromThere) {
  const uint32_t walk = Symbol("walk");
  Run("TRC PCADDR walk");
  RunToStop("G");
  ASSERT_EQ(LastStatus(), "HALT instruction executed");
  uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
  qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, static_cast<uint32_t>(QMX_TRACE_OLDEST));
  ASSERT_EQ(EmuOpenTraceEx2(request), QMX_OK);
  uint8_t frame[QMX_FRAME_SIZE] = {};
  ASSERT_EQ(EmuReadTraceEx2(frame), QMX_OK);
  EXPECT_EQ(qmx::get_u32(frame, QMX_FRAME_ADDRESS), walk) << "the oldest frame is the start address";

  // Without a start address the run records from its first instruction.
  Run("TRC FORCE");
  Run("RESET");  // empties the trace memory
  Run("L dbg.elf");
  const uint32_t entry = Pc();
  RunToStop("G");
  ASSERT_EQ(EmuOpenTraceEx2(request), QMX_OK);
  ASSERT_EQ(EmuReadTraceEx2(frame), QMX_OK);
  EXPECT_EQ(qmx::get_u32(frame, QMX_FRAME_ADDRESS), entry);
}

}  // namespace
