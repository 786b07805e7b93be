// An open probe on a fresh default board, with helpers that build the probe's records.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/v850sim/encode.h"

namespace probetest {

constexpr uint32_t kRam = 0x00100000;
constexpr uint32_t kInternalRam = 0xFFFF8000;
constexpr uint32_t kIo = 0xFFFFF000;

// The unit is the access width in bytes. It is passed on unchecked, so tests can also build
// records the probe must refuse, such as unit 3.
inline std::array<uint8_t, QMX_ACCESS_SIZE> Access(uint16_t unit, uint32_t address) {
  std::array<uint8_t, QMX_ACCESS_SIZE> a{};
  qmx::put_u16(a.data(), QMX_ACCESS_UNIT, unit);
  qmx::put_u32(a.data(), QMX_ACCESS_ADDRESS, address);
  return a;
}

inline std::array<uint8_t, QMX_BREAKPOINT_SPEC_SIZE> Spec(uint32_t address) {
  std::array<uint8_t, QMX_BREAKPOINT_SPEC_SIZE> s{};
  qmx::put_u32(s.data(), QMX_BREAKPOINT_ADDRESS, address);
  return s;
}

// The record QmxOpen takes, asking for the probe.
inline std::array<uint8_t, QMX_OPEN_RECORD_SIZE> OpenRecord() {
  std::array<uint8_t, QMX_OPEN_RECORD_SIZE> record{};
  qmx::put_u32(record.data(), QMX_OPEN_SELECTOR, 1);
  return record;
}

// Event points and actions as data kinds 18 and 19 carry them.
struct EventBlocks {
  // Both blocks start zeroed, so a point that is never set keeps 0 in its in-use field.
  uint8_t points[QMX_EVENT_POINTS_SIZE] = {};
  uint8_t actions[QMX_EVENT_ACTIONS_SIZE] = {};

  // Execution and access points are two tables within one block, and the index counts inside its
  // own table: index 0 can be set once in each. The index isn't checked against the table's size.
  void SetPoint(bool execution, unsigned index, uint32_t address, uint16_t compare = QMX_EVC_EQ,
                uint16_t access = QMX_EVA_ANY, uint16_t asid = 0xFFFF) {
    uint8_t* p = points + (execution ? QMX_EVP_EXECUTION : QMX_EVP_ACCESS) + index * QMX_EVP_SIZE;
    qmx::put_u16(p, QMX_EVP_IN_USE, 1);
    qmx::put_u32(p, QMX_EVP_ADDRESS, address);
    qmx::put_u16(p, QMX_EVP_ASID, asid);
    qmx::put_u16(p, QMX_EVP_COMPARE, compare);
    qmx::put_u16(p, QMX_EVP_ACCESS_KIND, access);
    qmx::put_u32(p, QMX_EVP_DATA_MASK, 0xFFFFFFFF);
    qmx::put_u16(p, QMX_EVP_ACCESS_SIZE, QMX_SIZE_ANY);
  }
  // Writes all five fields, so a second call for the same slot replaces the first completely, with
  // omitted arguments going back to 0.
  void SetAction(unsigned slot, uint16_t ip, uint16_t ir = 0, uint16_t ap = 0, uint16_t ar = 0, uint16_t seq = 0) {
    uint8_t* a = actions + slot * QMX_EVA_SLOT_SIZE;
    qmx::put_u16(a, QMX_EVA_IP, ip);
    qmx::put_u16(a, QMX_EVA_IR, ir);
    qmx::put_u16(a, QMX_EVA_AP, ap);
    qmx::put_u16(a, QMX_EVA_AR, ar);
    qmx::put_u16(a, QMX_EVA_SEQ, seq);
  }
  // Shares the actions block with the slots. Like the other setters it only edits memory here; the
  // probe sees nothing until Apply.
  void SetSequencer(uint16_t first_switch, uint16_t passes) {
    qmx::put_u16(actions, QMX_EVA_SEQUENCER, 1);
    qmx::put_u16(actions, QMX_EVA_FIRST_SWITCH, first_switch);
    qmx::put_u16(actions, QMX_EVA_PASS_COUNT, passes);
  }
  // Sends both blocks whole. A failed ASSERT leaves only this function, as gtest defines it, so
  // the calling test carries on.
  void Apply(uint32_t handle) {
    ASSERT_EQ(QmxSetDataEx(handle, QMX_KIND_EVENT_POINTS, points, QMX_EVENT_POINTS_SIZE), QMX_OK);
    ASSERT_EQ(QmxSetDataEx(handle, QMX_KIND_EVENT_ACTIONS, actions, 0), QMX_OK);
  }
};

// Probe and target state outlive a single test, so SetUp resets before it opens. A derived fixture
// with its own SetUp must call this one first, or handle_ stays 0.
class ProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    qmx_test::ResetProbe();
    OpenProbe();
  }

  void OpenProbe() {
    auto record = OpenRecord();
    ASSERT_EQ(QmxSetIFNo(0), QMX_OK);
    handle_ = QmxOpen(record.data());
    ASSERT_NE(handle_, 0u);
  }

  // The count passed to the probe goes in as bytes wanted and comes back as bytes moved, and `out`
  // is cut to that. A refused read moves nothing, so it leaves `out` empty.
  uint32_t Read(uint32_t address, uint32_t count, std::vector<uint8_t>& out, uint16_t unit = 1) {
    out.assign(count, 0);
    auto a = Access(unit, address);
    uint32_t n = count;
    const uint32_t result = QmxReadMemory(handle_, a.data(), &n, out.data());
    out.resize(n);
    return result;
  }
  uint32_t Write(uint32_t address, const std::vector<uint8_t>& bytes, uint16_t unit = 1) {
    auto a = Access(unit, address);
    uint32_t n = static_cast<uint32_t>(bytes.size());
    return QmxWriteMemory(handle_, a.data(), &n, bytes.data());
  }
  // Places code in RAM and points the PC at it.
  void LoadCode(uint32_t address, const simtest::Code& code) {
    const auto bytes = simtest::Bytes(code);
    ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
    ASSERT_EQ(QmxSetReg(handle_, QMX_REG_PC, address), QMX_OK);
  }
  uint32_t Reg(uint32_t number) {
    // Preset to a striking value, so that a failed read isn't mistaken for a register holding 0.
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(QmxGetReg(handle_, number, &value), QMX_OK);
    return value;
  }
  uint32_t BreakStatus() {
    uint32_t status = 0;
    EXPECT_EQ(QmxGetBreakStatus(handle_, &status), QMX_OK);
    return status;
  }
  bool Running() {
    uint8_t info[QMX_INFO_SIZE];
    EXPECT_EQ(QmxInfo(handle_, info), QMX_OK);
    return info[QMX_INFO_FLAGS] & QMX_INFO_RUNNING;
  }
  // Polls until the target stops; false when it still runs after `polls` polls.
  bool WaitStop(int polls = 1000) {
    // The limit counts polls and not time. A target in an endless loop therefore gives false after
    // `polls` queries instead of hanging the test.
    for (int i = 0; i < polls; ++i)
      if (!Running()) return true;
    return false;
  }

  // 0 is what QmxOpen returns on failure, so it also serves as "not open".
  uint32_t handle_ = 0;
};

}  // namespace probetest
