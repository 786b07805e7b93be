// Access breaks (kind 16) and event breaks (kinds 18 and 19) evaluated by the target.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

using namespace simtest;

// One entry of the access break block. Set bits in either mask are left out of the comparison, so
// the defaults compare the whole address and no data.
struct Point {
  uint16_t kind;
  uint32_t address;
  uint32_t address_mask = 0;
  uint16_t size = QMX_SIZE_ANY;
  uint32_t data = 0;
  uint32_t data_mask = 0xFFFFFFFF;
  // 1 inverts the address comparison and 2 the data comparison.
  uint16_t invert = 0;
  // 0 matches the address space the CPU runs in here, and 0xFF matches any.
  uint16_t asid = 0xFFFF;
};

constexpr uint32_t kVar = kRam + 0x100;

// st.w r10, 0x100[r11]; ld.b 0x103[r11], r12; add 1, r13; halt
const Code kAccesses = Join({StW(10, 0x100, 11), LdB(0x103, 11, 12), AddI5(1, 13), Halt()});

class BreakTest : public ProbeTest {
 protected:
  void SetUp() override {
    ProbeTest::SetUp();
    // The store is at kRam, the load at +4, the add at +8 and the halt at +10. A stop at +4
    // therefore means just after the store, and +14 means the halt has run.
    LoadCode(kRam, kAccesses);
    ASSERT_EQ(QmxSetReg(handle_, 10, 0x80000001), QMX_OK);
    ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
  }
  // Fills both entries, the second one off unless given, and returns the target's answer so that a
  // test can also check a refusal.
  uint32_t SetAccessBreaks(uint16_t combination, Point p1, Point p2 = {QMX_ABP_OFF, 0}) {
    uint8_t block[QMX_ACCESS_BREAK_SIZE] = {};
    qmx::put_u16(block, QMX_ABP_COMBINATION, combination);
    const Point points[2] = {p1, p2};
    const size_t offsets[2] = {QMX_ABP_ENTRY_1, QMX_ABP_ENTRY_2};
    for (int i = 0; i < 2; ++i) {
      uint8_t* e = block + offsets[i];
      qmx::put_u16(e, QMX_ABP_KIND, points[i].kind);
      qmx::put_u16(e, QMX_ABP_ASID, points[i].asid);
      qmx::put_u32(e, QMX_ABP_ADDRESS, points[i].address);
      qmx::put_u32(e, QMX_ABP_ADDRESS_MASK, points[i].address_mask);
      qmx::put_u16(e, QMX_ABP_ACCESS_SIZE, points[i].size);
      qmx::put_u32(e, QMX_ABP_DATA, points[i].data);
      qmx::put_u32(e, QMX_ABP_DATA_MASK, points[i].data_mask);
      qmx::put_u16(e, QMX_ABP_INVERT, points[i].invert);
    }
    return QmxSetDataEx(handle_, QMX_KIND_ACCESS_BREAK, block, QMX_ACCESS_BREAK_SIZE);
  }
  // Runs to the next stop; the break status and the PC where it stopped.
  std::pair<uint32_t, uint32_t> RunToStop() {
    EXPECT_EQ(QmxRun(handle_), QMX_OK);
    EXPECT_TRUE(WaitStop());
    return {BreakStatus(), Reg(QMX_REG_PC)};
  }
};

using Stop = std::pair<uint32_t, uint32_t>;

TEST_F(BreakTest, DataWriteBreaksAfterTheInstruction) {
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_OR, {QMX_ABP_WRITE, kVar}), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_ACCESS, kRam + 4));
  EXPECT_EQ(qmx_test::PeekWord(kVar), 0x80000001u) << "the write happened";
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));
}

TEST_F(BreakTest, ExecutionBreakStopsBeforeTheInstruction) {
  // An execution point stops before its instruction, hence r13 is still 0, while a data point
  // stops after the access.
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_OR, {QMX_ABP_EXECUTE, kRam + 8}), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_ACCESS, kRam + 8));
  EXPECT_EQ(Reg(13), 0u);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14)) << "the run starts past it";
}

