// Flash through the probe: declared areas, erase before program, the erase state.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

using namespace simtest;

// Programming and erasing are refused outside declared areas, so SetUp declares the whole 0x80000
// bytes of flash as one area. Tests that need other limits declare again, which replaces the list.
class FlashTest : public ProbeTest {
 protected:
  void SetUp() override {
    ProbeTest::SetUp();
    ASSERT_EQ(DeclareAreas({{0x00000000, 0x00080000}}), QMX_OK);
  }

  // Sends a block of full size whatever the number of areas; the count at its head says how many
  // slots are valid. The result is returned unchecked, so tests can expect a refusal. The list
  // must not exceed the slots the block has room for.
  uint32_t DeclareAreas(std::vector<std::pair<uint32_t, uint32_t>> areas) {
    std::vector<uint8_t> block(QMX_FLASH_AREAS_SIZE, 0);
    qmx::put_u32(block.data(), QMX_FLASH_COUNT, static_cast<uint32_t>(areas.size()));
    for (size_t i = 0; i < areas.size(); ++i) {
      uint8_t* slot = block.data() + QMX_FLASH_SLOT + i * QMX_FLASH_SLOT_SIZE;
      qmx::put_u32(slot, QMX_FLASH_START, areas[i].first);
      qmx::put_u32(slot, QMX_FLASH_LENGTH, areas[i].second);
      qmx::put_u32(slot, QMX_FLASH_DEVICE_WIDTH, 2);
      qmx::put_u32(slot, QMX_FLASH_BUS_WIDTH, 2);
    }
    return QmxSetDataEx(handle_, QMX_KIND_FLASH_AREAS, block.data(), 0);
  }
  // The length goes to offset 0, the address to offset 8 and the data behind the 12-byte header.
  // Programming {0x12, 0x34} at 0x4000 thus sends 14 bytes: length 2, address 0x4000, then the two
  // data bytes.
  uint32_t Program(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> request(QMX_FLASH_PROGRAM_HEADER + bytes.size());
    qmx::put_u32(request.data(), 0, static_cast<uint32_t>(bytes.size()));
    qmx::put_u32(request.data(), 8, address);
    std::copy(bytes.begin(), bytes.end(), request.begin() + QMX_FLASH_PROGRAM_HEADER);
    return QmxSetDataEx(handle_, QMX_KIND_FLASH_PROGRAM, request.data(), static_cast<uint32_t>(request.size()));
  }
  // The result only tells whether the request was accepted. Whether the erase itself succeeded
  // shows later, through State().
  uint32_t Erase(uint32_t op, uint32_t address) {
    uint8_t request[QMX_FLASH_ERASE_SIZE] = {};
    qmx::put_u32(request, 0, op);
    qmx::put_u32(request, 8, address);
    return QmxSetDataEx(handle_, QMX_KIND_FLASH_ERASE, request, sizeof request);
  }
  // Reading the state is also what moves an erase along: it shows busy for two reads and its
  // outcome from the third. An extra call in a test therefore shifts every state that follows.
  uint32_t State() {
    uint8_t state[QMX_ERASE_STATE_SIZE];
    EXPECT_EQ(QmxGetDataEx(handle_, QMX_KIND_ERASE_STATE, state, 0), QMX_OK);
    return qmx::get_u32(state, 0);
  }
  // The states an erase shows until it ends.
  std::vector<uint32_t> EraseStates() {
    std::vector<uint32_t> states;
    // Four reads cover two busy states, the outcome, and one more to show that the outcome stays.
    // Some tests ignore the list and call this just to bring the erase to its end.
    for (int i = 0; i < 4; ++i) states.push_back(State());
    return states;
  }
  std::vector<uint8_t> Flash(uint32_t address, uint32_t count) {
    std::vector<uint8_t> out;
    EXPECT_EQ(Read(address, count, out), QMX_OK);
    return out;
  }
};

