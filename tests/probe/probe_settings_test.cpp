// Environment records, the trigger point record and the kept data blocks.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

// The info record is only read here, while the settings record is read, overwritten as a whole and
// read again to see which fields the probe lets a caller change.
TEST_F(ProbeTest, EnvironmentDefaultsAndReadOnlyFields) {
  uint8_t info[QMX_ENV_INFO_SIZE], settings[QMX_ENV_SETTINGS_SIZE];
  ASSERT_EQ(QmxGetEnv(handle_, info, settings), QMX_OK);
  EXPECT_EQ(qmx::get_u16(info, QMX_ENV_INFO_RECORD_SIZE), QMX_ENV_INFO_SIZE);
  EXPECT_EQ(qmx::get_u16(info, QMX_ENV_INFO_MODEL), QMX_PROBE_MODEL_2000);
  EXPECT_EQ(qmx::get_u16(info, QMX_ENV_INFO_CPU_CODE), QMX_DEFAULT_CPU_CODE);
  // Both bits of 0x90 must be set. Comparing with the mask again, and not just with nonzero,
  // catches the case where only one is.
  EXPECT_EQ(settings[QMX_ENV_MODEL_BYTE] & 0x90, 0x90);
  EXPECT_EQ(qmx::get_u16(settings, QMX_ENV_TRACE_HARDWARE) & 1, 1);
  EXPECT_EQ(qmx::get_u16(settings, QMX_ENV_CACHE) & 0x80, 0) << "MODE256M off";

  uint8_t changed[QMX_ENV_SETTINGS_SIZE];
  // The same odd pattern in every byte separates the two kinds of field: a stored one reads back
  // as 0x5A5A, a fixed one keeps its own value.
  std::fill(std::begin(changed), std::end(changed), 0x5A);
  ASSERT_EQ(QmxSetEnv(handle_, changed), QMX_OK);
  ASSERT_EQ(QmxGetEnv(handle_, info, settings), QMX_OK);
  EXPECT_EQ(qmx::get_u16(settings, 0), 0x5A5A) << "AUTO is stored";
  EXPECT_EQ(qmx::get_u16(settings, QMX_ENV_CACHE), 0x5A5A);
  // This field and the three after it are fixed. Writing other values to them is no error:
  // QmxSetEnv returns QMX_OK and ignores those parts.
  EXPECT_EQ(qmx::get_u16(settings, QMX_ENV_CNMI), 0u);
  EXPECT_EQ(settings[QMX_ENV_MODEL_BYTE], 0x90);
  EXPECT_EQ(qmx::get_u16(settings, QMX_ENV_TRACE_HARDWARE), 1u);
  EXPECT_EQ(qmx::get_u16(settings, QMX_ENV_COMBO), 0u);
}

TEST_F(ProbeTest, TriggerRecordKeepsWhatWasAcceptedWithMasksCut) {
  uint8_t record[QMX_TRIGGER_SIZE] = {};
  qmx::put_u16(record, QMX_TRIGGER_SELECTOR, 1);
  qmx::put_u32(record, QMX_TRIGGER_DT1_MASK, 0xFFFFFFFF);
  // 0x403 sets bits 0, 1 and 10 only, and none of them is kept, so this mask reads back as 0. The
  // full mask above comes back as exactly the bits that are kept.
  qmx::put_u32(record, QMX_TRIGGER_DT2_MASK, 0x00000403);
  qmx::put_u32(record, 24, 0xCAFEBABE);
  qmx::put_u16(record, QMX_TRIGGER_DT1_ASID, 7);
  ASSERT_EQ(QmxSetTrigPointEx(handle_, record), QMX_OK);
  uint8_t back[QMX_TRIGGER_SIZE] = {};
  // The selector is an input for the read as well. It must be 1 in the caller's buffer before the
  // call, or the read is refused, as the end of the test shows with 0.
  qmx::put_u16(back, QMX_TRIGGER_SELECTOR, 1);
  ASSERT_EQ(QmxGetTrigPointEx(handle_, back), QMX_OK);
  EXPECT_EQ(qmx::get_u32(back, QMX_TRIGGER_DT1_MASK), QMX_TRIGGER_MASK_BITS);
  EXPECT_EQ(qmx::get_u32(back, QMX_TRIGGER_DT2_MASK), 0u);
  EXPECT_EQ(qmx::get_u32(back, 24), 0xCAFEBABEu);
  EXPECT_EQ(qmx::get_u16(back, QMX_TRIGGER_DT1_ASID), 7u);

  // The rest of the record is unchanged and was accepted before, so the selector alone causes the
  // refusal.
  qmx::put_u16(record, QMX_TRIGGER_SELECTOR, 2);
  EXPECT_EQ(QmxSetTrigPointEx(handle_, record), QMX_ERR_PARAMETER);
  qmx::put_u16(back, QMX_TRIGGER_SELECTOR, 0);
  EXPECT_EQ(QmxGetTrigPointEx(handle_, back), QMX_ERR_PARAMETER);
}