struct MatchCase {
  const char* what;
  Point point;
  bool breaks;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }

class AccessMatch : public BreakTest, public testing::WithParamInterface<MatchCase> {};

TEST_P(AccessMatch, BreaksOnlyOnAMatchingAccess) {
  const MatchCase& c = GetParam();
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_OR, c.point), QMX_OK);
  const Stop stop = RunToStop();
  EXPECT_EQ(stop.first == QMX_BRK_ACCESS, c.breaks) << c.what << " status " << std::hex << stop.first;
}

// The program writes the word 0x80000001 at kVar and reads one byte at kVar + 3. An address mask
// of 3 makes kVar match kVar + 3. Data 0x00000001 matches under 0xFF000000 because the differing
// top byte is ignored. Inverting kVar leaves no write to match, as the one write goes there.
// Inverting kRam would match that write, but ASID 5 still rules it out, so inversion does not
// reach the ASID. Tests are named by index, because gtest allows no blanks in names.
INSTANTIATE_TEST_SUITE_P(
    Contract, AccessMatch,
    testing::Values(
        MatchCase{"read of the byte", {QMX_ABP_READ, kVar + 3}, true},
        MatchCase{"read elsewhere", {QMX_ABP_READ, kVar}, false},
        MatchCase{"address mask", {QMX_ABP_READ, kVar, 0x3}, true},
        MatchCase{"inverted address", {QMX_ABP_WRITE, kVar, 0, QMX_SIZE_ANY, 0, 0xFFFFFFFF, 1}, false},
        MatchCase{"any access", {QMX_ABP_ANY, kVar + 3}, true},
        MatchCase{"size word", {QMX_ABP_WRITE, kVar, 0, 4}, true},
        MatchCase{"size halfword", {QMX_ABP_WRITE, kVar, 0, 2}, false},
        MatchCase{"data match", {QMX_ABP_WRITE, kVar, 0, QMX_SIZE_ANY, 0x80000001, 0}, true},
        MatchCase{"data mismatch", {QMX_ABP_WRITE, kVar, 0, QMX_SIZE_ANY, 0x80000002, 0}, false},
        MatchCase{"data under mask", {QMX_ABP_WRITE, kVar, 0, QMX_SIZE_ANY, 0x00000001, 0xFF000000}, true},
        MatchCase{"inverted data", {QMX_ABP_WRITE, kVar, 0, QMX_SIZE_ANY, 0x80000002, 0, 2}, true},
        MatchCase{"the CPU's ASID", {QMX_ABP_EXECUTE, kRam + 8, 0, QMX_SIZE_ANY, 0, 0xFFFFFFFF, 0, 0}, true},
        MatchCase{"ASID FF: any", {QMX_ABP_READ, kVar + 3, 0, QMX_SIZE_ANY, 0, 0xFFFFFFFF, 0, 0xFF}, true},
        MatchCase{"another ASID", {QMX_ABP_EXECUTE, kRam + 8, 0, QMX_SIZE_ANY, 0, 0xFFFFFFFF, 0, 5}, false},
        MatchCase{"another ASID, inverted address",
                  {QMX_ABP_WRITE, kRam, 0, QMX_SIZE_ANY, 0, 0xFFFFFFFF, 1, 5}, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(BreakTest, AfterCountsPointTwoOnlyOncePointOneHit) {
  // Point 2 (execution at +8) is passed once before point 1 (write) in the second round.
  LoadCode(kRam, Join({AddI5(1, 13), StW(10, 0x100, 11), Br(-6)}));
  // The run passes point 2 at kRam before point 1 has hit. The store then hits point 1, the branch
  // goes back to kRam, and this time point 2 stops the run before the second add, with r13 at 1.
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AFTER, {QMX_ABP_WRITE, kVar}, {QMX_ABP_EXECUTE, kRam}), QMX_OK);
  const Stop stop = RunToStop();
  EXPECT_EQ(stop, Stop(QMX_BRK_ACCESS, kRam));
  EXPECT_EQ(Reg(13), 1u) << "the first pass of point 2 did not count";

  // Point 1 at the instruction the run starts with still counts, though it cannot stop there.
  LoadCode(kRam, kAccesses);
  // The last stop left the PC at kRam. Here the store satisfies both points, first as an executed
  // instruction and then as a write, so one instruction is enough for the sequence.
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AFTER, {QMX_ABP_EXECUTE, kRam}, {QMX_ABP_WRITE, kVar}), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_ACCESS, kRam + 4));
}

