// Trace recording and the open/read contract.
#include "tests/probe/probe_fixture.h"
#include "tests/v850sim/program_image.h"

namespace probetest {
namespace {

using namespace simtest;

// A trace frame decoded from its raw record, so that tests can compare fields by name.
// Instruction, data and bus frames share this one layout, and kind tells which of the other fields
// matter.
struct Frame {
  int32_t number;
  uint32_t address, data;
  uint16_t kind, size_code, branch, access;
  uint16_t code0;
  uint32_t time_low, time_high;
  uint32_t events;  // bus frames: the event index bytes
  uint16_t status;
};

class TraceTest : public ProbeTest {
 protected:
  // Chooses the frame that the next ReadFrame returns. The number may be a frame number or one of
  // the QMX_TRACE_ position constants, and the result is handed back unchecked because several
  // tests expect a refusal.
  uint32_t Open(int32_t frame, uint16_t mode = QMX_TRACE_HISTORY_TIME) {
    uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
    qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, static_cast<uint32_t>(frame));
    qmx::put_u16(request, QMX_TRACE_OPEN_MODE, mode);
    qmx::put_u16(request, 18, 128);
    return QmxOpenTraceEx2(handle_, request);
  }
  uint32_t ReadFrame(Frame& f) {
    uint8_t raw[QMX_FRAME_SIZE];
    const uint32_t result = QmxReadTraceEx2(handle_, raw);
    // The values are assigned by position, so their order here must follow the order of the fields
    // in Frame. Each successful read moves the probe on to the next frame.
    f = {static_cast<int32_t>(qmx::get_u32(raw, QMX_FRAME_NUMBER)), qmx::get_u32(raw, QMX_FRAME_ADDRESS),
         qmx::get_u32(raw, QMX_FRAME_DATA), qmx::get_u16(raw, QMX_FRAME_KIND), qmx::get_u16(raw, QMX_FRAME_SIZE_CODE),
         qmx::get_u16(raw, QMX_FRAME_BRANCH), qmx::get_u16(raw, QMX_FRAME_ACCESS), qmx::get_u16(raw, QMX_FRAME_CODE),
         qmx::get_u32(raw, QMX_FRAME_TIME_LOW), qmx::get_u32(raw, QMX_FRAME_TIME_HIGH),
         qmx::get_u32(raw, QMX_FRAME_BUS_EVENTS), qmx::get_u16(raw, QMX_FRAME_BUS_STATUS)};
    return result;
  }
  // Reads from the oldest frame until the probe reports anything but QMX_OK. A refused open gives
  // an empty list, so callers check the size before they index into it.
  std::vector<Frame> ReadAll(uint16_t mode = QMX_TRACE_HISTORY_TIME) {
    std::vector<Frame> frames;
    if (Open(QMX_TRACE_OLDEST, mode) != QMX_OK) return frames;
    Frame f;
    while (ReadFrame(f) == QMX_OK) frames.push_back(f);
    return frames;
  }
  // Runs `instructions` instructions with trace on and stops the target.
  void RunTraced(const Code& code, uint64_t instructions) {
    // The poll budget of 0 makes the count exact: everything runs inside QmxRun and later calls
    // add nothing. A program that halts earlier records fewer frames, and the break is still
    // accepted. A failed ASSERT in this helper leaves only the helper, not the test that called
    // it.
    LoadCode(kRam, code);
    qmx_test::SetRunBudgets(instructions, 0);
    ASSERT_EQ(QmxTrace(handle_, 1), QMX_OK);
    ASSERT_EQ(QmxRun(handle_), QMX_OK);
    ASSERT_EQ(QmxBreak(handle_), QMX_OK);
    ASSERT_EQ(QmxTrace(handle_, 0), QMX_OK);
  }
  // Data trace 1 alone, at one address.
  void TraceDataAt(uint32_t address) {
    // The mask and the address space stay 0, and data trace 2 and the trigger address stay off, so
    // the only extra frames come from accesses to the word at this address.
    uint8_t trigger[QMX_TRIGGER_SIZE] = {};
    qmx::put_u16(trigger, QMX_TRIGGER_SELECTOR, 1);
    qmx::put_u32(trigger, QMX_TRIGGER_DT1_ADDRESS, address);
    qmx::put_u16(trigger, QMX_TRIGGER_DT1_ENABLE, 1);
    ASSERT_EQ(QmxSetTrigPointEx(handle_, trigger), QMX_OK);
  }
  // Reads the block, edits it and writes it back, so fields the edit does not touch keep their
  // current values. The parameter is a plain function pointer, which means a lambda passed here
  // cannot capture anything.
  void SetTraceMode(void (*edit)(uint8_t*)) {
    uint8_t block[QMX_TRACE_MODE_SIZE];
    ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_TRACE_MODE, block, 0), QMX_OK);
    edit(block);
    ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_TRACE_MODE, block, QMX_TRACE_MODE_SIZE), QMX_OK);
  }
};

