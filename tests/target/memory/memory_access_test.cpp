// The memory access layers outside the engine: map check, fills, flash-area routing, and what
// the front end gets while the target runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "target/session/config_file.h"
#include "target/flash/flash_buffers.h"
#include "target/memory/memory_access.h"
#include "target/probe/probe_connection.h"
#include "tests/target/target_session.h"

namespace {


// Copies the journal entries of one kind of call, in the order they were made, so a test can count
// the pieces of an operation and check their sizes without seeing other calls.
std::vector<qmx_test::JournalEntry> Calls(qmx_test::Call call) {
  std::vector<qmx_test::JournalEntry> out;
  for (const auto& e : qmx_test::Journal())
    if (e.call == call) out.push_back(e);
  return out;
}

// Works on the access functions with no engine session around them. They keep their state in
// globals, so Open resets the map, flags, flash set-up, cache and run state for each test, and
// TearDown clears the map and run state again.
class MemoryAccessTest : public testing::Test {
 protected:
  void SetUp() override { Open(v850sim::DefaultBoard()); }
  void Open(const v850sim::BoardConfig& board) {
    qmx_test::ResetProbe(board);
    ASSERT_EQ(OpenEmulator(), 0);
    // No flash areas but those a test declares.
    ClearFlashBuffers();
    ForgetFlashSetup();
    // An all-zero map counts as no map, which lets every address through to the probe.
    std::memset(gMemoryMap, 0, sizeof gMemoryMap);
    gMemoryAccessError = 0;
    gErrorFlag = 0;
    EmptyReadCache();  // a test before may have left a running target's line cached
    ResetRunState();
    // Comes last, so that calls made while opening are not in the journal when a test expects it
    // to be empty.
    qmx_test::ClearJournal();
  }
  void TearDown() override {
    std::memset(gMemoryMap, 0, sizeof gMemoryMap);
    ResetRunState();
    CloseEmulator();
  }
};

TEST_F(MemoryAccessTest, TheMapDecidesWhatIsRead) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
  qmx_test::LoadBytes(kRam + 0xFC, bytes, 4);
  EXPECT_EQ(ReadTargetDword(kRam + 0xFC), 0x44332211u);  // no map: everything
  EXPECT_EQ(gMemoryAccessError, 0);

  // The end of an entry is inclusive: kRam + 0xFF, which holds the 0x44, is still inside, and kRam
  // + 0x100 is the first address refused.
  gMemoryMap[0] = {kRam, kRam + 0xFF};
  EXPECT_EQ(CheckMemoryMap(kRam + 0xFF), 1);
  EXPECT_EQ(ReadTargetByte(kRam + 0xFF), 0x44);
  // Drops the reads that were allowed, so the empty journal below proves that the refused reads
  // and the refused write never reached the probe.
  qmx_test::ClearJournal();
  EXPECT_EQ(ReadTargetByte(kRam + 0x100), 0xFF);
  EXPECT_EQ(ReadTargetWord(kRam + 0x100), 0xFFFF);
  EXPECT_EQ(gMemoryAccessError, kAccessOutsideMap);
  WriteTargetDword(kRam + 0x100, 0);
  EXPECT_TRUE(qmx_test::Journal().empty());

  // An entry may end at the very top of the address space, where end + 1 would wrap to 0.
  gMemoryMap[1] = {0xFFFF8000, 0xFFFFFFFF};
  EXPECT_EQ(CheckMemoryMap(0xFFFFFFFF), 3);
}

TEST_F(MemoryAccessTest, UnitsAndVerifiedWritesAreLittleEndian) {
  // An odd address is accepted: 0xEF lands at kRam + 1 and 0xBE at kRam + 2, with the bytes on
  // both sides still 0.
  WriteTargetWord(kRam + 1, 0xBEEF);
  WriteVerifyTargetDword(kRam + 4, 0x12345678);
  EXPECT_EQ(gErrorFlag, 0);
  EXPECT_EQ(PeekBytes(kRam, 8), (std::vector<uint8_t>{0, 0xEF, 0xBE, 0, 0x78, 0x56, 0x34, 0x12}));
  // The probe refuses direct writes into its flash, so the value does not read back.
  WriteVerifyTargetByte(0x100, 0x5A);
  EXPECT_EQ(gErrorFlag, 1);
}