TEST_F(BreakTest, AndNeedsBothPointsInOneInstruction) {
  // The load at +4 is both the executed instruction and the read. The stop comes after it, at +8,
  // since the read has to happen first.
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AND, {QMX_ABP_EXECUTE, kRam + 4}, {QMX_ABP_READ, kVar + 3}), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_ACCESS, kRam + 8));
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam), QMX_OK);
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AND, {QMX_ABP_EXECUTE, kRam}, {QMX_ABP_READ, kVar + 3}), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));
}

TEST_F(BreakTest, AccessBreakBlockIsKeptAsWritten) {
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AND, {QMX_ABP_READ, 0x1234, 0xF}), QMX_OK);
  uint8_t block[QMX_ACCESS_BREAK_SIZE];
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_ACCESS_BREAK, block, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u16(block, QMX_ABP_COMBINATION), QMX_ABP_AND);
  EXPECT_EQ(qmx::get_u32(block + QMX_ABP_ENTRY_1, QMX_ABP_ADDRESS), 0x1234u);
  EXPECT_EQ(qmx::get_u32(block + QMX_ABP_ENTRY_1, QMX_ABP_ADDRESS_MASK), 0xFu);
  EXPECT_EQ(SetAccessBreaks(QMX_ABP_OR, {7, 0}), QMX_ERR_PARAMETER);
  // The block still holds the valid contents read back above, so it is the length of 97 that is
  // refused, with a different error from the one for the bad kind 7.
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_ACCESS_BREAK, block, 97), QMX_ERR_DATA_KIND);
}

// ---------------------------------------------------------------- events

class EventTest : public BreakTest {
 protected:
  void Apply() { events_.Apply(handle_); }
  // Collects settings that reach the target through Apply. They stay between calls, so a test
  // changes just what differs before it applies them again.
  EventBlocks events_;
};

TEST_F(EventTest, ExecutionPointBreaksAfterTheInstruction) {
  events_.SetPoint(true, 2, kRam + 8);
  // SetAction takes bit masks in the order execution points, execution ranges, access points,
  // access ranges; a last argument of 1 makes the action wait for the sequencer.
  events_.SetAction(QMX_ACTION_BREAK, 1u << 2);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 10));
  EXPECT_EQ(Reg(13), 1u) << "the add at the point ran";
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));

  // A run that starts at the point stops after its first instruction; so does a step.
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam + 8), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 10));
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam + 8), QMX_OK);
  ASSERT_EQ(QmxStep(handle_), QMX_OK);
  EXPECT_EQ(BreakStatus(), QMX_BRK_EVENT | QMX_BRK_STEP);
}

TEST_F(EventTest, PointsWithoutABreakActionDoNothing) {
  events_.SetPoint(true, 0, kRam + 8);
  events_.SetAction(QMX_ACTION_BREAK, 1u << 1);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));
}

TEST_F(EventTest, PointsBeyondTheResourcesAreIgnored) {
  uint8_t resources[QMX_RESOURCES_SIZE];
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_RESOURCES, resources, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u16(resources, 0), 8u);
  EXPECT_EQ(qmx::get_u16(resources, 2), 4u);
  events_.SetPoint(true, 9, kRam + 8);
  events_.SetAction(QMX_ACTION_BREAK, 1u << 9);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));
}

