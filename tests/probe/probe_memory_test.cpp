// Host access to target memory: ranges, the I/O area's rules, flash and ROM protection.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

struct AccessCase {
  const char* what;
  bool write;
  uint16_t unit;
  uint32_t address;
  uint32_t count;
  uint32_t result;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of AccessCase.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.what; }

class MemoryAccess : public ProbeTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(MemoryAccess, GivesTheContractsResult) {
  const AccessCase& c = GetParam();
  std::vector<uint8_t> data(c.count, 0x5A);
  auto a = Access(c.unit, c.address);
  uint32_t n = c.count;
  // Calls the probe directly, because the fixture's Write drops the count that comes back.
  const uint32_t result = c.write ? QmxWriteMemory(handle_, a.data(), &n, data.data())
                                  : QmxReadMemory(handle_, a.data(), &n, data.data());
  EXPECT_EQ(result, c.result) << c.what;
  // A transfer is all or nothing: the count comes back in full or as 0. Reading 4 bytes at
  // 0x001FFFFE gives 0, although two of them are in RAM.
  EXPECT_EQ(n, result == QMX_OK ? c.count : 0u) << c.what;
}

// Alignment matters only in the I/O area: address and count must be multiples of the unit. kIo +
// 0x12 with unit 4 leaves 2 over, and 3 bytes with unit 2 leave half a unit. The range starting at
// 0xFFFFEFFC has 4 bytes in internal RAM and 4 in I/O, which begins aligned at 0xFFFFF000. Cases
// are named by index because gtest doesn't allow the blanks in `what` in a test name.
INSTANTIATE_TEST_SUITE_P(
    Contract, MemoryAccess,
    testing::Values(
        AccessCase{"RAM any alignment", false, 4, kRam + 3, 7, QMX_OK},
        AccessCase{"RAM write any alignment", true, 2, kRam + 1, 3, QMX_OK},
        AccessCase{"flash read", false, 1, 0x7FFF0, 16, QMX_OK},
        AccessCase{"flash write", true, 1, 0x1000, 4, QMX_ERR_FLASH_WRITE},
        AccessCase{"unmapped", false, 1, 0x00080000, 4, QMX_ERR_ADDRESS},
        AccessCase{"runs off RAM end", false, 1, 0x001FFFFE, 4, QMX_ERR_ADDRESS},
        AccessCase{"spans internal RAM and I/O", false, 4, 0xFFFFEFFC, 8, QMX_OK},
        AccessCase{"wraps the address space", false, 1, 0xFFFFFFFE, 4, QMX_ERR_ADDRESS},
        AccessCase{"bad unit", false, 3, kRam, 4, QMX_ERR_PARAMETER},
        AccessCase{"I/O word aligned", false, 4, kIo + 0x10, 8, QMX_OK},
        AccessCase{"I/O misaligned", false, 4, kIo + 0x12, 4, QMX_ERR_IO_ACCESS},
        AccessCase{"I/O partial unit", true, 2, kIo + 0x10, 3, QMX_ERR_IO_ACCESS},
        AccessCase{"I/O double word", true, 8, kIo + 0x18, 8, QMX_OK},
        AccessCase{"I/O bytes", true, 1, kIo + 0x13, 1, QMX_OK}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ProbeTest, WriteThenReadKeepsTargetByteOrder) {
  ASSERT_EQ(Write(kRam, {0x78, 0x56, 0x34, 0x12}, 4), QMX_OK);
  // The lowest address holds the least significant byte, so 78 56 34 12 reads as 0x12345678. The
  // two bytes from kRam + 1 are then 0x56 and 0x34.
  EXPECT_EQ(qmx_test::PeekWord(kRam), 0x12345678u);
  std::vector<uint8_t> out;
  ASSERT_EQ(Read(kRam + 1, 2, out, 2), QMX_OK);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x56, 0x34}));
}

TEST_F(ProbeTest, RefusedWriteMovesNothing) {
  EXPECT_EQ(Write(0x001FFFFE, {1, 2, 3, 4}), QMX_ERR_ADDRESS);
  std::vector<uint8_t> out;
  ASSERT_EQ(Read(0x001FFFFE, 2, out), QMX_OK);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0}));
  // Starts in flash and runs into unmapped space at 0x80000. The range is judged before flash
  // protection, so the address error wins.
  EXPECT_EQ(Write(0x7FFFE, {0, 0, 0, 0}), QMX_ERR_ADDRESS);
  uint8_t flash[2];
  qmx_test::Peek(0x7FFFE, flash, 2);
  EXPECT_EQ(flash[0], 0xFF);
}