// Two instructions of two bytes each: the add at kRam, and a br at kRam + 2 that goes back by 2.
// Even frame indexes are therefore adds and odd ones are branches.
const Code kLoop = Join({AddI5(1, 10), Br(-2)});
// Eight additions, then back to the first.
const Code kStraight = Join({AddI5(1, 10), AddI5(1, 10), AddI5(1, 10), AddI5(1, 10), AddI5(1, 10), AddI5(1, 10),
                             AddI5(1, 10), AddI5(1, 10), Br(-16)});

TEST_F(TraceTest, EmptyTraceOpensWith95) {
  EXPECT_EQ(Open(QMX_TRACE_OLDEST), QMX_TRACE_EMPTY);
  Frame f;
  // Reading after the refused open is allowed and reports the end at once.
  EXPECT_EQ(ReadFrame(f), QMX_TRACE_END);
}

TEST_F(TraceTest, OneFramePerInstructionNumberedFromOneWithBranchKinds) {
  RunTraced(kLoop, 6);
  const auto frames = ReadAll();
  ASSERT_EQ(frames.size(), 6u);
  // The first add was entered by the run itself and is plain. Every later add was reached through
  // the br, so it is marked as a branch target.
  const uint16_t kinds[] = {QMX_FRAME_PLAIN, QMX_FRAME_BRANCH_TAKEN, QMX_FRAME_BRANCH_TARGET,
                            QMX_FRAME_BRANCH_TAKEN, QMX_FRAME_BRANCH_TARGET, QMX_FRAME_BRANCH_TAKEN};
  // Numbers count from 1 but time tags from 0, so the frame at index i has number i + 1 and time
  // i.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(frames[i].number, i + 1);
    EXPECT_EQ(frames[i].address, kRam + (i % 2) * 2);
    EXPECT_EQ(frames[i].kind, kinds[i]) << i;
    EXPECT_EQ(frames[i].size_code, QMX_FRAME_FETCH_CODE);
    EXPECT_EQ(frames[i].code0, kLoop[i % 2]);
    EXPECT_EQ(frames[i].time_low, static_cast<uint32_t>(i)) << "one 100 ns cycle per instruction";
    EXPECT_EQ(frames[i].time_high, 0u);
  }
  // The low byte names the branch that this instruction takes, the high byte the one that led to
  // it. The br at index 1 fills the low byte, and the add it jumps to, at index 2, the high byte.
  EXPECT_EQ(frames[1].branch, QMX_BRANCH_BCOND);
  EXPECT_EQ(frames[2].branch, QMX_BRANCH_BCOND << 8);
}

TEST_F(TraceTest, OpenPositionsAndReadAdvancesToTheEnd) {
  RunTraced(kLoop, 6);
  Frame f;
  // Opening only sets the position; the first read then returns frame 3 itself, not the one after
  // it.
  ASSERT_EQ(Open(3), QMX_OK);
  ASSERT_EQ(ReadFrame(f), QMX_OK);
  EXPECT_EQ(f.number, 3);
  ASSERT_EQ(Open(QMX_TRACE_NEWEST), QMX_OK);
  ASSERT_EQ(ReadFrame(f), QMX_OK);
  EXPECT_EQ(f.number, 6);
  // Frame 6 was the newest, so the read has moved past the end.
  EXPECT_EQ(ReadFrame(f), QMX_TRACE_END);
  ASSERT_EQ(Open(100), QMX_OK);
  ASSERT_EQ(ReadFrame(f), QMX_OK);
  EXPECT_EQ(f.number, 6) << "clamped to the newest";
  ASSERT_EQ(Open(-5), QMX_OK);
  ASSERT_EQ(ReadFrame(f), QMX_OK);
  EXPECT_EQ(f.number, 1) << "clamped to the oldest";

  // In this mode the frame itself is still delivered, but all bits of its time tag are set to mark
  // that there is none.
  ASSERT_EQ(Open(2, QMX_TRACE_HISTORY), QMX_OK);
  ASSERT_EQ(ReadFrame(f), QMX_OK);
  EXPECT_EQ(f.time_low, 0xFFFFFFFFu) << "history without time tags";
  EXPECT_EQ(f.time_high, 0xFFu);
  // The second argument is the mode, and 2 is not accepted although frame 2 exists.
  EXPECT_EQ(Open(2, 2), QMX_ERR_PARAMETER);
}