TEST_F(EventTest, AccessPointBreaksAfterTheAccess) {
  events_.SetPoint(false, 1, kVar + 3, QMX_EVC_EQ, QMX_EVA_READ);
  events_.SetAction(QMX_ACTION_BREAK, 0, 0, 1u << 1);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 8));
}

struct PointCase {
  const char* what;
  void (*set)(EventBlocks&);
  Stop stop;
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.what; }

class EventPointMatch : public EventTest, public testing::WithParamInterface<PointCase> {};

TEST_P(EventPointMatch, StopsAfterTheFirstMatchingInstruction) {
  GetParam().set(events_);
  Apply();
  EXPECT_EQ(RunToStop(), GetParam().stop);
}

INSTANTIATE_TEST_SUITE_P(
    Contract, EventPointMatch,
    testing::Values(
        PointCase{"above the point",
                  [](EventBlocks& e) {
                    // Instructions start at kRam, +4, +8 and +10, so the add at +8 is the first
                    // one above +6.
                    e.SetPoint(true, 0, kRam + 6, QMX_EVC_GT);
                    e.SetAction(QMX_ACTION_BREAK, 1);
                  },
                  {QMX_BRK_EVENT, kRam + 10}},
        PointCase{"execution range IR2: points 3 and 4",
                  [](EventBlocks& e) {
                    // Range n, counted from 0, takes points 2n and 2n + 1 as its ends, so bit 1
                    // means points 2 and 3. The load at +4 lies below +5, and the add at +8 is
                    // inside.
                    e.SetPoint(true, 2, kRam + 5);
                    e.SetPoint(true, 3, kRam + 9);
                    e.SetAction(QMX_ACTION_BREAK, 0, 1u << 1);
                  },
                  {QMX_BRK_EVENT, kRam + 10}},
        PointCase{"a word write that starts below the access range AR1",
                  [](EventBlocks& e) {
                    // The write covers kVar to kVar + 3 but is compared by its start, kVar, which
                    // is below the range. The byte read at kVar + 3 is inside but is no write.
                    e.SetPoint(false, 0, kVar + 1, QMX_EVC_EQ, QMX_EVA_WRITE);
                    e.SetPoint(false, 1, kVar + 3, QMX_EVC_EQ, QMX_EVA_WRITE);
                    e.SetAction(QMX_ACTION_BREAK, 0, 0, 0, 1);
                  },
                  {QMX_BRK_HALT, kRam + 14}},
        PointCase{"the CPU's address space",
                  [](EventBlocks& e) {
                    e.SetPoint(true, 0, kRam + 8, QMX_EVC_EQ, QMX_EVA_ANY, 0);
                    e.SetAction(QMX_ACTION_BREAK, 1);
                  },
                  {QMX_BRK_EVENT, kRam + 10}},
        PointCase{"another address space",
                  [](EventBlocks& e) {
                    e.SetPoint(true, 0, kRam + 8, QMX_EVC_EQ, QMX_EVA_ANY, 5);
                    e.SetAction(QMX_ACTION_BREAK, 1);
                  },
                  {QMX_BRK_HALT, kRam + 14}},
        PointCase{"ASID FF: any address space",
                  [](EventBlocks& e) {
                    e.SetPoint(true, 0, kRam + 8, QMX_EVC_EQ, QMX_EVA_ANY, 0xFF);
                    e.SetAction(QMX_ACTION_BREAK, 1);
                  },
                  {QMX_BRK_EVENT, kRam + 10}},
        PointCase{"an access point in another address space",
                  [](EventBlocks& e) {
                    e.SetPoint(false, 0, kVar + 3, QMX_EVC_EQ, QMX_EVA_READ, 5);
                    e.SetAction(QMX_ACTION_BREAK, 0, 0, 1);
                  },
                  {QMX_BRK_HALT, kRam + 14}},
        PointCase{"an execution range with an end in another address space",
                  [](EventBlocks& e) {
                    e.SetPoint(true, 2, kRam + 5);
                    // One end in the wrong address space is enough to keep the range from
                    // matching, though its addresses include the add.
                    e.SetPoint(true, 3, kRam + 9, QMX_EVC_EQ, QMX_EVA_ANY, 5);
                    e.SetAction(QMX_ACTION_BREAK, 0, 1u << 1);
                  },
                  {QMX_BRK_HALT, kRam + 14}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// add 1, r13 at kRam (IP1 below), nop at kRam + 2 (IP2), br back.
const Code kCountingLoop = Join({AddI5(1, 13), Nop(), Br(-4)});

class SequencerTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    // The loop has no halt, so the tests rely on an event or QmxBreak to end a run. r13 counts the
    // rounds.
    LoadCode(kRam, kCountingLoop);
    events_.SetPoint(true, 0, kRam);
    events_.SetPoint(true, 1, kRam + 2);
    qmx_test::SetRunBudgets(1000, 1000);
  }
  // The first two are masks for points 0 and 1. kSw4 is an index from 0: the sequence starts at
  // the fourth switch, so one hit of that switch is a whole pass.
  static constexpr uint16_t kIp1 = 1, kIp2 = 2, kSw4 = 3;
};

TEST_F(SequencerTest, TheBreakWaitsForThePassCount) {
  events_.SetAction(QMX_ACTION_SWITCH_4, kIp1);
  events_.SetAction(QMX_ACTION_BREAK, kIp1, 0, 0, 0, 1);
  // Each add is one pass, so the condition comes true at the third, and the break fires on that
  // same hit with the PC just after the add.
  events_.SetSequencer(kSw4, 3);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 2));
  EXPECT_EQ(Reg(13), 3u) << "the third pass, not the first";
  // The condition holds on: the next hit stops again.
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 2));
  EXPECT_EQ(Reg(13), 4u);

  // Writing the actions starts the sequencer again; a pass count of 0 counts as 1.
  events_.SetSequencer(kSw4, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 2));
  EXPECT_EQ(Reg(13), 5u);

  // Off, the condition always holds.
  qmx::put_u16(events_.actions, QMX_EVA_SEQUENCER, 0);
  events_.SetAction(QMX_ACTION_SWITCH_4, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 2));
  EXPECT_EQ(Reg(13), 6u);
}