TEST_F(FlashTest, ProgramNeedsAnEraseBeforeItCanSetBitsAgain) {
  EXPECT_EQ(Program(0x4000, {0x12, 0x34}), QMX_OK) << "reset flash is erased";
  EXPECT_EQ(Flash(0x4000, 2), (std::vector<uint8_t>{0x12, 0x34}));
  // Programming can only turn 1 bits into 0. Going from 0x12 to 0x10 clears bit 1, and 0x34 to
  // 0x00 clears the rest, so no erase is needed.
  EXPECT_EQ(Program(0x4000, {0x10, 0x00}), QMX_OK) << "clearing more bits is fine";
  // 0x12 needs bit 1 set again over 0x10. The second byte would fit, but one bad byte refuses the
  // whole request.
  EXPECT_EQ(Program(0x4000, {0x12, 0x00}), QMX_ERR_FLASH_NOT_ERASED);
  EXPECT_EQ(Flash(0x4000, 2), (std::vector<uint8_t>{0x10, 0x00})) << "a refused program writes nothing";

  ASSERT_EQ(Erase(QMX_ERASE_SECTOR, 0x4000), QMX_OK);
  EXPECT_EQ(EraseStates(), (std::vector<uint32_t>{QMX_ERASE_BUSY, QMX_ERASE_BUSY, QMX_ERASE_DONE, QMX_ERASE_DONE}));
  EXPECT_EQ(Flash(0x4000, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(Flash(0x6000, 1), (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(Program(0x4000, {0x12, 0x34}), QMX_OK);
}

TEST_F(FlashTest, SectorEraseErasesItsSectorOnly) {
  ASSERT_EQ(Program(0x5FFF, {0x00, 0x00}), QMX_OK);  // last byte of sector 1, first of sector 2
  // The two bytes lie on either side of a sector boundary, so 0x6000 must return to 0xFF while
  // 0x5FFF keeps its 0x00.
  ASSERT_EQ(Erase(QMX_ERASE_SECTOR, 0x6000), QMX_OK);
  EraseStates();
  EXPECT_EQ(Flash(0x5FFF, 2), (std::vector<uint8_t>{0x00, 0xFF}));
}

TEST_F(FlashTest, EraseAtAnAddressThatIsNoSectorStartIsADeviceError) {
  ASSERT_EQ(Program(0x4000, {0x00}), QMX_OK);
  // The address lies inside a declared area, so the request is accepted. That it isn't a sector
  // start comes out only in the state, after two reads.
  ASSERT_EQ(Erase(QMX_ERASE_SECTOR, 0x4002), QMX_OK);
  EXPECT_EQ(EraseStates(), (std::vector<uint32_t>{0, 0, QMX_ERASE_DEVICE_ERROR, QMX_ERASE_DEVICE_ERROR}));
  EXPECT_EQ(Flash(0x4000, 1), (std::vector<uint8_t>{0x00}));
  uint8_t cancel[QMX_FLASH_CANCEL_SIZE] = {};
  // The error stays on further reads; cancelling resets the state to done.
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_CANCEL, cancel, sizeof cancel), QMX_OK);
  EXPECT_EQ(State(), QMX_ERASE_DONE);
}

TEST_F(FlashTest, CancelEndsABusyErase) {
  ASSERT_EQ(Erase(QMX_ERASE_SECTOR, 0), QMX_OK);
  EXPECT_EQ(State(), QMX_ERASE_BUSY);
  uint8_t cancel[QMX_FLASH_CANCEL_SIZE] = {};
  // Only one busy read has been used, and a second would still show busy, so the done state below
  // can come only from the cancel.
  ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_CANCEL, cancel, 0), QMX_OK);
  EXPECT_EQ(State(), QMX_ERASE_DONE);
}

TEST_F(FlashTest, WholeAreaErase) {
  ASSERT_EQ(DeclareAreas({{0x00000000, 0x00010000}, {0x00010000, 0x00070000}}), QMX_OK);
  // Marks the first and last byte of the first area and the first byte of the next, so an erase
  // that is too short or too long shows up.
  ASSERT_EQ(Program(0x0000, {0}), QMX_OK);
  ASSERT_EQ(Program(0xFFFF, {0}), QMX_OK);
  ASSERT_EQ(Program(0x10000, {0}), QMX_OK);
  ASSERT_EQ(Erase(QMX_ERASE_AREA, 0), QMX_OK);
  EXPECT_EQ(EraseStates().back(), QMX_ERASE_DONE);
  EXPECT_EQ(Flash(0x0000, 1)[0], 0xFF);
  EXPECT_EQ(Flash(0xFFFF, 1)[0], 0xFF);
  EXPECT_EQ(Flash(0x10000, 1)[0], 0x00) << "the next area keeps its contents";
}

