// Hardware breaks, events and trace settings at work: a GCC program (dbg.elf) runs on the
// simulated target and stops, or records, where the settings say; where the events decide, the
// stop and the frames are checked against the program stepped through one instruction at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "target/probe/probe_calls.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

// The program run through from its entry with T: the PC of each instruction executed, in order,
// and the value of counter after it.
struct SteppedRun {
  std::vector<uint32_t> pcs;
  std::vector<uint32_t> counter;
  // The index of the nth (from 1) execution of the instruction at `pc`.
  size_t Nth(uint32_t pc, int n) const {
    for (size_t i = 0; i < pcs.size(); ++i)
      if (pcs[i] == pc && --n == 0) return i;
    ADD_FAILURE() << "not executed that often: " << std::hex << pc;
    return 0;
  }
  std::vector<uint32_t> Prefix(size_t last) const { return {pcs.begin(), pcs.begin() + last + 1}; }
};

struct Frame {
  uint32_t number, address;
  uint16_t kind;
  uint16_t code[2];
};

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

  // Steps from the entry to the HALT, then empties the trace and loads the program again.
  SteppedRun StepThrough() {
    const uint32_t counter = Symbol("counter");
    SteppedRun run;
    Run("U .");
    for (int i = 0; i < 5000 && LastStatus() != "HALT instruction executed"; ++i) {
      run.pcs.push_back(Pc());
      Run("T");
      run.counter.push_back(qmx_test::PeekWord(counter));
    }
    EXPECT_EQ(LastStatus(), "HALT instruction executed");
    Run("RESET");
    Run("L dbg.elf");
    return run;
  }
  // The instruction frames recorded, oldest first.
  static std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
    qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, static_cast<uint32_t>(QMX_TRACE_OLDEST));
    if (EmuOpenTraceEx2(request) != QMX_OK) return frames;
    uint8_t raw[QMX_FRAME_SIZE];
    while (EmuReadTraceEx2(raw) == QMX_OK) {
      const uint16_t kind = qmx::get_u16(raw, QMX_FRAME_KIND);
      if (qmx::get_u16(raw, QMX_FRAME_SIZE_CODE) == QMX_FRAME_FETCH_CODE)
        frames.push_back({qmx::get_u32(raw, QMX_FRAME_NUMBER), qmx::get_u32(raw, QMX_FRAME_ADDRESS), kind,
                          {qmx::get_u16(raw, QMX_FRAME_CODE), qmx::get_u16(raw, QMX_FRAME_CODE + 2)}});
    }
    return frames;
  }
  static std::vector<uint32_t> Addresses(const std::vector<Frame>& frames) {
    std::vector<uint32_t> out;
    for (const Frame& f : frames) out.push_back(f.address);
    return out;
  }
  // An event break right after the nth execution of the instruction at `pc`, with every
  // instruction up to it recorded.
  void ExpectEventBreakAfter(const SteppedRun& run, uint32_t pc, int n) {
    const size_t hit = run.Nth(pc, n);
    EXPECT_EQ(LastStatus(), "Break by event");
    EXPECT_EQ(Pc(), run.pcs[hit + 1]);
    EXPECT_EQ(Addresses(Frames()), run.Prefix(hit));
  }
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

TEST_F(DebugProgramEvents, AnExecutionEventBreakStopsRightAfterTheInstructionAtItsPoint) {
  const SteppedRun run = StepThrough();
  const uint32_t walk = Symbol("walk");
  Run("EP IP1 _walk");
  Run("EV BRK IP1");
  RunToStop("G");
  ExpectEventBreakAfter(run, walk, 1);
  EXPECT_EQ(gTargetRegs[6], 4u) << "the first call, walk(4)";
  // The next go runs on to the next call.
  RunToStop("G");
  ExpectEventBreakAfter(run, walk, 2);
  EXPECT_EQ(gTargetRegs[6], 3u);
}

