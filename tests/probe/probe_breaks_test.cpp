// Access breaks (kind 16) and event breaks (kinds 18 and 19) evaluated by the target.
#include "tests/probe/probe_fixture.h"

namespace probetest {
namespace {

using namespace simtest;

struct Point {
  uint16_t kind;
  uint32_t address;
  uint32_t address_mask = 0;
  uint16_t size = QMX_SIZE_ANY;
  uint32_t data = 0;
  uint32_t data_mask = 0xFFFFFFFF;
  uint16_t invert = 0;
};

constexpr uint32_t kVar = kRam + 0x100;

// st.w r10, 0x100[r11]; ld.b 0x103[r11], r12; add 1, r13; halt
const Code kAccesses = Join({StW(10, 0x100, 11), LdB(0x103, 11, 12), AddI5(1, 13), Halt()});

class BreakTest : public ProbeTest {
 protected:
  void SetUp() override {
    ProbeTest::SetUp();
    LoadCode(kRam, kAccesses);
    ASSERT_EQ(QmxSetReg(handle_, 10, 0x80000001), QMX_OK);
    ASSERT_EQ(QmxSetReg(handle_, 11, kRam), QMX_OK);
  }
  uint32_t SetAccessBreaks(uint16_t combination, Point p1, Point p2 = {QMX_ABP_OFF, 0}) {
    uint8_t block[QMX_ACCESS_BREAK_SIZE] = {};
    qmx::put_u16(block, QMX_ABP_COMBINATION, combination);
    const Point points[2] = {p1, p2};
    const size_t offsets[2] = {QMX_ABP_ENTRY_1, QMX_ABP_ENTRY_2};
    for (int i = 0; i < 2; ++i) {
      uint8_t* e = block + offsets[i];
      qmx::put_u16(e, QMX_ABP_KIND, points[i].kind);
      qmx::put_u16(e, QMX_ABP_ASID, 0xFFFF);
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
        MatchCase{"inverted data", {QMX_ABP_WRITE, kVar, 0, QMX_SIZE_ANY, 0x80000002, 0, 2}, true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(BreakTest, AfterCountsPointTwoOnlyOncePointOneHit) {
  // Point 2 (execution at +8) is passed once before point 1 (write) in the second round.
  LoadCode(kRam, Join({AddI5(1, 13), StW(10, 0x100, 11), Br(-6)}));
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AFTER, {QMX_ABP_WRITE, kVar}, {QMX_ABP_EXECUTE, kRam}), QMX_OK);
  const Stop stop = RunToStop();
  EXPECT_EQ(stop, Stop(QMX_BRK_ACCESS, kRam));
  EXPECT_EQ(Reg(13), 1u) << "the first pass of point 2 did not count";

  // Point 1 at the instruction the run starts with still counts, though it cannot stop there.
  LoadCode(kRam, kAccesses);
  ASSERT_EQ(SetAccessBreaks(QMX_ABP_AFTER, {QMX_ABP_EXECUTE, kRam}, {QMX_ABP_WRITE, kVar}), QMX_OK);
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_ACCESS, kRam + 4));
}

TEST_F(BreakTest, AndNeedsBothPointsInOneInstruction) {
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
  EXPECT_EQ(QmxSetDataEx(handle_, QMX_KIND_ACCESS_BREAK, block, 97), QMX_ERR_DATA_KIND);
}

// ---------------------------------------------------------------- events

class EventTest : public BreakTest {
 protected:
  void SetPoint(bool execution, unsigned index, uint32_t address, uint16_t compare = QMX_EVC_EQ,
                uint16_t access = QMX_EVA_ANY) {
    uint8_t* p = points_ + (execution ? QMX_EVP_EXECUTION : QMX_EVP_ACCESS) + index * QMX_EVP_SIZE;
    qmx::put_u16(p, QMX_EVP_IN_USE, 1);
    qmx::put_u32(p, QMX_EVP_ADDRESS, address);
    qmx::put_u16(p, QMX_EVP_COMPARE, compare);
    qmx::put_u16(p, QMX_EVP_ACCESS_KIND, access);
    qmx::put_u32(p, QMX_EVP_DATA_MASK, 0xFFFFFFFF);
    qmx::put_u16(p, QMX_EVP_ACCESS_SIZE, QMX_SIZE_ANY);
  }
  void SetAction(unsigned slot, uint16_t ip, uint16_t ir, uint16_t ap, uint16_t ar) {
    uint8_t* a = actions_ + slot * QMX_EVA_SLOT_SIZE;
    qmx::put_u16(a, QMX_EVA_IP, ip);
    qmx::put_u16(a, QMX_EVA_IR, ir);
    qmx::put_u16(a, QMX_EVA_AP, ap);
    qmx::put_u16(a, QMX_EVA_AR, ar);
  }
  void Apply() {
    ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_EVENT_POINTS, points_, QMX_EVENT_POINTS_SIZE), QMX_OK);
    ASSERT_EQ(QmxSetDataEx(handle_, QMX_KIND_EVENT_ACTIONS, actions_, 0), QMX_OK);
  }
  uint8_t points_[QMX_EVENT_POINTS_SIZE] = {};
  uint8_t actions_[QMX_EVENT_ACTIONS_SIZE] = {};
};

