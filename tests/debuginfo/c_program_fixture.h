// A small C program in the store and in the simulated target's RAM: globals of every base type,
// pointers, arrays, structures, an enumeration, bit fields, and a function with locals in a
// frame slot, a register, a register-based slot and a static. The engine runs on the default
// board, stopped inside the function.
#pragma once
#include <cstdint>
#include <string>

#include "debuginfo/expressions/expression_evaluator.h"
#include "tests/target/target_session.h"

namespace c_program {

constexpr uint32_t kPc = kRam + 0x10;        // inside function _work
constexpr uint32_t kSp = kRam + 0x8000;      // the frame base (no frame-pointer register)
constexpr uint32_t kR29 = kRam + 0x9000;     // base of the register-based local
constexpr uint32_t kInt = kRam + 0x1000;     // _i = -1
constexpr uint32_t kShort = kRam + 0x1004;   // _s = -1
constexpr uint32_t kChar = kRam + 0x1006;    // _c = 'A'
constexpr uint32_t kUChar = kRam + 0x1008;   // _uc = 200
constexpr uint32_t kUInt = kRam + 0x100C;    // _u = 0x80000000
constexpr uint32_t kLong64 = kRam + 0x1018;  // _ll = -2
constexpr uint32_t kFloat = kRam + 0x1028;   // _f = 1.5
constexpr uint32_t kDouble = kRam + 0x1030;  // _d = -2.25
constexpr uint32_t kArray = kRam + 0x1040;   // _arr = {1, 2, 3}
constexpr uint32_t kPoint = kRam + 0x1060;   // _pt = {5, -6}
constexpr uint32_t kBits = kRam + 0x10A0;    // _bits: lo:4 = 9, mid:5 = -3, hi:7 = 100
constexpr uint32_t kText = kRam + 0x1200;    // "ab"
constexpr uint32_t kFrameLocal = kSp + 8;    // loc = 1234
constexpr uint32_t kBasedLocal = kR29 + 4;   // based = 42
constexpr uint32_t kRegisterLocal = 10;      // rv in r10 = 77

// Starts the engine on a fresh board and fills store and memory.
class CProgramTest : public TargetSessionTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Evaluates text in the PC's scope; the status.
  int16_t Evaluate(const std::string& text, int assignment, ValueRecord& r);
  uint32_t Word(uint32_t address);
};

}  // namespace c_program