TEST_F(TraceTest, OpenWhileRecordingAndRunningIsRefused) {
  LoadCode(kRam, kLoop);
  // Four instructions are recorded at once, and the target then counts as running without
  // executing more. The refusal below is therefore about recording, not about an empty trace.
  qmx_test::SetRunBudgets(4, 0);
  ASSERT_EQ(QmxTrace(handle_, 1), QMX_OK);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_EQ(Open(QMX_TRACE_OLDEST), QMX_TRACE_RECORDING);
  ASSERT_EQ(QmxTrace(handle_, 0), QMX_OK);
  EXPECT_EQ(Open(QMX_TRACE_OLDEST), QMX_OK) << "readable while running once recording is off";
}

TEST_F(TraceTest, RunsStopsAndMemoryAccessesKeepTheTraceInitAndResetClearIt) {
  RunTraced(kLoop, 6);
  std::vector<uint8_t> out;
  Read(kRam, 4, out);
  // Puts the PC back to the start of the loop so that the second run records the same six
  // instructions.
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam), QMX_OK);
  ASSERT_EQ(QmxTrace(handle_, 1), QMX_OK);
  // The budgets from RunTraced still hold, so this run adds six more frames to the first six and
  // the numbers go on to 12.
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);
  auto frames = ReadAll();
  ASSERT_EQ(frames.size(), 12u);
  EXPECT_EQ(frames.back().number, 12);

  // Init keeps memory and registers but empties the trace, and the frame numbers start again at 1.
  ASSERT_EQ(QmxInit(handle_), QMX_OK);
  EXPECT_EQ(Open(QMX_TRACE_OLDEST), QMX_TRACE_EMPTY);
  RunTraced(kLoop, 2);
  frames = ReadAll();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].number, 1) << "numbering starts again";

  ASSERT_EQ(QmxReset(handle_), QMX_OK);
  EXPECT_EQ(Open(QMX_TRACE_OLDEST), QMX_TRACE_EMPTY);
}

TEST_F(TraceTest, AFullRingWrapsBehindAnOverflowFrame) {
  v850sim::BoardConfig board = v850sim::DefaultBoard();
  // The capacity is part of the board, so the probe is rebuilt with the new configuration and then
  // opened again before anything is recorded.
  board.trace_capacity = 16;
  qmx_test::ResetProbe(board);
  OpenProbe();
  RunTraced(kLoop, 40);
  const auto frames = ReadAll();
  // Of 40 instructions the ring keeps the last 16, numbers 25 to 40. One overflow frame in front
  // stands for the lost ones and carries the number of the last of them, 40 - 16 = 24.
  ASSERT_EQ(frames.size(), 17u);
  EXPECT_EQ(frames[0].kind, QMX_FRAME_OVERFLOW);
  EXPECT_EQ(frames[0].number, 24);
  EXPECT_EQ(frames[1].number, 25);
  EXPECT_EQ(frames.back().number, 40);
}

TEST_F(TraceTest, StartAndStopAddressesWithDelay) {
  // Recording begins at kRam + 4. The instruction at the stop address is still recorded, and the
  // delay adds two more after it.
  SetTraceMode([](uint8_t* b) {
    qmx::put_u16(b, QMX_TRC_START_MODE, 1);
    qmx::put_u16(b, QMX_TRC_START_AT_ADDRESS, 1);
    qmx::put_u32(b, QMX_TRC_START_ADDRESS, kRam + 4);
    qmx::put_u16(b, QMX_TRC_STOP_AT_ADDRESS, 1);
    qmx::put_u32(b, QMX_TRC_STOP_ADDRESS, kRam + 8);
    qmx::put_u16(b, QMX_TRC_DELAY_ENABLE, 1);
    qmx::put_u32(b, QMX_TRC_DELAY_COUNT, 2);
  });
  LoadCode(kRam, kStraight);
  // Thirty instructions are more than three rounds of the nine-instruction loop, so the start
  // address is passed several times. Recording must not begin again after it has ended.
  qmx_test::SetRunBudgets(30, 0);
  ASSERT_EQ(QmxTrace(handle_, 1), QMX_OK);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  // This status does not mean that the CPU has stopped: it reports the end of the trace while the
  // target is still running, so it must be read together with the running state.
  EXPECT_EQ(BreakStatus(), static_cast<uint32_t>(QMX_BRK_TRACE_ENDED));
  EXPECT_TRUE(Running()) << "the CPU runs on";
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);
  const auto frames = ReadAll();
  // The addresses are kRam + 4, 6 and 8 up to the stop address, then 10 and 12 for the delay of
  // two.
  ASSERT_EQ(frames.size(), 5u);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].address, kRam + 4 + 2 * i);
}