TEST_F(DebugProgramEvents, ASequencedBreakStopsAtTheThirdPassAndAtEveryPassAfter) {
  const SteppedRun run = StepThrough();
  const uint32_t walk = Symbol("walk");
  Run("EP IP1 _walk");
  EXPECT_NE(Run("EV BRK IP1 SEQ FSEQ S1 3").find("\n Switch    = SW4\n PassCount = 3\n"), std::string::npos);
  RunToStop("G");
  EXPECT_EQ(LastStatus(), "HALT instruction executed") << "no pass without a point for the last switch";
  Run("RESET");
  Run("L dbg.elf");
  Run("EV SSW4 IP1");  // a pass at every call
  RunToStop("G");
  ExpectEventBreakAfter(run, walk, 3);
  EXPECT_EQ(gTargetRegs[6], 2u) << "the third call, walk(2)";
  RunToStop("G");
  ExpectEventBreakAfter(run, walk, 4);
  EXPECT_EQ(gTargetRegs[6], 1u) << "the condition holds on";
}

TEST_F(DebugProgramEvents, SectionModeRecordsOnlyTheInstructionsOfTheSection) {
  const SteppedRun run = StepThrough();
  Run("TRC TEUSEC");
  Run("EP IP1 100094 IP2 10010E");
  Run("EV TRSEC IR1");
  RunToStop("G");
  ASSERT_EQ(LastStatus(), "HALT instruction executed");
  std::vector<uint32_t> section;
  std::copy_if(run.pcs.begin(), run.pcs.end(), std::back_inserter(section),
               [](uint32_t pc) { return pc >= 0x100094 && pc <= 0x10010E; });
  const std::vector<Frame> frames = Frames();
  EXPECT_EQ(Addresses(frames), section);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().number, 1u);
  EXPECT_EQ(frames.back().number, section.size());

  const std::string td = Run("TD");
  Run("Q");
  EXPECT_NE(td.find("Trace Data  = 1 to " + std::to_string(section.size())), std::string::npos) << td;
  EXPECT_EQ(td.find("No Trace Data"), std::string::npos) << td;
}

TEST_F(DebugProgramEvents, TraceStartAndStopEventsRecordFromOnePointToTheOther) {
  const SteppedRun run = StepThrough();
  const uint32_t walk = Symbol("walk");
  Run("TRC TEUST TEUSP");
  Run("EP IP1 _walk IP2 10010E");
  Run("EV TRST IP1");
  Run("EV TRSP IP2");
  RunToStop("G");
  ASSERT_EQ(LastStatus(), "HALT instruction executed");
  const size_t from = run.Nth(walk, 1), to = run.Nth(0x10010E, 1);
  EXPECT_EQ(Addresses(Frames()), std::vector<uint32_t>(run.pcs.begin() + from, run.pcs.begin() + to + 1))
      << "from the start point to the stop point, both recorded, once";
}

// A trace stop on a store: the store is the last frame, with the bus cycles of its write.
TEST_F(DebugProgramEvents, ATraceStopOnAStoreRecordsTheStoreAndItsWrite) {
  const SteppedRun run = StepThrough();
  const size_t store = std::find(run.counter.begin(), run.counter.end(), 1u) - run.counter.begin();
  ASSERT_LT(store, run.pcs.size());
  const uint32_t counter = Symbol("counter");
  Run("BTRC ENABLE");
  Run("TRC TEUSP");
  Run("EP AP1 counter WR");
  Run("EV TRSP AP1");
  RunToStop("G");
  ASSERT_EQ(LastStatus(), "HALT instruction executed");
  EXPECT_EQ(Addresses(Frames()), run.Prefix(store));
  // The records of the newest frame: the store, its fetch and the two halfwords of its write.
  std::vector<std::pair<uint16_t, uint32_t>> newest;
  uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
  qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, static_cast<uint32_t>(QMX_TRACE_NEWEST));
  ASSERT_EQ(EmuOpenTraceEx2(request), QMX_OK);
  uint8_t raw[QMX_FRAME_SIZE];
  while (EmuReadTraceEx2(raw) == QMX_OK)
    newest.emplace_back(qmx::get_u16(raw, QMX_FRAME_KIND), qmx::get_u32(raw, QMX_FRAME_ADDRESS));
  ASSERT_EQ(newest.size(), 4u);
  EXPECT_EQ(newest[0].second, run.pcs[store]);
  EXPECT_EQ(newest[1], std::make_pair(uint16_t{256}, run.pcs[store]));
  EXPECT_EQ(newest[2], std::make_pair(uint16_t{257}, counter));
  EXPECT_EQ(newest[3], std::make_pair(uint16_t{257}, counter + 2));
}