TEST_F(FlashTest, AreasAndRangesAreChecked) {
  // 0x70000 + 0x20000 = 0x90000, beyond the flash end at 0x80000.
  EXPECT_EQ(DeclareAreas({{0x00070000, 0x00020000}}), QMX_ERR_FLASH_AREA) << "runs past the flash";
  EXPECT_EQ(DeclareAreas({{0x00100000, 0x00010000}}), QMX_ERR_FLASH_AREA) << "RAM";
  ASSERT_EQ(DeclareAreas({{0x00000000, 0x00010000}, {0x00010000, 0x00010000}}), QMX_OK);
  // Each byte lies in a declared area, but a single request may not cross from one to the other,
  // even when they adjoin.
  EXPECT_EQ(Program(0xFFFF, {0, 0}), QMX_ERR_FLASH_AREA) << "spans two areas";
  EXPECT_EQ(Program(0x20000, {0}), QMX_ERR_FLASH_AREA) << "outside every area";
  EXPECT_EQ(Erase(QMX_ERASE_SECTOR, 0x20000), QMX_ERR_FLASH_AREA);
  EXPECT_EQ(Program(0x1000, std::vector<uint8_t>(QMX_FLASH_PROGRAM_MAX + 1, 0)), QMX_ERR_PARAMETER);

  std::vector<uint8_t> block(QMX_FLASH_AREAS_SIZE);
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_FLASH_AREAS, block.data(), 0), QMX_OK);
  EXPECT_EQ(qmx::get_u32(block.data(), QMX_FLASH_COUNT), 2u);
  EXPECT_EQ(qmx::get_u32(block.data(), QMX_FLASH_SLOT + QMX_FLASH_SLOT_SIZE + QMX_FLASH_START), 0x10000u);

  uint8_t request[QMX_FLASH_PROGRAM_HEADER + 2] = {};
  qmx::put_u32(request, 0, 2);
  // The header's 12 bytes and the 2 announced data bytes need 14, and 13 are passed. A size of 0,
  // as used elsewhere, is accepted without such a match.
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_PROGRAM, request, 13), QMX_ERR_DATA_KIND) << "size says 1 byte";
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_FLASH_ERASE, request, 8), QMX_ERR_DATA_KIND);
  EXPECT_EQ(QmxGetDataEx(handle_, QMX_KIND_FLASH_PROGRAM, request, 0), QMX_ERR_DATA_KIND) << "write only";
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_ERASE_STATE, request, 0), QMX_ERR_DATA_KIND) << "read only";
}

TEST_F(FlashTest, ProgrammedCodeRunsAndReprogrammedCodeRunsAnew) {
  ASSERT_EQ(Program(0x8000, Bytes(Join({MovI5(5, 10), Halt()}))), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, 0x8000), QMX_OK);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(Reg(10), 5u);

  ASSERT_EQ(Erase(QMX_ERASE_SECTOR, 0x8000), QMX_OK);
  EraseStates();
  // Same address, different instruction: if the simulator kept what it decoded on the first run,
  // register 10 would end as 5 again.
  ASSERT_EQ(Program(0x8000, Bytes(Join({MovI5(9, 10), Halt()}))), QMX_OK);
  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, 0x8000), QMX_OK);
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(Reg(10), 9u);
}

TEST_F(FlashTest, NothingIsProgrammedOrErasedWhileRunning) {
  // A branch to itself in RAM keeps the target running. The address used below is in a declared
  // area, so running is the only ground for refusal.
  LoadCode(kRam, Br(0));
  ASSERT_EQ(QmxRun(handle_), QMX_OK);
  EXPECT_EQ(Program(0x4000, {0}), QMX_ERR_RUNNING);
  EXPECT_EQ(Erase(QMX_ERASE_SECTOR, 0x4000), QMX_ERR_RUNNING);
}

}  // namespace
}  // namespace probetest