TEST_F(TraceTest, DataTraceAddsFramesWithTheInstructionsNumber) {
  // Three marks in one record: data trace 1 on a RAM word, data trace 2 on an I/O word, and the
  // trigger on the instruction at kRam + 4. That is the byte load, since the store before it takes
  // four bytes.
  uint8_t trigger[QMX_TRIGGER_SIZE] = {};
  qmx::put_u16(trigger, QMX_TRIGGER_SELECTOR, 1);
  qmx::put_u32(trigger, QMX_TRIGGER_DT1_ADDRESS, kRam + 0x100);
  qmx::put_u16(trigger, QMX_TRIGGER_DT1_ENABLE, 1);
  qmx::put_u32(trigger, QMX_TRIGGER_DT2_ADDRESS, kIo + 0x10);
  qmx::put_u16(trigger, QMX_TRIGGER_DT2_ENABLE, 1);
  qmx::put_u32(trigger, QMX_TRIGGER_ADDRESS, kRam + 4);
  qmx::put_u16(trigger, QMX_TRIGGER_ENABLE, 1);
  ASSERT_EQ(QmxSetTrigPointEx(handle_, trigger), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, 12, kIo), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, 10, 0xABCD), QMX_OK);
  RunTraced(Join({StW(10, 0x100, 11), LdB(0x12, 12, 13), Nop(), Halt()}), 10);
  const auto frames = ReadAll();
  // Four instructions and two data accesses. A data frame comes right after its instruction and
  // repeats its number, so the store gives indexes 0 and 1 and the load 2 and 3.
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[1].number, 1);
  EXPECT_EQ(frames[1].kind, QMX_FRAME_WRITE_1);
  EXPECT_EQ(frames[1].address, kRam + 0x100);
  EXPECT_EQ(frames[1].data, 0xABCDu);
  // The low part of the access field is the size in bytes: 4 for the word store here, 1 for the
  // byte load below, where the I/O flag is added.
  EXPECT_EQ(frames[1].access, 4u);
  EXPECT_EQ(frames[3].number, 2);
  EXPECT_EQ(frames[3].kind, QMX_FRAME_READ_2);
  EXPECT_EQ(frames[3].access, 1u | QMX_FRAME_ACCESS_IO) << "byte 0x12 lies in the word at 0x10";
  EXPECT_EQ(frames[2].kind, QMX_FRAME_TRIGGER) << "the trigger address";
  EXPECT_EQ(frames[4].kind, QMX_FRAME_PLAIN);
}

TEST_F(TraceTest, TriggerAndDataTraceInAnotherAddressSpaceMarkNothing) {
  uint8_t trigger[QMX_TRIGGER_SIZE] = {};
  qmx::put_u16(trigger, QMX_TRIGGER_SELECTOR, 1);
  qmx::put_u32(trigger, QMX_TRIGGER_DT1_ADDRESS, kRam + 0x100);
  qmx::put_u16(trigger, QMX_TRIGGER_DT1_ENABLE, 1);
  // The addresses below do match what the program does. Only the address space numbers, 5 here and
  // 0x12 for the trigger, keep the marks from appearing.
  qmx::put_u16(trigger, QMX_TRIGGER_DT1_ASID, 5);
  qmx::put_u32(trigger, QMX_TRIGGER_ADDRESS, kRam + 4);
  qmx::put_u16(trigger, QMX_TRIGGER_ENABLE, 1);
  qmx::put_u16(trigger, QMX_TRIGGER_ASID, 0x12);
  ASSERT_EQ(QmxSetTrigPointEx(handle_, trigger), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
  RunTraced(Join({StW(10, 0x100, 11), Nop(), Halt()}), 10);
  const auto frames = ReadAll();
  // One plain frame per instruction, with no data frame for the store.
  ASSERT_EQ(frames.size(), 3u);
  for (const Frame& f : frames) EXPECT_EQ(f.kind, QMX_FRAME_PLAIN) << f.number;
}

TEST_F(TraceTest, DataFramesHoldOnlyTheBytesStored) {
  TraceDataAt(kRam + 0x100);
  ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, 10, 0x89ABCDEF), QMX_OK);
  // Both stores hit the traced word at kRam + 0x100, one at its second byte and one at its upper
  // half.
  RunTraced(Join({StB(10, 0x101, 11), StH(10, 0x102, 11), Halt()}), 3);
  const auto frames = ReadAll();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].kind, QMX_FRAME_WRITE_1);
  // The value is what the instruction stored, at the low end of the field: 0xEF for the byte and
  // 0xCDEF for the halfword. Unlike in bus frames, it is not shifted to the position of the
  // address.
  EXPECT_EQ(frames[1].data, 0xEFu);
  EXPECT_EQ(frames[3].data, 0xCDEFu);
}

