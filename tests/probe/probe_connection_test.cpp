// Opening and closing the probe, error texts, the banner and the probe's commands.
#include <cstring>
#include <string>

#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

// The probe replies into the caller's buffer: the text goes in from byte 1 and the answer is read
// back from byte 1. Filling with 0xAA instead of zeros means a reply longer than the text must
// bring its own terminator, or the returned string would run on into the filler. The copy is
// unchecked, so the text and its terminator must fit behind the code byte.
std::string Command(uint32_t handle, const std::string& text) {
  std::vector<uint8_t> buffer(QMX_CMD_BUF_SIZE, 0xAA);
  buffer[0] = QMX_CMD_TEXT;
  std::memcpy(buffer.data() + 1, text.c_str(), text.size() + 1);
  EXPECT_EQ(QmxCommand(handle, buffer.data(), 1), QMX_OK);
  return reinterpret_cast<const char*>(buffer.data() + 1);
}

// A plain TEST, because the fixture's SetUp insists on a successful open and this case needs one
// that fails.
TEST(ProbeOpen, InterfaceWithoutProbeFailsWithCodeInTheRecord) {
  qmx_test::ResetProbe();
  EXPECT_EQ(QmxSetIFNo(4), QMX_ERR_BAD_INTERFACE);
  ASSERT_EQ(QmxSetIFNo(2), QMX_OK);
  auto record = OpenRecord();
  EXPECT_EQ(QmxOpen(record.data()), 0u);
  EXPECT_EQ(qmx::get_u16(record.data(), QMX_OPEN_ERROR), QMX_ERR_NO_PROBE);

  // Bit 2 of the mask stands for interface 2, the one selected above. The selection outlives the
  // failed open, so it isn't repeated.
  qmx_test::SetProbeInterfaces(0b0100);
  record = OpenRecord();
  EXPECT_NE(QmxOpen(record.data()), 0u);
}

TEST_F(ProbeTest, OpeningAgainKeepsHandleAndTargetState) {
  ASSERT_EQ(QmxSetReg(handle_, 10, 0x1234), QMX_OK);
  auto record = OpenRecord();
  EXPECT_EQ(QmxOpen(record.data()), handle_);
  EXPECT_EQ(Reg(10), 0x1234u);
}

TEST_F(ProbeTest, ClosedHandleIsRefusedAndStateStays) {
  ASSERT_EQ(QmxSetReg(handle_, 10, 0x55), QMX_OK);
  ASSERT_EQ(QmxClose(handle_), QMX_OK);
  uint32_t value = 0;
  EXPECT_EQ(QmxGetReg(handle_, 10, &value), QMX_ERR_NOT_OPEN);
  EXPECT_EQ(QmxRun(handle_), QMX_ERR_NOT_OPEN);
  EXPECT_EQ(QmxClose(handle_), QMX_ERR_NOT_OPEN);
  // A value that was never handed out gets the same refusal as a closed one.
  EXPECT_EQ(QmxGetReg(handle_ + 1, 10, &value), QMX_ERR_NOT_OPEN);

  auto record = OpenRecord();
  const uint32_t again = QmxOpen(record.data());
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, handle_) << "a stale handle must not come back to life";
  // The register value belongs to the target and not to the handle, so it can be read through the
  // new one.
  EXPECT_EQ(QmxGetReg(again, 10, &value), QMX_OK);
  EXPECT_EQ(value, 0x55u);
}

TEST(ProbeErrorString, EveryCodeHasATextAlwaysTerminated) {
  qmx_test::ResetProbe();
  const uint32_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 95, 96, 101, 116, 117, 120, 121, 229,
                            170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183};
  for (uint32_t code : codes) {
    char text[100];
    // With the buffer full of 'x', a zero byte can only come from the call. The memchr check has
    // to come before strlen, which would otherwise read past the array.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(QmxGetErrorString(0, code, text, sizeof text), QMX_OK);
    ASSERT_NE(std::memchr(text, 0, sizeof text), nullptr);
    EXPECT_GT(std::strlen(text), 3u) << code;
    // "QMX error N" is the fallback for unknown codes, so finding it here means a listed code has
    // no text of its own.
    EXPECT_EQ(std::string(text).find("QMX error"), std::string::npos) << code;
  }
  char text[100];
  QmxGetErrorString(0, 4242, text, sizeof text);
  EXPECT_STREQ(text, "QMX error 4242");

  // Five bytes hold four characters and the terminator, so "QMX error 4242" is cut to "QMX ".
  char tiny[5];
  std::memset(tiny, 'x', sizeof tiny);
  QmxGetErrorString(0, 4242, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "QMX ");
}

TEST_F(ProbeTest, BannerAndCommands) {
  std::vector<uint8_t> buffer(QMX_CMD_BUF_SIZE, 0);
  buffer[0] = QMX_CMD_BANNER;
  ASSERT_EQ(QmxCommand(handle_, buffer.data(), 1), QMX_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "QMX-2000-LX SIM V1.00 ZO85R\r\n");

  EXPECT_EQ(Command(handle_, "ver"), "QMX-2000-LX SIM V1.00 ZO85R\n");
  EXPECT_NE(Command(handle_, "help").find("nsbpd"), std::string::npos);
  EXPECT_NE(Command(handle_, "nc").find("connected"), std::string::npos);
  EXPECT_EQ(Command(handle_, "frobnicate 1"), "Unknown command: frobnicate 1\n");

  // The higher address is set first but must be listed as 01, so the numbers don't follow the
  // order of setting.
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(0x100010).data()), QMX_OK);
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(0x100004).data()), QMX_OK);
  EXPECT_EQ(Command(handle_, "nsbp"), "SBP 00 00100004\nSBP 01 00100010\n");
  // The leading blank is deliberate: the command must still be recognised.
  Command(handle_, " nsbpd");
  EXPECT_TRUE(qmx_test::Target().breakpoints().empty());

  std::array<uint8_t, QMX_EMULATION_ROM_SIZE> rom{};
  qmx::put_u16(rom.data(), 0, 3);
  qmx::put_u32(rom.data(), 16, 0x200000);
  qmx::put_u32(rom.data(), 24, 0x10000);
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_EMULATION_ROM, rom.data(), 0), QMX_OK);
  EXPECT_EQ(Command(handle_, "nrom"), "ROM3 00200000 00010000\n");
  Command(handle_, "nromd");
  EXPECT_EQ(Command(handle_, "nrom"), "No ROM area\n");

  buffer[0] = 0x41;
  EXPECT_EQ(QmxCommand(handle_, buffer.data(), 1), QMX_ERR_PARAMETER);
}

}  // namespace
}  // namespace probetest