TEST_F(DebugProgramEvents, TriggerAndExternalOutputEventsFireAtEachPassOfTheirPoint) {
  const SteppedRun run = StepThrough();
  const uint32_t walk = Symbol("walk");
  Run("EP IP1 _walk");
  Run("EV TRGP IP1");
  Run("EV TOUT IP1");
  const uint32_t outputs = qmx_test::ExternalOutputs();
  RunToStop("G");
  ASSERT_EQ(LastStatus(), "HALT instruction executed");
  const std::vector<Frame> frames = Frames();
  EXPECT_EQ(Addresses(frames), run.pcs);
  for (const Frame& f : frames) EXPECT_EQ(f.kind == QMX_FRAME_TRIGGER, f.address == walk) << f.number;
  EXPECT_EQ(qmx_test::ExternalOutputs() - outputs, static_cast<uint32_t>(std::count(run.pcs.begin(), run.pcs.end(), walk)));
}

TEST_F(DebugProgramEvents, AccessEventsBreakAfterTheStoreThatChangesTheVariable) {
  const SteppedRun run = StepThrough();
  const size_t store = std::find(run.counter.begin(), run.counter.end(), 1u) - run.counter.begin();
  ASSERT_LT(store, run.pcs.size());
  const uint32_t counter = Symbol("counter");
  char last_byte[16];
  std::snprintf(last_byte, sizeof last_byte, "%X", counter + 3);
  for (const char* setting : {"EV BRK AP1", "EV BRK !AP1 AR1"}) {
    SCOPED_TRACE(setting);
    Run("RESET");
    Run("L dbg.elf");
    const uint8_t zero[4] = {};
    ASSERT_TRUE(qmx_test::LoadBytes(counter, zero, sizeof zero)) << "counter is not in the file";
    Run("EP AP1 counter WR AP2 " + std::string(last_byte) + " WR");
    Run(setting);
    RunToStop("G");
    EXPECT_EQ(LastStatus(), "Break by event");
    EXPECT_EQ(Pc(), run.pcs[store + 1]);
    EXPECT_EQ(qmx_test::PeekWord(counter), 1u);
  }
}

TEST_F(DebugProgramEvents, GccsJumpToTheNextInstructionIsRecordedAsATakenBranch) {
  RunToStop("G");
  ASSERT_EQ(LastStatus(), "HALT instruction executed");
  const std::vector<Frame> frames = Frames();
  int jumps = 0;
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    if (frames[i].code[0] != 0xFF80 || frames[i].code[1] != 0x0004) continue;  // jarl .+4, lp
    ++jumps;
    EXPECT_EQ(frames[i + 1].address, frames[i].address + 4);
    EXPECT_TRUE(frames[i].kind == QMX_FRAME_BRANCH_TAKEN || frames[i].kind == QMX_FRAME_BRANCH_BOTH) << frames[i].number;
    EXPECT_TRUE(frames[i + 1].kind == QMX_FRAME_BRANCH_TARGET || frames[i + 1].kind == QMX_FRAME_BRANCH_BOTH);
  }
  EXPECT_EQ(jumps, 9);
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
