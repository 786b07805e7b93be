// Fault injection and the journal of calls.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

using namespace simtest;
using qmx_test::Call;

// The third argument is how many calls fail. With 2, both writes return 117 and register 5 stays
// 0, then the third write stores 3. Reg() goes through QmxGetReg, so checking in between doesn't
// use up a failure meant for QmxSetReg.
TEST_F(ProbeTest, AFailedCallReturnsItsCodeOnceOrNTimesAndDoesNothing) {
  qmx_test::FailCall(Call::kSetReg, 117, 2);
  EXPECT_EQ(QmxSetReg(handle_, 5, 1), 117u);
  EXPECT_EQ(QmxSetReg(handle_, 5, 2), 117u);
  EXPECT_EQ(Reg(5), 0u);
  EXPECT_EQ(QmxSetReg(handle_, 5, 3), QMX_OK);
  EXPECT_EQ(Reg(5), 3u);

  // Without a count a single call fails. The fixture's handle survives that failure, which is why
  // the next open returns the same one.
  qmx_test::FailCall(Call::kOpen, QMX_ERR_NO_PROBE);
  auto record = OpenRecord();
  EXPECT_EQ(QmxOpen(record.data()), 0u);
  EXPECT_EQ(qmx::get_u16(record.data(), QMX_OPEN_ERROR), QMX_ERR_NO_PROBE);
  EXPECT_EQ(QmxOpen(record.data()), handle_);
}

TEST_F(ProbeTest, LinkLostFailsEveryCallButTheErrorText) {
  qmx_test::SetLinkLost(true);
  std::vector<uint8_t> out;
  EXPECT_EQ(Read(kRam, 4, out), QMX_ERR_LINK_LOST);
  EXPECT_EQ(QmxRun(handle_), QMX_ERR_LINK_LOST);
  uint32_t status;
  EXPECT_EQ(QmxGetBreakStatus(handle_, &status), QMX_ERR_LINK_LOST);
  char text[64];
  EXPECT_EQ(QmxGetErrorString(handle_, QMX_ERR_LINK_LOST, text, sizeof text), QMX_OK);
  qmx_test::SetLinkLost(false);
  EXPECT_EQ(Read(kRam, 4, out), QMX_OK);
}

TEST_F(ProbeTest, PowerFaultStopsTheTargetUntilInit) {
  // Adds 1 to register 10 and branches back two bytes, so the target never stops by itself.
  LoadCode(kRam, Join({AddI5(1, 10), Br(-2)}));
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  qmx_test::SetPowerFault(true);
  uint8_t info[QMX_INFO_SIZE];
  ASSERT_EQ(QmxInfo(handle_, info), QMX_OK);
  // Compares the whole flag byte, so no other flag may be set beside the fault.
  EXPECT_EQ(info[QMX_INFO_FLAGS], QMX_INFO_PROBE_FAULT);
  // The counter is kept to compare after another QmxRun. That call still returns QMX_OK, so only
  // an unchanged count shows that nothing was executed.
  const uint32_t count = qmx::get_u32(info, QMX_INFO_INSTRUCTIONS);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_EQ(QmxInfo(handle_, info), QMX_OK);
  EXPECT_EQ(qmx::get_u32(info, QMX_INFO_INSTRUCTIONS), count) << "a dead CPU executes nothing";
  EXPECT_EQ(QmxStep(handle_), QMX_ERR_STEP_ABNORMAL);
  // The test never withdraws the fault itself; QmxInit alone has to clear it before stepping works
  // again.
  ASSERT_EQ(QmxInit(handle_), QMX_OK);
  ASSERT_EQ(QmxInfo(handle_, info), QMX_OK);
  EXPECT_EQ(info[QMX_INFO_FLAGS], 0);
  EXPECT_EQ(QmxStep(handle_), QMX_OK);
}

TEST_F(ProbeTest, ATargetThatIgnoresBreakRunsOn) {
  LoadCode(kRam, Join({AddI5(1, 10), Br(-2)}));
  qmx_test::SetIgnoreBreak(true);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  // QmxBreak reports QMX_OK even though the target ignores it, so a caller learns the outcome only
  // by asking whether it still runs.
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);
  EXPECT_TRUE(Running());
  qmx_test::ClearFaults();
  ASSERT_EQ(QmxBreak(handle_), QMX_OK);
  EXPECT_FALSE(Running());
}

TEST_F(ProbeTest, EraseErrorReportsADeviceError) {
  uint8_t areas[QMX_FLASH_AREAS_SIZE] = {};
  qmx::put_u32(areas, QMX_FLASH_COUNT, 1);
  qmx::put_u32(areas, QMX_FLASH_SLOT + QMX_FLASH_LENGTH, 0x80000);
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_AREAS, areas, 0), QMX_OK);
  // Length 1, address 0 and one data byte of 0x00. Flash byte 0 is then no longer 0xFF, so a
  // sector that got erased after all would show in the last check.
  uint8_t program[QMX_FLASH_PROGRAM_HEADER + 1] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_PROGRAM, program, 0), QMX_OK);
  qmx_test::FailNextErase();
  uint8_t erase[QMX_FLASH_ERASE_SIZE] = {1};
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_ERASE, erase, 0), QMX_OK);
  uint8_t state[QMX_ERASE_STATE_SIZE];
  uint32_t last = 0;
  // An erase shows busy for two reads of its state, so the third read is the first to give the
  // outcome.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_ERASE_STATE, state, 0), QMX_OK);
    last = qmx::get_u32(state, 0);
  }
  EXPECT_EQ(last, QMX_ERASE_DEVICE_ERROR);
  EXPECT_EQ(qmx_test::PeekWord(0) & 0xFF, 0u) << "nothing erased";
}

TEST_F(ProbeTest, JournalRecordsFunctionAddressSizeKindAndResult) {
  // Drops the calls made by the fixture, so that the indexes below start at the first read.
  qmx_test::ClearJournal();
  std::vector<uint8_t> out;
  // Each of the four steps makes exactly one probe call, hence four entries. For memory calls the
  // journal's kind holds the access unit, here 4; for QmxGetDataEx it holds the data kind.
  Read(kRam + 4, 8, out, 4);
  Write(0x100, {1});
  uint8_t block[QMX_TRACE_MODE_SIZE];
  QmxGetDataEx(handle_, QMX_KIND_TRACE_MODE, block, 0);
  QmxSetBreakpoint(handle_, Spec(kRam + 2).data());
  const auto& journal = qmx_test::Journal();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_STREQ(qmx_test::CallName(journal[0].call), "QmxReadMemory");
  EXPECT_EQ(journal[0].address, kRam + 4);
  EXPECT_EQ(journal[0].size, 8u);
  EXPECT_EQ(journal[0].kind, 4u);
  EXPECT_EQ(journal[0].result, QMX_OK);
  EXPECT_EQ(journal[1].call, Call::kWriteMemory);
  // Refused calls are recorded too, with the code they returned.
  EXPECT_EQ(journal[1].result, QMX_ERR_FLASH_WRITE);
  EXPECT_EQ(journal[2].call, Call::kGetDataEx);
  EXPECT_EQ(journal[2].kind, QMX_KIND_TRACE_MODE);
  EXPECT_EQ(journal[3].call, Call::kSetBreakpoint);
  EXPECT_EQ(journal[3].address, kRam + 2);
}

}  // namespace
}  // namespace probetest