struct KindCase {
  uint32_t kind;
  uint32_t size;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind " << c.kind << ", " << c.size << " bytes"; }

class DataKindSize : public ProbeTest, public testing::WithParamInterface<KindCase> {};

// Size 0 asks for the whole record, and the exact size is accepted too. One byte less or two more
// is refused: for kind 20 with 4 bytes, 0 and 4 pass while 3 and 6 fail.
TEST_P(DataKindSize, WholeRecordOrItsSizeElse9) {
  const KindCase& c = GetParam();
  // The spare bytes keep the buffer longer than the largest size asked for, c.size + 2.
  std::vector<uint8_t> buffer(c.size + 8, 0);
  qmx::put_u16(buffer.data(), 0, 1);  // area or block selectors
  EXPECT_EQ(QmxGetDataEx(handle_, c.kind, buffer.data(), 0), QMX_OK) << c.kind;
  // The read above filled the buffer from its first byte, so the selector has to be put back
  // before the next call.
  qmx::put_u16(buffer.data(), 0, 1);
  EXPECT_EQ(QmxGetDataEx(handle_, c.kind, buffer.data(), c.size), QMX_OK) << c.kind;
  EXPECT_EQ(QmxGetDataEx(handle_, c.kind, buffer.data(), c.size + 2), QMX_ERR_DATA_KIND) << c.kind;
  EXPECT_EQ(QmxGetDataEx(handle_, c.kind, buffer.data(), c.size - 1), QMX_ERR_DATA_KIND) << c.kind;
}

// The test names are built from the kind numbers, and GoogleTest needs them unique, so a kind can
// be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Readable, DataKindSize,
    testing::Values(KindCase{16, 98}, KindCase{17, 96}, KindCase{18, 768}, KindCase{19, 166}, KindCase{20, 4},
                    KindCase{22, 1028}, KindCase{25, 4}, KindCase{54, 64}, KindCase{55, 52}, KindCase{58, 64},
                    KindCase{61, 836}, KindCase{62, 4}),
    [](const auto& info) { return "kind" + std::to_string(info.param.kind); });

TEST_F(ProbeTest, UnknownKindsAndKeptBlocks) {
  uint8_t buffer[1100] = {};
  EXPECT_EQ(QmxGetDataEx(handle_, 21, buffer, 0), QMX_ERR_DATA_KIND);
  EXPECT_EQ(QmxSetDataEx(handle_, 99, buffer, 0), QMX_ERR_DATA_KIND);
  // A kind can be known and still refuse to be set, with the same error as an unknown one.
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_RESOURCES, buffer, 0), QMX_ERR_DATA_KIND);

  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_CAPABILITY, buffer, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u16(buffer, 0), 0u) << "no emulation memory";

  // The first word selects a block of names, and 3 is past the last one.
  qmx::put_u32(buffer, 0, 3);
  EXPECT_EQ(QmxGetDataEx(handle_, QMX_KIND_EVENT_NAMES, buffer, 0), QMX_ERR_PARAMETER);

  uint8_t rom[QMX_EMULATION_ROM_SIZE] = {};
  qmx::put_u16(rom, 0, 9);
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_EMULATION_ROM, rom, 0), QMX_ERR_PARAMETER);
  // Area 5 is accepted where 9 was not. The word at offset 16 is the marker that is looked for
  // below.
  qmx::put_u16(rom, 0, 5);
  qmx::put_u32(rom, 16, 0x300000);
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_EMULATION_ROM, rom, 0), QMX_OK);
  uint8_t other[QMX_EMULATION_ROM_SIZE] = {};
  EXPECT_EQ(QmxGetDataEx(handle_, QMX_KIND_EMULATION_ROM, other, 0), QMX_ERR_PARAMETER) << "area 0";
  // Area 4 was never set and still reads 0, which shows that each area keeps its own record and
  // that setting area 5 did not spill over.
  qmx::put_u16(other, 0, 4);
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_EMULATION_ROM, other, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u32(other, 16), 0u);
  qmx::put_u16(other, 0, 5);
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_EMULATION_ROM, other, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u32(other, 16), 0x300000u);

  uint8_t bus[QMX_BUS_TRACE_SIZE];
  std::fill(std::begin(bus), std::end(bus), 0x33);
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_BUS_TRACE, bus, 0), QMX_OK);
  // Cleared so that the pattern can only come back from the probe. Byte 63 is the last of the
  // record, so a copy cut short would be noticed.
  std::fill(std::begin(bus), std::end(bus), 0);
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_BUS_TRACE, bus, 0), QMX_OK);
  EXPECT_EQ(bus[63], 0x33);
}

// Init is weaker than a reset: r9 keeps its value here, whereas QmxReset sets the registers back.
// The trace is the exception, and Init does empty that.
TEST_F(ProbeTest, InitKeepsMemoryRegistersBreakpointsAndSettings) {
  ASSERT_EQ(Write(kRam, {7}), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, 9, 9), QMX_OK);
  ASSERT_EQ(QmxSetBreakpoint(handle_, Spec(kRam).data()), QMX_OK);
  uint8_t bus[QMX_BUS_TRACE_SIZE] = {1};
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_BUS_TRACE, bus, 0), QMX_OK);
  ASSERT_EQ(QmxInit(handle_), QMX_OK);
  std::vector<uint8_t> out;
  Read(kRam, 1, out);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(Reg(9), 9u);
  EXPECT_EQ(qmx_test::Target().breakpoints().size(), 1u);
  // Without clearing the byte, the check below would pass on the value left over from the set
  // call.
  bus[0] = 0;
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_BUS_TRACE, bus, 0), QMX_OK);
  EXPECT_EQ(bus[0], 1);
}

}  // namespace
}  // namespace probetest
