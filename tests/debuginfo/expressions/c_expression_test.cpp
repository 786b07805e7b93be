// C expressions over the store and the simulated target: values, statuses and side effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/expressions/source_position.h"
#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/c_program_fixture.h"

namespace c_program {
namespace {

struct Case {
  const char* text;
  int assignment;
  int16_t status;
  uint32_t value;  // checked when the status is 0
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << '"' << c.text << '"'; }

constexpr uint32_t kMinus(uint32_t n) { return 0u - n; }

const Case kCases[] = {
    // Constants, radixes and precedence.
    {"1+2*3", 0, 0, 7},
    {"(1+2)*3", 0, 0, 9},
    {"10-4-3", 0, 0, 3},
    {"2+~1", 0, 1, 0},
    {"2+-1", 0, 0, 1},
    {"7/0", 0, 0, 0},
    {"'AB'", 0, 0, 0x4142},
    {"0x1_F", 0, 0, 31},
    {"010", 0, 0, 8},
    {"10", 0, 0, 10},
    {"1)", 0, 0, 1},
    {"(1", 0, 1, 0},
    {"1+", 0, 1, 0},
    // Variables of every kind: globals, locals in a frame, a register, register-based, statics.
    {"i", 0, 0, kMinus(1)},
    {"s", 0, 0, kMinus(1)},
    {"us", 0, 0, 0xFFFF},
    {"c", 0, 0, 'A'},
    {"uc", 0, 0, 200},
    {"b", 0, 0, 1},
    {"i+c", 0, 0, 64},
    {"loc", 0, 0, 'z'},  // the inner block's loc hides the function's
    {"inner", 0, 0, kMinus(5)},
    {"rv", 0, 0, 77},
    {"based", 0, 0, 42},
    {"st", 0, 0, 7},
    {"fs", 0, 0, 11},
    {"_R10+1", 0, 0, 78},
    {"_sp", 0, 0, kSp},
    {"_PC", 0, 0, kPc},
    {"nosuch", 0, 1, 0},
    {"work", 0, kEvalFunctionName, 0},
    {"work(1)", 0, 1, 0},
    // Signed and unsigned comparisons.
    {"uc<-1", 0, 0, 1},
    {"i<0", 0, 0, 1},
    {"-1<1", 0, 0, 1},
    {"u<1", 0, 0, 0},
    {"p==p", 0, 0, 1},
    {"np==0", 0, 0, 1},
    {"p<p", 0, 1, 0},
    {"pt+1", 0, 1, 0},
    // Pointers and arrays.
    {"*p", 0, 0, 'a'},
    {"p[1]", 0, 0, 'b'},
    {"*(p+1)", 0, 0, 'b'},
    {"*ip", 0, 0, 1},
    {"ip[2]", 0, 0, 3},
    {"ip+1", 0, 0, kArray + 4},
    {"arr[1]", 0, 0, 2},
    {"*arr", 0, 0, 1},
    {"*(arr+2)", 0, 0, 3},
    {"&arr[2]-&arr[0]", 0, 0, 2},
    {"&arr[1]-ip", 0, 0, 1},
    {"&i", 0, 0, kInt},
    {"&rv", 0, 1, 0},
    {"vp+1", 0, 0, kArray + 1},  // elements without a size step by one byte and never divide
    {"vp-(vp-3)", 0, 0, 3},
    {"*i", 0, 1, 0},
    // Members and bit fields.
    {"pt.x", 0, 0, 5},
    {"pt.y", 0, 0, kMinus(6)},
    {"(&pt)->y", 0, 0, kMinus(6)},
    {"&pt.y", 0, 0, kPoint + 4},
    {"nest.p.y", 0, 0, 8},
    {"nest.a[1]", 0, 0, 10},
    {"nest.name[1]", 0, 0, 'b'},
    {"nest.q", 0, 1, 0},
    {"bits.lo", 0, 0, 9},
    {"bits.mid", 0, 0, kMinus(3)},
    {"bits.hi", 0, 0, 100},
    {"wide.w", 0, 0, 0xABCDE},
    {"color", 0, 0, 5},
    // SIZEOF and casts.
    {"SIZEOF pt", 0, 0, 8},
    {"sizeof(int)", 0, 0, 4},
    {"SIZEOF 5", 0, 0, 2},
    {"SIZEOF(struct point)", 0, 0, 8},
    {"SIZEOF arr", 0, 0, 12},
    {"SIZEOF nest.a", 0, 0, 8},
    {"(short)0x12345", 0, 0, 0x2345},
    {"(unsigned char)-1 == 255", 0, 0, 1},
    {"(char)0x1FF", 0, 0, kMinus(1)},
    {"(char)i", 0, 0, kMinus(1)},
    {"(unsigned char)i", 0, 0, 255},
    {"*(char*)arr", 0, 0, 1},
    {"(int)pt", 0, 1, 0},
    {"(int)color+1", 0, 0, 6},
    // The conditional operator.
    {"1?2:3", 0, 0, 2},
    {"0?2:3", 0, 0, 3},
    {"0?1:0?2:3", 0, 0, 3},
    {"1?(0?4:5):6", 0, 0, 5},
    {"1?1?7:8:9", 0, 0, 7},
    {"1?':':2", 0, 0, ':'},
    {"i?pt.x:pt.y", 0, 0, 5},
    {"1?2", 0, 1, 0},
    {"1?pt:2", 0, 1, 0},
    // Side effects only where assignment is allowed.
    {"i=3", 0, kEvalSideEffect, 0},
    {"i++", 0, kEvalSideEffect, 0},
    {"--i", 0, kEvalSideEffect, 0},
    {"i+=1", 0, kEvalSideEffect, 0},
    {"1=2", 1, 1, 0},    // no object on the left: no assignment at all
    {"i+1=2", 1, 1, 0},
    {"pt=1", 1, kEvalNotStored, 0},
    {"ll=1", 1, kEvalNotStored, 0},  // 8-byte integers are not stored
    {"wide.w=1", 1, kEvalNotStored, 0},  // a bit field across two words is not stored
    {"f=i", 1, kEvalNotStored, 0},       // a float takes floats only
    {"color=GREEN", 1, 0, 300},          // an enumeration takes its enumerators by name
};

class CExpressionTable : public CProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(CExpressionTable, GivesValueOrStatus) {
  const Case& c = GetParam();
  ValueRecord r;
  EXPECT_EQ(Evaluate(c.text, c.assignment, r), c.status);
  if (c.status == 0) {
    EXPECT_EQ(r.value, c.value);
  }
  EXPECT_EQ(Word(kInt), 0xFFFFFFFFu);  // nothing above stores
}

INSTANTIATE_TEST_SUITE_P(Expressions, CExpressionTable, testing::ValuesIn(kCases));

using CAssignment = CProgramTest;

TEST_F(CAssignment, StoresByTheTargetsType) {
  struct {
    const char* text;
    uint32_t value;
    uint32_t address;
    uint32_t word;  // the aligned word there afterwards
  } cases[] = {
      {"uc=300", 44, kUChar, 44},
      {"s=70000", 0x1170, kShort, 0x0A411170},  // c and _nl after it stay
      {"i++", kMinus(1), kInt, 0},
      {"i=u=3", 3, kUInt, 3},
      {"pt.x+=2", 7, kPoint, 7},
      {"++pt.y", kMinus(5), kPoint + 4, kMinus(5)},
      {"ip++", kArray, kRam + 0x10B8, kArray + 4},
      {"loc=-1", kMinus(1), kSp + 16, 0xFF},
      {"based=9", 9, kBasedLocal, 9},
      {"bits.mid=-1", kMinus(1), kBits, 9u | 31u << 4 | 100u << 9},
  };
  for (const auto& c : cases) {
    ValueRecord r;
    ASSERT_EQ(Evaluate(c.text, 1, r), 0) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(Word(c.address), c.word) << c.text;
  }
  EXPECT_EQ(Word(kInt), 3u);  // "i=u=3" stored both

  ValueRecord r;
  ASSERT_EQ(Evaluate("rv=5", 1, r), 0);
  EXPECT_EQ(gTargetRegs[kRegisterLocal], 5u);
  ASSERT_EQ(Evaluate("f=2.5", 1, r), 0);
  ASSERT_EQ(Evaluate("d=f", 1, r), 0);
  float f;
  double d;
  uint32_t fw = Word(kFloat);
  uint64_t dw = uint64_t{Word(kDouble + 4)} << 32 | Word(kDouble);
  std::memcpy(&f, &fw, 4);
  std::memcpy(&d, &dw, 8);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(d, 2.5);
}

TEST_F(CAssignment, ConditionalRunsOnlyTheChosenBranch) {
  ValueRecord r;
  ASSERT_EQ(Evaluate("1?(i=1):(u=2)", 1, r), 0);
  EXPECT_EQ(r.value, 1u);
  EXPECT_EQ(Word(kInt), 1u);
  EXPECT_EQ(Word(kUInt), 0x80000000u);
  ASSERT_EQ(Evaluate("0?(i=5):(u=2)", 1, r), 0);
  EXPECT_EQ(r.value, 2u);
  EXPECT_EQ(Word(kInt), 1u);
  EXPECT_EQ(Word(kUInt), 2u);
}

TEST_F(CAssignment, RefusedStoresLeaveMemoryAlone) {
  uint32_t before = Word(kBits + 4);
  uint32_t beforeHigh = Word(kBits + 8);
  ValueRecord r;
  EXPECT_EQ(Evaluate("wide.w=1", 1, r), kEvalNotStored);
  EXPECT_EQ(Word(kBits + 4), before);
  EXPECT_EQ(Word(kBits + 8), beforeHigh);
  EXPECT_EQ(Evaluate("ll=1", 1, r), kEvalNotStored);
  EXPECT_EQ(Word(kLong64), 0xFFFFFFFEu);
  EXPECT_EQ(Evaluate("i++", 0, r), kEvalSideEffect);
  EXPECT_EQ(Word(kInt), 0xFFFFFFFFu);
}

// Numeric operands see symbols and variables as addresses.
TEST_F(CAssignment, NumericOperandsTakeAddresses) {
  struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"ABCD", 0x4321}, {"ABCE", 0xABCE}, {"_i", kInt}, {"i", kInt}, {"loc", kSp + 16},
      {"VAL(pt.y+1)", kMinus(5)}, {"VAL(SIZEOF arr)*2", 24}, {"*_i", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    gErrorFlag = 0;
    const char* p = c.text;
    EXPECT_EQ(EvaluateNumeric(&p), c.value) << c.text;
    EXPECT_EQ(gErrorFlag, 0) << c.text;
  }
  for (const char* bad : {"rv", "VAL(pt)", "VAL(i=1)"}) {
    gErrorFlag = 0;
    const char* p = bad;
    EvaluateNumeric(&p);
    EXPECT_NE(gErrorFlag, 0) << bad;
    EXPECT_EQ(gEvalMode, kEvalNumeric) << bad;
  }
  gErrorFlag = 0;
}

// Source positions as numeric operands: the address of the line.
TEST_F(CAssignment, SourcePositionsGiveLineAddresses) {
  struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {".12", kRam + 8},          {".13", kRam + 0x10},     {".prog.c:15", kRam + 0x10},
      {".PROG.C:0", kRam},        {".work", kRam},          {".work+2", kRam + 8},
      {".", kRam + 0x10},         {".+5", kRam + 0x30},     {".work-0+1", kRam + 1},
  };
  for (const auto& c : cases) {
    gErrorFlag = 0;
    const char* p = c.text;
    EXPECT_EQ(EvaluateNumeric(&p), c.value) << c.text;
    EXPECT_EQ(gErrorFlag, 0) << c.text;
  }
  for (const char* bad : {".nosuch", ".:5", ".work*2", ".prog.c:99"}) {
    gErrorFlag = 0;
    const char* p = bad;
    EvaluateNumeric(&p);
    EXPECT_NE(gErrorFlag, 0) << bad;
  }
  gErrorFlag = 0;
  const char* p = "prog.c:15";
  int16_t line = 0;
  EXPECT_EQ(ParseSourcePosition(&p, &line), 0);
  EXPECT_STREQ(gCurrentSourceFile, "prog.c");
  EXPECT_EQ(line, 15);
}