TEST_F(TraceTest, TraceConditionsChooseWhatIsRecorded) {
  // Everything is recorded except writes seen by data trace 1 and jmp as a branch. Reads by data
  // trace 1 stay on, so the two directions are switched separately.
  SetTraceMode([](uint8_t* b) { qmx::put_u32(b, QMX_TRC_CONDITIONS, QMX_TRC_ALL & ~(QMX_TRC_WR1 | QMX_TRC_JMP)); });
  TraceDataAt(kRam + 0x100);
  ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
  // The store and the load take four bytes each and the jmp two, so kRam + 10 is the halt right
  // behind the jmp.
  ASSERT_EQ(QmxSetReg(handle_, 12, kRam + 10), QMX_OK);
  RunTraced(Join({StW(10, 0x100, 11), LdB(0x100, 11, 13), Jmp(12), Halt()}), 4);
  const auto frames = ReadAll();
  // Four instructions and only the read frame. With jmp left out, the halt it leads to is not
  // marked as a branch target either.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].kind, QMX_FRAME_PLAIN) << "no WR#1 frame";
  EXPECT_EQ(frames[2].kind, QMX_FRAME_READ_1);
  EXPECT_EQ(frames[3].kind, QMX_FRAME_PLAIN) << "JMP not recorded as a branch";
  EXPECT_EQ(frames[4].kind, QMX_FRAME_PLAIN);
}

TEST_F(TraceTest, ATakenBranchToTheNextInstructionIsStillTaken) {
  // jarl .+4, lp; br .+2 (taken); bz .+2 (not taken: Z is clear); nop
  RunTraced(Join({Jarl(4, 31), Br(2), Bcond(2, 2), Nop()}), 4);
  const auto frames = ReadAll();
  ASSERT_EQ(frames.size(), 4u);
  // Whether a branch counts as taken is not judged by the PC: it goes on to the next address here
  // exactly as it would without a branch.
  EXPECT_EQ(frames[0].kind, QMX_FRAME_BRANCH_TAKEN);
  EXPECT_EQ(frames[0].branch, QMX_BRANCH_JARL);
  // The br was reached by the jarl and is taken itself, so it needs the kind that says both. Its
  // own type is in the low byte and the jarl in the high byte.
  EXPECT_EQ(frames[1].kind, QMX_FRAME_BRANCH_BOTH);
  EXPECT_EQ(frames[1].branch, QMX_BRANCH_BCOND | QMX_BRANCH_JARL << 8);
  EXPECT_EQ(frames[2].kind, QMX_FRAME_BRANCH_TARGET);
  EXPECT_EQ(frames[2].branch, QMX_BRANCH_BCOND << 8);
  // The bz before it was not taken, so the nop is reached in plain sequence.
  EXPECT_EQ(frames[3].kind, QMX_FRAME_PLAIN);
}

// add 1, r10 at kRam; nop at kRam + 2; br back: the events below point at the nop and the br.
const Code kEventLoop = Join({AddI5(1, 10), Nop(), Br(-4)});

TEST_F(TraceTest, SectionModeRecordsOnlyWhereTheSectionEventFires) {
  // Start mode and the section setting only say that an event decides. Which event that is comes
  // from the blocks applied below, before the run.
  SetTraceMode([](uint8_t* b) {
    qmx::put_u16(b, QMX_TRC_START_MODE, 1);
    qmx::put_u16(b, QMX_TRC_TEU, QMX_TRC_TEU_SECTION);
  });
  EventBlocks events;
  // Points 0 and 1 are the two ends of the section: the nop at kRam + 2 and the br at kRam + 4.
  // Only the add lies outside it.
  events.SetPoint(true, 0, kRam + 2);
  events.SetPoint(true, 1, kRam + 4);
  events.SetAction(QMX_ACTION_TRACE_SECTION, 0, 1);  // IR1
  events.Apply(handle_);
  RunTraced(kEventLoop, 9);
  const auto frames = ReadAll();
  // Nine instructions are three rounds of three, and each round leaves out its add, so 3 * 2 = 6
  // frames remain.
  ASSERT_EQ(frames.size(), 6u);
  for (size_t i = 0; i < frames.size(); ++i) {
    // Numbers run on without gaps because they count recorded frames, while time counts all
    // instructions. Index 2, the nop of the second round, has number 3 and time 3 * 1 + 1 = 4.
    EXPECT_EQ(frames[i].number, static_cast<int32_t>(i + 1));
    EXPECT_EQ(frames[i].address, kRam + 2 + 2 * (i % 2));
    // The nop is reached from the add left out, not from the br before it.
    EXPECT_EQ(frames[i].kind, i % 2 ? QMX_FRAME_BRANCH_TAKEN : QMX_FRAME_PLAIN) << i;
    EXPECT_EQ(frames[i].time_low, 3 * (i / 2) + 1 + i % 2) << "the instruction's own time";
  }
}