TEST_F(MemoryAccessTest, FillsGoInPiecesAndRepeatTheirPattern) {
  const uint32_t one[] = {0xA5};
  // 0x18000 bytes are sent as one call of 0x10000 and one of the remaining 0x8000.
  ASSERT_EQ(FillMemoryRange(kRam, 0x18000, 1, one, 0), 0);
  auto fills = Calls(qmx_test::Call::kFillMemory);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].size, 0x10000u);
  EXPECT_EQ(fills[1].size, 0x8000u);
  EXPECT_EQ(PeekBytes(kRam + 0x17FFF, 2), (std::vector<uint8_t>{0xA5, 0}));

  const uint32_t three[] = {1, 2, 3};
  // The length need not be a multiple of the pattern: 8 bytes hold 1, 2, 3 twice and then 1, 2.
  // The ninth byte keeps the 0xA5 of the fill before.
  ASSERT_EQ(FillMemoryRange(kRam, 8, 3, three, 0), 0);
  EXPECT_EQ(PeekBytes(kRam, 9), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 0xA5}));
  const uint32_t halves[] = {0x1234, 0xABCD};
  // With 1 as the last argument each value is a halfword, while the length still counts bytes: 6
  // bytes take 0x1234, 0xABCD and 0x1234 again.
  ASSERT_EQ(FillMemoryRange(kRam, 6, 2, halves, 1), 0);
  EXPECT_EQ(PeekBytes(kRam, 6), (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB, 0x34, 0x12}));

  EXPECT_EQ(FillMemoryRange(0x00200000, 16, 1, one, 0), 1);  // no memory there
  EXPECT_EQ(gErrorFlag, QMX_ERR_ADDRESS);

  // The whole address space from the RAM on: the RAM is filled to its end, then no memory.
  const uint32_t fives[] = {0x55};
  // The length needs 64 bits; cut to 32 it would be 0 and nothing would be filled. Pieces written
  // before the failing one stay.
  EXPECT_EQ(FillMemoryRange(kRam, uint64_t{1} << 32, 1, fives, 0), 1);
  EXPECT_EQ(PeekBytes(0x1FFFFF, 1)[0], 0x55);
}

// The flash's last 64 KB as a flash area of eight 8 KB sectors, with RAM right above it.
class FlashAreaAccessTest : public MemoryAccessTest {
 protected:
  static constexpr uint32_t kArea = 0x70000, kAbove = 0x80000;
  void SetUp() override {
    v850sim::BoardConfig board = v850sim::DefaultBoard();
    // Moves the RAM down to the flash's end, so a range can cross the edge without meeting a gap.
    board.regions[1].start = kAbove;
    Open(board);
    // The sector part is hexadecimal: 8 sectors of 0x2000 bytes make the 0x10000 bytes from
    // 0x70000 up to kAbove.
    ASSERT_EQ(ApplyConfigLine(kKeyFlashMem2, "70000,1,2000:8,16"), 0);
    StartUpFlash(0);
    ASSERT_EQ(gFlashAreaCount, 1u);
  }
  void TearDown() override {
    ClearFlashBuffers();
    ForgetFlashSetup();
    MemoryAccessTest::TearDown();
  }
};

