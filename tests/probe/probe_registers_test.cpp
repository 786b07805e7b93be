// Registers by library number.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

// Each write below returns QMX_OK even when the register keeps only part of the value, so the
// check is on what reads back. PSW, for example, keeps the low eight bits: 0x12345FF reads as
// 0xFF.
TEST_F(ProbeTest, RegisterNumbersAndTheirRules) {
  ASSERT_EQ(QmxSetReg(handle_, 0, 5), QMX_OK);
  EXPECT_EQ(Reg(0), 0u) << "r0 ignores writes";
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, 0x100003), QMX_OK);
  EXPECT_EQ(Reg(QMX_REG_PC), 0x100002u) << "PC bit 0 forced to 0";
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PSW, 0x12345FF), QMX_OK);
  EXPECT_EQ(Reg(QMX_REG_PSW), 0xFFu);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_CTBP, 0x100001), QMX_OK);
  EXPECT_EQ(Reg(QMX_REG_CTBP), 0x100000u);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_EIPC, 0xABCDEF01), QMX_OK);
  EXPECT_EQ(Reg(QMX_REG_EIPC), 0xABCDEF01u);

  uint32_t value;
  // An unusable number is refused for reading and writing alike, including numbers that lie
  // between valid ones.
  for (uint32_t bad : {39u, 48u, 55u, 64u, 65u, 1000u}) {
    EXPECT_EQ(QmxGetReg(handle_, bad, &value), QMX_ERR_REGISTER) << bad;
    EXPECT_EQ(QmxSetReg(handle_, bad, 0), QMX_ERR_REGISTER) << bad;
  }
  // Starts at 7 so that the 0 expected below can only come from the call. Register 12 keeps the
  // low word 0x77 and drops the high word 0x99.
  uint32_t high = 7;
  ASSERT_EQ(QmxSetReg64(handle_, 12, 0x77, 0x99), QMX_OK);
  ASSERT_EQ(QmxGetReg64(handle_, 12, &value, &high), QMX_OK);
  EXPECT_EQ(value, 0x77u);
  EXPECT_EQ(high, 0u);
}

TEST_F(ProbeTest, ReadAllGivesOneCellPerLibraryNumber) {
  // Tripling the number gives every register its own value, so a shifted cell shows up. r0 is left
  // out because it ignores writes.
  for (uint32_t n = 1; n < 32; ++n) ASSERT_EQ(QmxSetReg(handle_, n, n * 3), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_DIR, 0x99), QMX_OK);
  uint32_t cells[QMX_REGISTER_CELLS];
  ASSERT_EQ(QmxReadAllReg(handle_, cells), QMX_OK);
  for (uint32_t n = 1; n < 32; ++n) EXPECT_EQ(cells[n], n * 3);
  // The test never writes PSW, so this is the value it has after a reset, 0x20.
  EXPECT_EQ(cells[QMX_REG_PSW], 0x20u);
  EXPECT_EQ(cells[QMX_REG_DIR], 0x99u);
  EXPECT_EQ(cells[40], 0u);
}

TEST_F(ProbeTest, ResetSetsTheResetStateAndKeepsMemory) {
  ASSERT_EQ(QmxSetReg(handle_, 7, 1), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, 0x100100), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_ECR, 0x45), QMX_OK);
  ASSERT_EQ(Write(kRam, {9}), QMX_OK);
  // Written in one 4-byte access. The reset must clear these bytes but leave the RAM byte above
  // alone.
  ASSERT_EQ(Write(kIo + 4, {1, 2, 3, 4}, 4), QMX_OK);
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_OK);
  ASSERT_EQ(QmxReset(handle_), QMX_OK);
  EXPECT_EQ(Reg(7), 0u);
  EXPECT_EQ(Reg(QMX_REG_PC), 0u);
  EXPECT_EQ(Reg(QMX_REG_PSW), 0x20u);
  EXPECT_EQ(Reg(QMX_REG_ECR), 0u);
  std::vector<uint8_t> out;
  Read(kRam, 1, out);
  EXPECT_EQ(out[0], 9);
  Read(kIo + 4, 4, out, 4);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0})) << "I/O registers back to reset values";
  // Breakpoints belong to the probe's table and outlive a reset.
  EXPECT_EQ(qmx_test::Target().breakpoints().size(), 1u);
}

TEST_F(ProbeTest, RegistersRefusedWhileRunning) {
  // A branch to itself never ends, so the target is still running when the register calls are
  // made.
  LoadCode(kRam, simtest::Br(0));
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  uint32_t value, cells[QMX_REGISTER_CELLS];
  EXPECT_EQ(QmxGetReg(handle_, 1, &value), QMX_ERR_RUNNING);
  EXPECT_EQ(QmxSetReg(handle_, 1, 0), QMX_ERR_RUNNING);
  EXPECT_EQ(QmxReadAllReg(handle_, cells), QMX_ERR_RUNNING);
}

}  // namespace
}  // namespace probetest