TEST_F(TraceTest, TheTriggerEventMarksItsFrame) {
  EventBlocks events;
  // The point is the nop, the second instruction of the loop, so the mark must be on the second of
  // the three frames.
  events.SetPoint(true, 0, kRam + 2);
  events.SetAction(QMX_ACTION_TRIGGER, 1);
  events.Apply(handle_);
  RunTraced(kEventLoop, 3);
  auto frames = ReadAll();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].kind, QMX_FRAME_PLAIN);
  EXPECT_EQ(frames[1].kind, QMX_FRAME_TRIGGER);
  EXPECT_EQ(frames[2].kind, QMX_FRAME_BRANCH_TAKEN);

  // Empties the trace so that the second run gives three frames again. The event blocks are not
  // applied a second time.
  ASSERT_EQ(QmxInit(handle_), QMX_OK);
  SetTraceMode([](uint8_t* b) { qmx::put_u32(b, QMX_TRC_CONDITIONS, QMX_TRC_ALL & ~QMX_TRC_TEUTRG); });
  RunTraced(kEventLoop, 3);
  frames = ReadAll();
  ASSERT_EQ(frames.size(), 3u);
  // The nop is still recorded, as a plain frame: the condition removes the mark, not the
  // instruction.
  EXPECT_EQ(frames[1].kind, QMX_FRAME_PLAIN) << "the trace conditions leave the event trigger out";
}

// Adds bus tracing to the trace helpers, with one fixed program whose bus cycles are known. All
// tests in this group compare against that program.
class BusTraceTest : public TraceTest {
 protected:
  // Must come before the run that is to be traced. The probe accepts the block even when its bus
  // trace feature is switched off; the setting then has no effect.
  void EnableBusTrace() {
    uint8_t block[QMX_BUS_TRACE_SIZE] = {};
    qmx::put_u16(block, QMX_BUS_ENABLED, 1);
    ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_BUS_TRACE, block, 0), QMX_OK);
  }
  // A word store and a byte load in external RAM, a halfword store across a bus halfword, and a
  // store to internal RAM, which is not on the external bus.
  void RunAccesses() {
    // The value has four different bytes, so the data of each bus cycle shows which part of the
    // register it carried. The byte load later reads back the highest of them, 0x89.
    ASSERT_EQ(QmxSetReg(handle_, 10, 0x89ABCDEF), QMX_OK);
    ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
    ASSERT_EQ(QmxSetReg(handle_, 12, kInternalRam), QMX_OK);
    // An odd address, so the halfword stored there needs one byte from each of two neighbouring
    // bus halfwords.
    ASSERT_EQ(QmxSetReg(handle_, 14, kRam + 0x201), QMX_OK);
    RunTraced(Join({StW(10, 0x100, 11), LdB(0x103, 11, 13), StH(10, 0, 14), StW(10, 0, 12)}), 4);
  }
};