TEST_F(FlashAreaAccessTest, RangesThatTouchAFlashAreaAreSplitAtItsEdges) {
  std::vector<uint8_t> data(0x20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  // The first 0x10 bytes belong to the flash area and the last 0x10 to the RAM, so data[0x10] is
  // the byte at kAbove. PeekBytes looks at the target itself, while ReadTargetBlock also sees what
  // is buffered.
  ASSERT_EQ(WriteTargetBlock(data.data(), kAbove - 0x10, 0x20), 0);
  EXPECT_EQ(PeekBytes(kAbove - 1, 1)[0], 0xFF) << "the area's half waits in the buffer";
  EXPECT_EQ(PeekBytes(kAbove, 2), (std::vector<uint8_t>{0x10, 0x11}));
  std::vector<uint8_t> back(0x20);
  ASSERT_EQ(ReadTargetBlock(back.data(), kAbove - 0x10, 0x20), 0);
  EXPECT_EQ(back, data);

  const uint32_t values[] = {0xC0, 0xC1};
  ASSERT_EQ(FillMemoryRange(kAbove - 2, 4, 2, values, 0), 0);
  EXPECT_EQ(PeekBytes(kAbove, 2), (std::vector<uint8_t>{0xC0, 0xC1}));
  EXPECT_EQ(ReadTargetWord(kAbove - 2), 0xC1C0);

  // The low byte 0x88 goes to the flash buffer and the high byte 0x99 to the RAM; the read puts
  // them together again.
  WriteTargetWord(kAbove - 1, 0x9988);  // a unit across the edge
  EXPECT_EQ(PeekBytes(kAbove, 1)[0], 0x99);
  EXPECT_EQ(ReadTargetWord(kAbove - 1), 0x9988);
  EXPECT_EQ(HasDirtyFlashSectors(), 1);
}

TEST_F(FlashAreaAccessTest, AReadTakesEachByteFromWhereItLives) {
  // The target's bytes of two sectors; the first is then changed in the buffer.
  std::vector<uint8_t> device(0x20);
  for (size_t i = 0; i < device.size(); ++i) device[i] = static_cast<uint8_t>(0xA0 + i);
  // The block straddles the sector edge at kArea + 0x2000: indexes 0 to 0xF lie in the first
  // sector, 0x10 to 0x1F in the second.
  qmx_test::LoadBytes(kArea + 0x1FF0, device.data(), device.size());
  // Index 0xF, 0xAF in the target, becomes 0x5A in the buffer alone. This makes the first sector
  // dirty and leaves the second untouched.
  WriteTargetByte(kArea + 0x1FFF, 0x5A);
  std::vector<uint8_t> expected = device;
  expected[0xF] = 0x5A;
  std::vector<uint8_t> back(0x20);
  ASSERT_EQ(ReadTargetBlock(back.data(), kArea + 0x1FF0, 0x20), 0);
  EXPECT_EQ(back, expected);
  EXPECT_EQ(gFlashBuffers[0].states[0], kSectorDirty);
  EXPECT_EQ(gFlashBuffers[0].states[1], kSectorInvalid) << "a read loads no sector";
}

TEST_F(FlashAreaAccessTest, VerifyingWritesDoNotReadFlashBack) {
  // The value is only buffered, so a comparison with the device itself would fail. Contrast the
  // verified write to 0x100 without a flash area, which sets gErrorFlag.
  WriteVerifyTargetDword(kArea, 0x12345678);
  EXPECT_EQ(gErrorFlag, 0);
  EXPECT_EQ(ReadTargetDword(kArea), 0x12345678u);
}

// RAM right below a flash area, nothing above it: a block over all three is refused at its end.
TEST_F(MemoryAccessTest, ABlockRefusedPastAFlashAreaLeavesTheRamBeforeItAsItWas) {
  v850sim::BoardConfig board;
  board.regions = {{v850sim::RegionKind::kRam, 0x6F000, 0x1000, {}},
                   {v850sim::RegionKind::kFlash, 0x70000, 0x10000, std::vector<uint32_t>(8, 0x2000)}};
  // Replaces the board that SetUp opened, and clears the flash set-up before the new area is
  // declared.
  Open(board);
  ASSERT_EQ(ApplyConfigLine(kKeyFlashMem2, "70000,1,2000:8,16"), 0);
  StartUpFlash(0);
  ASSERT_EQ(gFlashAreaCount, 1u);
  // 0x10018 bytes from 0x6FFF0 are 0x10 of RAM, the whole 0x10000 of flash and 8 bytes from
  // 0x80000 on, where the board has nothing.
  const std::vector<uint8_t> data(0x10018, 0x5A);
  EXPECT_NE(WriteTargetBlock(data.data(), 0x6FFF0, 0x10018), 0);
  // Neither the RAM nor the flash buffer keeps a part of the refused block, although both come
  // before the address that fails.
  EXPECT_EQ(PeekBytes(0x6FFF0, 0x10), std::vector<uint8_t>(0x10, 0));
  EXPECT_EQ(HasDirtyFlashSectors(), 0);
  // The base TearDown does not clear the flash set-up, so this test does it itself.
  ClearFlashBuffers();
  ForgetFlashSetup();
}

TEST_F(MemoryAccessTest, CompareModeKeepsTheFirstDifference) {
  const uint8_t target[] = {1, 2, 3, 4};
  qmx_test::LoadBytes(kRam, target, 4);
  const uint8_t image[] = {1, 2, 9, 9};
  // Turns WriteMemoryBlock into a comparison that writes nothing. The switch is global and has to
  // go back to 0 straight after the call, or later block writes would compare as well.
  gBlockCompareMode = 1;
  gCompareMismatch = {};
  EXPECT_NE(WriteMemoryBlock(image, kRam, 4), 0);
  gBlockCompareMode = 0;
  // Offsets 2 and 3 both differ; the record stays at the first, 9 expected and 3 found, and is not
  // overwritten by the 9 against 4 that follows.
  EXPECT_EQ(gCompareMismatch.address, kRam + 2);
  EXPECT_EQ(gCompareMismatch.expected, 9);
  EXPECT_EQ(gCompareMismatch.found, 3);
  EXPECT_EQ(gCompareMismatch.flag, 1u);
  EXPECT_EQ(gErrorFlag, 1);
  EXPECT_EQ(PeekBytes(kRam, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(MemoryAccessTest, TheFrontEndGetsFFBytesWhileTheTargetRuns) {
  ResetRunState();
  // Only the engine's run state changes here; no go is sent to the probe. The reads are therefore
  // refused on that state alone, which the empty journal confirms.
  ChangeRunState(kRunRunning);
  // Starts as zeros, so the 0xFF bytes can only come from the failed read.
  uint8_t buffer[8] = {};
  EXPECT_NE(ReadTargetBlock(buffer, kRam, 8), 0);
  for (uint8_t b : buffer) EXPECT_EQ(b, 0xFF);
  EXPECT_EQ(ReadTargetByte(kRam), 0xFF);
  EXPECT_EQ(gReadCacheBase, kReadCacheEmpty);  // nothing read, nothing cached
  EXPECT_TRUE(qmx_test::Journal().empty());
}

}  // namespace
