// Run, step and break; execution breakpoints; the break status.
#include "tests/probe/probe_fixture.h"
#include "tests/v850sim/program_image.h"

namespace probetest {
namespace {

using namespace simtest;

// r10 counts up forever: add 1; br back.
const Code kCountLoop = Join({AddI5(1, 10), Br(-2)});

// Reads the instruction count through the library. On a running target the QmxInfo call is itself
// a poll that lets the CPU execute its poll budget first, so asking changes the answer;
// Target().instructions() looks without advancing.
uint32_t Instructions(uint32_t handle) {
  uint8_t info[QMX_INFO_SIZE];
  EXPECT_EQ(QmxInfo(handle, info), QMX_OK);
  return qmx::get_u32(info, QMX_INFO_INSTRUCTIONS);
}

TEST_F(ProbeTest, RunsAGnuProgramToItsHalt) {
  const auto image = ReadProgramImage(TestDataPath("algo.load"));
  const auto expected = ReadExpectedResult(TestDataPath("algo.expect"));
  // The segments go in through the ordinary memory write, and the PC is then set by hand, because
  // this test does not use LoadCode.
  for (const auto& [address, bytes] : image.segments) ASSERT_EQ(Write(address, bytes), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, image.entry), QMX_OK);

  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(WaitStop());
  uint8_t info[QMX_INFO_SIZE];
  ASSERT_EQ(QmxInfo(handle_, info), QMX_OK);
  EXPECT_EQ(info[QMX_INFO_FLAGS], QMX_INFO_HALTED);
  EXPECT_EQ(qmx::get_u32(info, QMX_INFO_BREAK_STATUS), static_cast<uint32_t>(QMX_BRK_HALT));
  // HALT is a four-byte instruction and has completed, so the PC lies behind it.
  EXPECT_EQ(Reg(QMX_REG_PC), expected.halt_pc + 4);
  std::vector<uint8_t> out;
  // The program leaves its results as consecutive 32-bit words, hence four bytes for each expected
  // word and an offset of 4 * i when comparing.
  ASSERT_EQ(Read(expected.results_address, 4 * static_cast<uint32_t>(expected.words.size()), out), QMX_OK);
  for (size_t i = 0; i < expected.words.size(); ++i)
    EXPECT_EQ(qmx::get_u32(out.data(), 4 * i), expected.words[i]) << i;
}

TEST_F(ProbeTest, BreakpointTableRules) {
  EXPECT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_OK);
  EXPECT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_OK) << "setting twice is no error";
  EXPECT_EQ(qmx_test::Target().breakpoints().size(), 1u) << "and not counted";
  EXPECT_EQ(QmxRemoveBreakPoint(handle_, Spec(kRam + 8).data()), QMX_OK) << "removing an absent one";
  EXPECT_EQ(QmxSetBreakpoint(handle_, Spec(0x00080000).data()), QMX_ERR_ADDRESS);
  // kRam already holds one entry, so starting at 1 fills the table exactly to QMX_BREAKPOINT_MAX.
  // The next new address is refused until one entry is removed.
  for (uint32_t i = 1; i < QMX_BREAKPOINT_MAX; ++i) ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(kRam + 2 * i).data()), QMX_OK);
  EXPECT_EQ(QmxSetBreakpoint(handle_, Spec(0x1000).data()), QMX_ERR_BREAK_FULL);
  EXPECT_EQ(QmxRemoveBreakPoint(handle_, Spec(kRam).data()), QMX_OK);
  EXPECT_EQ(QmxSetBreakpoint(handle_, Spec(0x1000).data()), QMX_OK);

  LoadCode(kRam + 0x1000, kCountLoop);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  // The table may not change while the CPU runs, not even to remove an entry.
  EXPECT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_ERR_RUNNING);
  EXPECT_EQ(QmxRemoveBreakPoint(handle_, Spec(0x1000).data()), QMX_ERR_RUNNING);
}

TEST_F(ProbeTest, BreakpointStopsBeforeTheInstructionAndMemoryStaysTheProgramsOwn) {
  LoadCode(kRam, kCountLoop);
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(kRam + 2).data()), QMX_OK);
  std::vector<uint8_t> code;
  // Reading the code back with the breakpoint set must give the original bytes: the breakpoint is
  // not visible as a patched instruction.
  Read(kRam, 4, code);
  EXPECT_EQ(code, Bytes(kCountLoop));

  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_SOFTWARE));
  // The add at kRam has run once, giving r10 = 1, and the br at kRam + 2 has not run yet.
  EXPECT_EQ(Reg(QMX_REG_PC), kRam + 2);
  EXPECT_EQ(Reg(10), 1u);

  // The run starts on the breakpoint without testing it, and meets it once round the loop.
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  // This time the br runs first, then the add, which makes r10 = 2, and the breakpoint is met
  // again before the second br.
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(Reg(QMX_REG_PC), kRam + 2);
  EXPECT_EQ(Reg(10), 2u);
}

TEST_F(ProbeTest, BreakWhileStoppedLatchesNothing) {
  LoadCode(kRam, kCountLoop);
  // A break on a stopped target succeeds but leaves no cause behind. If it were remembered, the
  // run below would end at once with a forced break.
  EXPECT_EQ(QmxBreak(handle_), QMX_OK);
  EXPECT_EQ(BreakStatus(), 0u);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_TRUE(Running()) << "an earlier break must not stop the next run";
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);
  EXPECT_FALSE(Running());
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_FORCED));
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_FORCED)) << "reading does not clear";
  EXPECT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_EQ(BreakStatus(), 0u) << "a run clears";
}