TEST_F(BusTraceTest, BusCyclesFollowTheInstructionsFramesWithItsNumberAndTimeTag) {
  EnableBusTrace();
  RunAccesses();
  struct Expected {
    int32_t number;
    uint16_t kind;
    uint32_t address, data;
    uint32_t events;
    uint16_t status;
  };
  // The low byte holds the event of the cycle, and the two bytes above it are 0xFF and 0x00 in
  // each bus frame checked here.
  constexpr uint32_t kFetch = 0xFF0000 | QMX_BUS_EVENT_FETCH, kRead = 0xFF0000 | QMX_BUS_EVENT_READ,
                     kWrite = 0xFF0000 | QMX_BUS_EVENT_WRITE;
  // The bus is 16 bits wide. An even address uses the low byte lane and an odd one the high lane,
  // and a full halfword uses both.
  constexpr uint16_t kBothLanes = 0x30, kOddLane = 0x20, kEvenLane = 0x10;
  // The word 0x89ABCDEF goes out as two cycles, low half first: 0xCDEF, then 0x89AB. The byte at
  // 0x103 is odd, so 0x89 appears as 0x8900. The halfword 0xCDEF at 0x201 splits into 0xEF00 on
  // the high lane and 0x00CD on the low one. The last store is to internal RAM and adds only its
  // fetch.
  const Expected expected[] = {
      {1, QMX_FRAME_PLAIN, kRam, 0, 0, 0},
      {1, QMX_FRAME_BUS_FETCH, kRam, 0, kFetch, QMX_BUS_STATUS_FETCH | kBothLanes},
      {1, QMX_FRAME_BUS_DATA, kRam + 0x100, 0xCDEF, kWrite, QMX_BUS_STATUS_WRITE | kBothLanes},
      {1, QMX_FRAME_BUS_DATA, kRam + 0x102, 0x89AB, kWrite, QMX_BUS_STATUS_WRITE | kBothLanes},
      {2, QMX_FRAME_PLAIN, kRam + 4, 0, 0, 0},
      {2, QMX_FRAME_BUS_FETCH, kRam + 4, 0, kFetch, QMX_BUS_STATUS_FETCH | kBothLanes},
      {2, QMX_FRAME_BUS_DATA, kRam + 0x103, 0x8900, kRead, kOddLane},
      {3, QMX_FRAME_PLAIN, kRam + 8, 0, 0, 0},
      {3, QMX_FRAME_BUS_FETCH, kRam + 8, 0, kFetch, QMX_BUS_STATUS_FETCH | kBothLanes},
      {3, QMX_FRAME_BUS_DATA, kRam + 0x201, 0xEF00, kWrite, QMX_BUS_STATUS_WRITE | kOddLane},
      {3, QMX_FRAME_BUS_DATA, kRam + 0x202, 0x00CD, kWrite, QMX_BUS_STATUS_WRITE | kEvenLane},
      {4, QMX_FRAME_PLAIN, kRam + 12, 0, 0, 0},
      {4, QMX_FRAME_BUS_FETCH, kRam + 12, 0, kFetch, QMX_BUS_STATUS_FETCH | kBothLanes},
  };
  const auto frames = ReadAll();
  ASSERT_EQ(frames.size(), std::size(expected));
  // Holds the time tag of the latest instruction frame. The bus frames behind it are compared with
  // this value.
  uint32_t time = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const Expected& e = expected[i];
    EXPECT_EQ(f.number, e.number) << i;
    EXPECT_EQ(f.kind, e.kind) << i;
    EXPECT_EQ(f.address, e.address) << i;
    // Instruction frames only set the time for the frames that follow. The checks below apply to
    // bus frames.
    if (f.kind == QMX_FRAME_PLAIN) {
      time = f.time_low;
      continue;
    }
    EXPECT_EQ(f.time_low, time) << i << ": the instruction's time tag";
    EXPECT_EQ(f.size_code, QMX_FRAME_BUS_SIZE_CODE) << i;
    EXPECT_EQ(f.events, e.events) << i;
    EXPECT_EQ(f.status, e.status) << i;
    // The table holds 0 for fetch data because the real value is the program's own code. The fetch
    // frame comes directly after its instruction, so the frame before it has that halfword.
    if (f.kind == QMX_FRAME_BUS_FETCH)
      EXPECT_EQ(f.data, frames[i - 1].code0) << i << ": the first halfword fetched";
    else
      EXPECT_EQ(f.data, e.data) << i;
  }
}

TEST_F(BusTraceTest, NothingOnTheBusWithoutTheFeatureOrTheEnable) {
  RunAccesses();
  // The program ran and was recorded, but without the enable each of its four instructions gives
  // just its own frame.
  EXPECT_EQ(ReadAll().size(), 4u) << "kind 58 not enabled";

  qmx_test::ResetProbe();
  OpenProbe();
  // Set after the probe has been rebuilt and opened, so that it applies to the probe used below.
  qmx_test::SetBusTraceFeature(false);
  // The first byte starts as 0xFF so that the 0 below must have been written by the call.
  uint8_t features[QMX_FEATURES_SIZE] = {0xFF};
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_FEATURES, features, 0), QMX_OK);
  EXPECT_EQ(features[0], 0);
  EnableBusTrace();
  RunAccesses();
  EXPECT_EQ(ReadAll().size(), 4u) << "a probe without bus trace";
}