TEST_F(SequencerTest, SwitchesAdvanceInTurnAndABreakWithoutPointsFiresWhenTheConditionComesTrue) {
  // From SW1: add (SSW1), nop (SSW2), add (SSW3), nop (SSW4) is one pass; SSW3 shares SSW1's
  // point but counts only in its turn.
  events_.SetAction(QMX_ACTION_SWITCH_1, kIp1);
  events_.SetAction(QMX_ACTION_SWITCH_2, kIp2);
  events_.SetAction(QMX_ACTION_SWITCH_3, kIp1);
  events_.SetAction(QMX_ACTION_SWITCH_4, kIp2);
  events_.SetAction(QMX_ACTION_BREAK, 0, 0, 0, 0, 1);
  // One pass takes two rounds of the loop: add, nop, add, nop. Two passes take four rounds, so r13
  // is 4 and the stop is after the fourth nop.
  events_.SetSequencer(0, 2);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 4));
  EXPECT_EQ(Reg(13), 4u) << "after the second pass's last switch";
  // The condition holds on, but does not come true again.
  qmx_test::SetRunBudgets(100, 0);
  // A break without points fires on the change from false to true. Nothing restarts the sequencer
  // here, so the run keeps going until QmxBreak.
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_TRUE(Running());
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);

  // From SW3 a pass is add (SSW3), nop (SSW4).
  events_.SetSequencer(2, 1);
  Apply();
  qmx_test::SetRunBudgets(1000, 1000);
  // QmxBreak can leave the PC anywhere in the loop and r13 at a count not known here, so both are
  // set again.
  ASSERT_EQ(QmxSetReg(handle_, 13, 0), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 4));
  EXPECT_EQ(Reg(13), 1u);
}