TEST_F(CAssignment, ValidRangeIsTheScopeOfTheVariablesUsed) {
  ValueRecord r;
  gEvalValidRange = {};
  ASSERT_EQ(Evaluate("i+1", 0, r), 0);
  EXPECT_EQ(gEvalValidRange.lowest, 0u);
  EXPECT_EQ(gEvalValidRange.highest, 0xFFFFFFFFu);
  ASSERT_EQ(Evaluate("loc+i", 0, r), 0);
  EXPECT_EQ(gEvalValidRange.lowest, kRam + 8);
  EXPECT_EQ(gEvalValidRange.highest, kRam + 0x27);
}

// An outer frame selected by the stack walk: its base, its registers and where its callee saved
// them come through the call-stack links.
TEST_F(CAssignment, OuterFramesComeThroughTheCallStackLinks) {
  constexpr uint32_t kOuterBase = kSp + 0x100;
  constexpr uint32_t kSavedR10 = kSp + 0x200;
  const uint32_t bytes = 0x55;
  qmx_test::LoadBytes(kOuterBase + 16, reinterpret_cast<const uint8_t*>(&bytes), 1);
  gSelectedFrameLinks.frameBase = [] { return kOuterBase; };
  gSelectedFrameLinks.registerValue = [](unsigned n) { return n == kRegisterLocal ? 99u : gTargetRegs[n]; };
  gSelectedFrameLinks.savedRegisterSlot = [](unsigned n) { return n == kRegisterLocal ? kSavedR10 : 0u; };
  ValueRecord r;
  EXPECT_EQ(Evaluate("loc", 0, r), 0);
  EXPECT_EQ(r.value, 0x55u);
  EXPECT_EQ(Evaluate("rv", 0, r), 0);
  EXPECT_EQ(r.value, 99u);
  EXPECT_EQ(Evaluate("rv=-2", 1, r), 0);
  EXPECT_EQ(Word(kSavedR10), 0xFFFFFFFEu);  // into the stack slot, not the register
  EXPECT_EQ(gTargetRegs[kRegisterLocal], 77u);
}

}  // namespace
}  // namespace c_program