// Thirteen records in a ring of eleven: the first instruction and its fetch are overwritten,
// and its two write cycles are no frame of their own.
TEST_F(BusTraceTest, AWrappedRingBeginsWithAWholeFrame) {
  v850sim::BoardConfig board = v850sim::DefaultBoard();
  // The capacity counts records, and bus cycles take one each. The four instructions need 4 + 3 +
  // 4 + 2 = 13, so two are overwritten.
  board.trace_capacity = 11;
  qmx_test::ResetProbe(board);
  OpenProbe();
  EnableBusTrace();
  RunAccesses();
  const auto frames = ReadAll();
  // Instructions 2, 3 and 4 have 3 + 4 + 2 = 9 frames, and the overflow frame makes ten. The two
  // write cycles left of instruction 1 are in the ring but are not delivered.
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames[0].kind, QMX_FRAME_OVERFLOW);
  EXPECT_EQ(frames[0].number, 1);
  EXPECT_EQ(frames[1].number, 2);
  EXPECT_EQ(frames[1].kind, QMX_FRAME_PLAIN);
  EXPECT_EQ(frames.back().number, 4);
  Frame f;
  // Three frames have the number 2, and opening by number must find the first of them, the
  // instruction, not one of its bus cycles.
  ASSERT_EQ(Open(2), QMX_OK);
  ASSERT_EQ(ReadFrame(f), QMX_OK);
  EXPECT_EQ(f.kind, QMX_FRAME_PLAIN) << "frame 2 opens at its instruction";
}

TEST_F(BusTraceTest, TheProbeNamesItsBusEventsAndRegions) {
  uint8_t features[QMX_FEATURES_SIZE] = {};
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_FEATURES, features, 0), QMX_OK);
  EXPECT_EQ(features[0] & QMX_FEATURE_BUS_TRACE, QMX_FEATURE_BUS_TRACE);
  // The empty string that ends each list is checked too: it shows that the names stop there.
  const std::vector<std::vector<std::string>> names = {{"FCH", "RD", "WR", ""}, {"EXTRAM", "EXTROM", ""},
                                                       {"EXTRAM", "EXTROM", ""}};
  for (uint32_t block = 0; block < QMX_EVENT_NAME_BLOCKS; ++block) {
    uint8_t buffer[QMX_EVENT_NAMES_SIZE];
    // The filler is not 0, so an empty entry or a zero at the end can only have been written by
    // the probe.
    std::fill(std::begin(buffer), std::end(buffer), 0x55);
    // Set after the fill, which would otherwise overwrite the block number.
    qmx::put_u32(buffer, 0, block);
    ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_EVENT_NAMES, buffer, 0), QMX_OK);
    for (size_t i = 0; i < names[block].size(); ++i)
      EXPECT_EQ(reinterpret_cast<const char*>(buffer + QMX_EVENT_NAMES + i * QMX_EVENT_NAME_SIZE), names[block][i]);
    EXPECT_EQ(buffer[QMX_EVENT_NAMES_SIZE - 1], 0) << "unused entries are empty";
  }
}

TEST_F(TraceTest, SameProgramGivesTheSameTraceAndTimeTags) {
  // A lambda that returns a value cannot use the ASSERT macros, because they return without one,
  // so the steps inside use EXPECT.
  auto record = [&] {
    qmx_test::ResetProbe();
    // Called by hand because the probe has just been replaced: both recordings then start from the
    // same fresh state.
    SetUp();
    const auto image = ReadProgramImage(TestDataPath("algo.load"));
    for (const auto& [address, bytes] : image.segments) EXPECT_EQ(Write(address, bytes), QMX_OK);
    EXPECT_EQ(QmxSetReg(handle_, QMX_REG_PC, image.entry), QMX_OK);
    EXPECT_EQ(QmxTrace(handle_, 1), QMX_OK);
    EXPECT_EQ(QmxRun(handle_), QMX_OK);
    EXPECT_TRUE(WaitStop());
    QmxTrace(handle_, 0);
    return ReadAll();
  };
  const auto first = record();
  const auto second = record();
  ASSERT_EQ(first.size(), second.size());
  // Keeps the comparison from passing on two empty or very short traces.
  ASSERT_GT(first.size(), 8000u);
  for (size_t i = 0; i < first.size(); ++i) {
    // ASSERT ends the test at the first difference, since one shifted frame would make thousands
    // of later ones fail as well.
    ASSERT_EQ(first[i].number, second[i].number);
    ASSERT_EQ(first[i].address, second[i].address);
    ASSERT_EQ(first[i].time_low, second[i].time_low);
  }
  // Equal time tags would also match if they all stood still, so the last must be later than the
  // first.
  EXPECT_GT(first.back().time_low, first.front().time_low);
}

}  // namespace
}  // namespace probetest