TEST_F(SequencerTest, TheClearStartsTheSequenceAgain) {
  // SSW4 at the add makes the condition true; SCLR at the nop clears it at once.
  events_.SetAction(QMX_ACTION_SWITCH_4, kIp1);
  events_.SetAction(QMX_ACTION_SEQUENCER_CLEAR, kIp2);
  events_.SetAction(QMX_ACTION_BREAK, 0, 0, 0, 0, 1);
  events_.SetSequencer(kSw4, 2);
  Apply();
  qmx_test::SetRunBudgets(100, 0);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_TRUE(Running()) << "two passes never follow each other without a clear between";
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);

  // With one pass needed, the add makes the condition true, the nop clears it and the next add
  // makes it true again. That new change is what lets a break without points fire twice, unlike in
  // the test above.
  events_.SetSequencer(kSw4, 1);
  Apply();
  qmx_test::SetRunBudgets(1000, 1000);
  ASSERT_EQ(QmxSetReg(handle_, 13, 0), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 2));
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 2)) << "cleared at the nop, true again at the add";
  EXPECT_EQ(Reg(13), 2u);
}

TEST_F(SequencerTest, ExternalOutputsCountTheirFirings) {
  events_.SetAction(QMX_ACTION_EXTERNAL_OUTPUT, kIp2);
  events_.SetAction(QMX_ACTION_BREAK, kIp1);
  Apply();
  const uint32_t start = qmx_test::ExternalOutputs();
  for (int i = 0; i < 3; ++i) RunToStop();
  EXPECT_EQ(qmx_test::ExternalOutputs() - start, 2u) << "the nop ran twice between the three stops";

  // Waiting for the sequencer: only from the second pass of the add on.
  events_.SetAction(QMX_ACTION_SWITCH_4, kIp1);
  events_.SetAction(QMX_ACTION_EXTERNAL_OUTPUT, kIp2, 0, 0, 0, 1);
  // The runs start at the nop, where the last stop left the PC. Run 1 passes the nop and makes
  // pass 1 at the add; run 2 passes the nop and makes pass 2; run 3 passes the nop with the
  // condition true, which is the single output counted.
  events_.SetSequencer(kSw4, 2);
  Apply();
  const uint32_t counted = qmx_test::ExternalOutputs();
  for (int i = 0; i < 3; ++i) RunToStop();
  EXPECT_EQ(qmx_test::ExternalOutputs() - counted, 1u);
}

TEST_F(EventTest, TraceStartAndStopActions) {
  events_.SetPoint(true, 0, kRam + 4);
  events_.SetPoint(true, 1, kRam + 8);
  events_.SetAction(QMX_ACTION_TRACE_START, 1);
  events_.SetAction(QMX_ACTION_TRACE_STOP, 2);
  Apply();
  uint8_t mode[QMX_TRACE_MODE_SIZE];
  // The mode block is read first and written back with one field changed, so its other settings
  // stay as they were.
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_TRACE_MODE, mode, 0), QMX_OK);
  qmx::put_u16(mode, QMX_TRC_START_MODE, 1);
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_TRACE_MODE, mode, 0), QMX_OK);
  ASSERT_EQ(QmxTrace(handle_, 1), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT | QMX_BRK_TRACE_ENDED, kRam + 14));
  uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
  qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, static_cast<uint32_t>(QMX_TRACE_OLDEST));
  ASSERT_EQ(QmxOpenTraceEx2(handle_, request), QMX_OK);
  uint8_t frame[QMX_FRAME_SIZE];
  std::vector<uint32_t> pcs;
  while (QmxReadTraceEx2(handle_, frame) == QMX_OK) pcs.push_back(qmx::get_u32(frame, QMX_FRAME_ADDRESS));
  // The store at kRam comes before the start point and the halt after the stop point, so neither
  // is traced; the instructions at the two points are.
  EXPECT_EQ(pcs, (std::vector<uint32_t>{kRam + 4, kRam + 8})) << "from the start point to the stop point";
}

}  // namespace
}  // namespace probetest