TEST_F(ProbeTest, FillRepeatsThePatternAndCutsTheLastCopy) {
  const uint8_t pattern[] = {1, 2, 3};
  auto a = Access(1, kRam + 1);
  // Seven bytes from a three-byte pattern make two full copies and a single 1. The read below
  // starts one byte earlier and ends one later, to catch a fill that strays.
  ASSERT_EQ(QmxFillMemory(handle_, a.data(), 7, 3, pattern), QMX_OK);
  std::vector<uint8_t> out;
  Read(kRam, 9, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 3, 1, 2, 3, 1, 0}));

  const uint8_t big[17] = {};
  // The address is good RAM here, so the pattern length alone, first 17 and then 0, causes the
  // refusal.
  EXPECT_EQ(QmxFillMemory(handle_, a.data(), 4, 17, big), QMX_ERR_PARAMETER);
  EXPECT_EQ(QmxFillMemory(handle_, a.data(), 4, 0, big), QMX_ERR_PARAMETER);
  auto f = Access(1, 0x100);
  EXPECT_EQ(QmxFillMemory(handle_, f.data(), 4, 1, big), QMX_ERR_FLASH_WRITE);
  auto io = Access(4, kIo + 2);
  EXPECT_EQ(QmxFillMemory(handle_, io.data(), 4, 1, big), QMX_ERR_IO_ACCESS);
}

TEST_F(ProbeTest, MapListDescribesTheDefaultBoard) {
  uint8_t entries[10 * QMX_MAP_ENTRY_SIZE];
  uint32_t count = 10;
  ASSERT_EQ(QmxMapList(handle_, entries, &count), QMX_OK);
  ASSERT_EQ(count, 4u);
  // The I/O entry ends exactly at the top of the address space: 0xFFFFF000 + 0x1000 wraps to 0 in
  // 32 bits, so code working with end addresses needs care.
  const struct { uint16_t attribute; uint32_t start, size; } expected[] = {
      {QMX_MAP_FLASH, 0, 0x80000}, {QMX_MAP_RAM, 0x100000, 0x100000},
      {QMX_MAP_RAM, 0xFFFF8000, 0x7000}, {QMX_MAP_IO, 0xFFFFF000, 0x1000}};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries + i * QMX_MAP_ENTRY_SIZE;
    EXPECT_EQ(qmx::get_u16(e, QMX_MAP_ATTRIBUTE), expected[i].attribute);
    EXPECT_EQ(qmx::get_u32(e, QMX_MAP_START), expected[i].start);
    EXPECT_EQ(qmx::get_u32(e, QMX_MAP_LENGTH), expected[i].size);
  }
  // The count goes in as room for entries and comes back as entries written. A list cut short
  // still gives QMX_OK, so a full array may mean there are more.
  count = 2;
  ASSERT_EQ(QmxMapList(handle_, entries, &count), QMX_OK);
  EXPECT_EQ(count, 2u);
}

TEST_F(ProbeTest, ReadsAllowedWhileRunningWritesNot) {
  LoadCode(kRam, simtest::Join({simtest::AddI5(1, 10), simtest::Br(-2)}));
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(Running());
  std::vector<uint8_t> out;
  EXPECT_EQ(Read(kRam, 4, out), QMX_OK);
  auto a = Access(1, kRam);
  uint32_t n = 2;
  uint8_t bytes[2];
  EXPECT_EQ(QmxReadRTRM(handle_, a.data(), &n, bytes), QMX_OK);
  // The address lies outside the running loop, so the write is refused because the target runs,
  // not because it would touch the code.
  EXPECT_EQ(Write(kRam + 0x100, {1}), QMX_ERR_RUNNING);
  const uint8_t p = 0;
  EXPECT_EQ(QmxFillMemory(handle_, a.data(), 1, 1, &p), QMX_ERR_RUNNING);
}

}  // namespace
}  // namespace probetest