TEST_F(EventTest, ExecutionPointBreaksBeforeTheInstruction) {
  SetPoint(true, 2, kRam + 8);
  SetAction(QMX_ACTION_BREAK, 1u << 2, 0, 0, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 8));
}

TEST_F(EventTest, PointsWithoutABreakActionDoNothing) {
  SetPoint(true, 0, kRam + 8);
  SetAction(QMX_ACTION_BREAK, 1u << 1, 0, 0, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));
}

TEST_F(EventTest, PointsBeyondTheResourcesAreIgnored) {
  uint8_t resources[QMX_RESOURCES_SIZE];
  ASSERT_EQ(QmxGetDataEx(handle_, QMX_KIND_RESOURCES, resources, 0), QMX_OK);
  EXPECT_EQ(qmx::get_u16(resources, 0), 8u);
  EXPECT_EQ(qmx::get_u16(resources, 2), 4u);
  SetPoint(true, 9, kRam + 8);
  SetAction(QMX_ACTION_BREAK, 1u << 9, 0, 0, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14));
}

TEST_F(EventTest, AccessPointBreaksAfterTheAccess) {
  SetPoint(false, 1, kVar + 3, QMX_EVC_EQ, QMX_EVA_READ);
  SetAction(QMX_ACTION_BREAK, 0, 0, 1u << 1, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 8));
}

TEST_F(EventTest, ComparisonsAndRanges) {
  SetPoint(true, 0, kRam + 6, QMX_EVC_GT);
  SetAction(QMX_ACTION_BREAK, 1, 0, 0, 0);
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 8)) << "first PC above the point";

  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam), QMX_OK);
  std::fill(std::begin(points_), std::end(points_), 0);
  SetPoint(true, 2, kRam + 5);
  SetPoint(true, 3, kRam + 9);
  SetAction(QMX_ACTION_BREAK, 0, 1u << 1, 0, 0);  // IR2: points 3 and 4
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_EVENT, kRam + 8));

  ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, kRam), QMX_OK);
  std::fill(std::begin(points_), std::end(points_), 0);
  SetPoint(false, 0, kVar + 1, QMX_EVC_EQ, QMX_EVA_WRITE);
  SetPoint(false, 1, kVar + 3, QMX_EVC_EQ, QMX_EVA_WRITE);
  SetAction(QMX_ACTION_BREAK, 0, 0, 0, 1);  // AR1: access points 1 and 2
  Apply();
  EXPECT_EQ(RunToStop(), Stop(QMX_BRK_HALT, kRam + 14)) << "the word write starts below the range";
}

TEST_F(EventTest, TraceStartAndStopActions) {
  SetPoint(true, 0, kRam + 4);
  SetPoint(true, 1, kRam + 8);
  SetAction(QMX_ACTION_TRACE_START, 1, 0, 0, 0);
  SetAction(QMX_ACTION_TRACE_STOP, 2, 0, 0, 0);
  Apply();
  uint8_t mode[QMX_TRACE_MODE_SIZE];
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
  EXPECT_EQ(pcs, (std::vector<uint32_t>{kRam + 4})) << "from the start point up to the stop point";
}

}  // namespace
}  // namespace probetest