TEST_F(ProbeTest, RunBudgetsAndPolls) {
  // The first number is how many instructions QmxRun executes before it returns, the second how
  // many each later poll executes. This makes the run deterministic without a thread or a clock.
  qmx_test::SetRunBudgets(5, 7);
  LoadCode(kRam, kCountLoop);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_EQ(QmxRun(handle_), QMX_ERR_RUNNING);
  // Still 5: the refused second QmxRun executed nothing.
  EXPECT_EQ(qmx_test::Target().instructions(), 5u);
  // QmxInfo polls once, so 5 + 7 = 12. The BreakStatus below polls again and makes it 19.
  EXPECT_EQ(Instructions(handle_), 12u);
  BreakStatus();
  EXPECT_EQ(qmx_test::Target().instructions(), 19u);
  EXPECT_EQ(QmxStep(handle_), QMX_ERR_RUNNING);

  // A run that executes nothing at once still leaves its start's breakpoint for the first poll.
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);
  // Nothing runs inside QmxRun now, and a poll allows three instructions. The loop has only two,
  // so one poll is enough to come back to kRam.
  qmx_test::SetRunBudgets(0, 3);
  LoadCode(kRam, kCountLoop);
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_OK);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_SOFTWARE));
  // The count goes on from 19 over the forced break: add and br make 21, and the third instruction
  // of the budget is not used.
  EXPECT_EQ(qmx_test::Target().instructions(), 21u) << "once round the loop, back at the breakpoint";
}

// One stepped instruction and its outcome: what QmxStep returns, the status bits expected besides
// QMX_BRK_STEP, and how far the PC moves from kRam. An advance of 0 means the instruction did not
// complete.
struct StepCase {
  const char* what;
  Code code;
  uint32_t result;
  uint32_t status;
  uint32_t pc_advance;
};

// GoogleTest finds this by its name and prints the case's label instead of the raw bytes of the
// struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class StepEnd : public ProbeTest, public testing::WithParamInterface<StepCase> {};

// The result and the status are separate answers. DBTRAP returns QMX_OK yet adds its own bit,
// while HALT returns QMX_ERR_STEP_ABNORMAL although the PC has moved on by 4.
TEST_P(StepEnd, SetsTheStepBitWithAnyOtherCause) {
  const StepCase& c = GetParam();
  LoadCode(kRam, c.code);
  EXPECT_EQ(QmxStep(handle_), c.result) << c.what;
  EXPECT_EQ(BreakStatus(), c.status | QMX_BRK_STEP) << c.what;
  EXPECT_EQ(Reg(QMX_REG_PC), kRam + c.pc_advance) << c.what;
}

// In the access error case r0 reads as 0, so the displacement -2 gives the address 0xFFFFFFFE.
// Like the illegal instruction, the load leaves the PC where it was.
INSTANTIATE_TEST_SUITE_P(
    Contract, StepEnd,
    testing::Values(StepCase{"plain", AddI5(1, 10), QMX_OK, 0, 2},
                    StepCase{"halt", Halt(), QMX_ERR_STEP_ABNORMAL, QMX_BRK_HALT, 4},
                    StepCase{"illegal", {0x07E0, 0x0060}, QMX_ERR_STEP_ABNORMAL, QMX_BRK_ILLEGAL, 0},
                    StepCase{"access error", LdW(-2, 0, 10), QMX_ERR_STEP_ABNORMAL, QMX_BRK_ACCESS_ERROR, 0},
                    StepCase{"dbtrap", Dbtrap(), QMX_OK, QMX_BRK_DBTRAP, 2}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ProbeTest, StepOntoABreakpointSetsBothBits) {
  LoadCode(kRam, kCountLoop);
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_OK);
  ASSERT_EQ(QmxStep(handle_), QMX_OK) << "the breakpoint at the start is not tested";
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_STEP));
  // The first step ran the add and stopped at kRam + 2. This one runs the br, which lands on the
  // breakpoint at kRam, so both causes are reported together.
  ASSERT_EQ(QmxStep(handle_), QMX_OK);
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_STEP | QMX_BRK_SOFTWARE));

  // A step that cannot leave a breakpoint's illegal instruction reports that, not the breakpoint.
  LoadCode(kRam, {0x07E0, 0x0060});
  ASSERT_EQ(QmxStep(handle_), QMX_ERR_STEP_ABNORMAL);
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_STEP | QMX_BRK_ILLEGAL));
}

TEST_F(ProbeTest, AbnormalStopsLeaveThePcWhereTheContractSays) {
  // 0x00080000 lies just past the flash, where nothing is mapped.
  LoadCode(kRam, Join({Movhi(8, 0, 12), LdW(0, 12, 11)}));
  // The movhi puts 8 << 16 = 0x00080000 into r12 and takes four bytes, so the load that faults
  // stands at kRam + 4.
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_ACCESS_ERROR));
  EXPECT_EQ(Reg(QMX_REG_PC), kRam + 4) << "PC at the faulting instruction";
  EXPECT_EQ(Reg(11), 0u) << "no effect";

  // The add behind the trap must not run: the PC stops on it, two bytes after the start.
  LoadCode(kRam, Join({Dbtrap(), AddI5(1, 10)}));
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_DBTRAP));
  EXPECT_EQ(Reg(QMX_REG_PC), kRam + 2) << "PC after DBTRAP";
}

}  // namespace
}  // namespace probetest
