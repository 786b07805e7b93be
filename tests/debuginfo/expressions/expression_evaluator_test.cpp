// Numeric operands: what a command sees for each operand text.
#include <gtest/gtest.h>

#include <string>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/expressions/expression_lexer.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/line_executor.h"

namespace {

// Checks how operand text becomes a 32-bit value, mostly through tables of cases that one
// parameterised test runs. Each row sets the radix, evaluates its text and compares the value, the
// error status and, where given, the text left over. The evaluator reports failure through the
// global gErrorFlag and reads the default radix from gRadix, so both outlive a test. The fixture
// resets them for the tables; the plain tests further down clear the flag themselves before each
// evaluation. Those tests cover engine words, an error already pending, and the number and
// identifier scanners.
struct NumericCase {
  const char* text;
  // The default for digits without a prefix: "10" is 16 in radix 16 and 10 in radix 10. A prefix
  // overrides it, so "$10" is 16 even in radix 10.
  uint16_t radix;
  // Arithmetic is unsigned and wraps at 32 bits: "FFFFFFFF+2" gives 1, and "-1/2" gives 0x7FFFFFFF
  // rather than 0.
  uint32_t value;      // expected when the status is 0
  // The value expected in gErrorFlag: 0 for success, -2 for a plain assignment such as "1=2", and
  // 1 for the other refusals, compound assignments like "1+=2" included.
  int16_t status;
  const char* rest;    // text left after the evaluation (checked when not null)
};

// Google Test prints a failing parameter through this operator. The radix is shown because the
// same text occurs in several rows with different radixes.
std::ostream& operator<<(std::ostream& os, const NumericCase& c) {
  return os << '"' << c.text << "\" radix " << c.radix;
}

class NumericOperand : public ::testing::TestWithParam<NumericCase> {
protected:
  // Operands read with no program loaded: a name left by another test would be looked up
  // in its scopes and frames.
  void SetUp() override {
    // A flag left set by an earlier test would make EvaluateNumeric return 0 without reading
    // anything.
    gErrorFlag = 0;
    ResetSymbolStore();
  }
  // Restores radix 16, since the tests outside this fixture do not set it.
  void TearDown() override {
    gErrorFlag = 0;
    gRadix = 16;
  }
};

// For "(1))+2" the row expects value 1, status 0 and ")+2" left over: the surplus parenthesis ends
// the evaluation without an error, and the cursor stays on it.
TEST_P(NumericOperand, EvaluatesToValueAndStatus) {
  const NumericCase& c = GetParam();
  gRadix = c.radix;
  // EvaluateNumeric moves the pointer it is given, so it gets a local copy and the row's own text
  // stays whole for messages.
  const char* text = c.text;
  uint32_t value = EvaluateNumeric(&text);
  EXPECT_EQ(gErrorFlag, c.status);
  // A failed evaluation must return 0, not a partial result: "1+" gives 0 although the 1 was
  // readable.
  EXPECT_EQ(value, c.status == 0 ? c.value : 0u);
  if (c.rest) {
    EXPECT_STREQ(text, c.rest);
  }
  // The global radix must come back unchanged, also after a prefix such as "$" and after an
  // operand that was refused.
  EXPECT_EQ(gRadix, c.radix);
}

// Operand values are unsigned, so "-1" and "~0" both give this.
constexpr uint32_t kMinus1 = 0xFFFFFFFF;

// Numbers, the radix rules and the prefixes.
INSTANTIATE_TEST_SUITE_P(Numbers, NumericOperand, ::testing::Values(
    NumericCase{"10", 16, 0x10, 0, ""},
    NumericCase{"10", 10, 10, 0, ""},
    NumericCase{"ABCD", 16, 0xABCD, 0, ""},
    NumericCase{"abcd", 16, 0xABCD, 0, ""},
    NumericCase{"ABCD", 10, 0, 1, nullptr},
    NumericCase{"12G", 16, 0, 1, nullptr},
    NumericCase{"$10", 10, 16, 0, ""},
    NumericCase{"$ff", 10, 255, 0, ""},
    NumericCase{"@101", 16, 5, 0, ""},
    NumericCase{"@1_01", 16, 5, 0, ""},
    NumericCase{"\\17", 16, 15, 0, ""},
    NumericCase{"_99", 16, 99, 0, ""},
    NumericCase{"0x1_F", 16, 31, 0, ""},
    NumericCase{"0X1f", 10, 31, 0, ""},
    NumericCase{"1_0", 16, 0x10, 0, ""},
    NumericCase{"1_0", 10, 0, 1, nullptr},   // "_" is a digit separator in radix 2 and 16 only
    NumericCase{"10L", 16, 0x10, 0, ""},
    NumericCase{"10l", 10, 10, 0, ""},
    NumericCase{"FFFFFFFF+2", 16, 1, 0, ""},
    NumericCase{"123456789", 16, 0x23456789, 0, ""},  // wraps modulo 2^32
    NumericCase{"  1 +\t2 ", 16, 3, 0, ""},
    NumericCase{"", 16, 0, 1, nullptr},
    NumericCase{"$", 16, 0, 1, nullptr},
    NumericCase{"@2", 16, 0, 1, nullptr},
    NumericCase{"0x", 16, 0, 1, nullptr},
    NumericCase{"_A", 16, 0, 1, nullptr}));

// Character constants.
INSTANTIATE_TEST_SUITE_P(Characters, NumericOperand, ::testing::Values(
    NumericCase{"'A'", 16, 0x41, 0, ""},
    NumericCase{"'AB'", 16, 0x4142, 0, ""},
    NumericCase{"'A'+1", 16, 0x42, 0, ""},
    NumericCase{"'\\a'", 16, 7, 0, ""},
    NumericCase{"'\\n'", 16, 10, 0, ""},
    NumericCase{"'\\r'", 16, 13, 0, ""},
    NumericCase{"'\\101'", 16, 0x41, 0, ""},
    NumericCase{"'\\x41'", 16, 0x41, 0, ""},
    NumericCase{"'\\''", 16, 0x27, 0, ""},
    NumericCase{"'\\\\'", 16, 0x5C, 0, ""},
    NumericCase{"'\\q'", 16, 'q', 0, ""},
    NumericCase{"'\x83\x5C'", 16, 0x835C, 0, ""},  // the second byte is not a backslash
    NumericCase{"''", 16, 0, 1, nullptr},
    NumericCase{"'\\x'", 16, 0, 1, nullptr}));

// Operators, precedence and associativity.
INSTANTIATE_TEST_SUITE_P(Operators, NumericOperand, ::testing::Values(
    NumericCase{"1+2*3", 16, 7, 0, ""},
    NumericCase{"(1+2)*3", 16, 9, 0, ""},
    NumericCase{"10-4-3", 10, 3, 0, ""},
    NumericCase{"100/10/2", 10, 5, 0, ""},
    NumericCase{"2*3%4", 10, 2, 0, ""},
    NumericCase{"7/2", 10, 3, 0, ""},
    NumericCase{"-1/2", 10, 0x7FFFFFFF, 0, ""},  // unsigned divide
    NumericCase{"-1%10", 10, 5, 0, ""},
    NumericCase{"7/0", 10, 0, 0, ""},
    NumericCase{"7%0", 10, 0, 0, ""},
    NumericCase{"1+1<<2", 10, 8, 0, ""},
    NumericCase{"8>>1+1", 10, 2, 0, ""},
    NumericCase{"1<<33", 10, 2, 0, ""},  // count modulo 32
    NumericCase{"1<<20", 16, 1, 0, ""},
    NumericCase{"-1>>28", 10, 0xF, 0, ""},  // logical shift
    NumericCase{"1<<2<4", 10, 0, 0, ""},
    NumericCase{"-1<1", 10, 0, 0, ""},  // unsigned comparison
    NumericCase{"1<2", 10, 1, 0, ""},
    NumericCase{"2<=2", 10, 1, 0, ""},
    NumericCase{"3>2", 10, 1, 0, ""},
    NumericCase{"2>=3", 10, 0, 0, ""},
    NumericCase{"1<2==1", 10, 1, 0, ""},
    NumericCase{"1!=1", 10, 0, 0, ""},
    NumericCase{"6&2!=0", 10, 0, 0, ""},
    NumericCase{"2^3&1", 10, 3, 0, ""},
    NumericCase{"4|4^4", 10, 4, 0, ""},
    NumericCase{"6|3", 10, 7, 0, ""},
    NumericCase{"1|2&&0", 10, 0, 0, ""},
    NumericCase{"2&&3", 10, 1, 0, ""},
    NumericCase{"1||0&&0", 10, 1, 0, ""},
    NumericCase{"0||5", 10, 1, 0, ""},
    NumericCase{"0||0", 10, 0, 0, ""}));

// Prefix operators and parentheses.
INSTANTIATE_TEST_SUITE_P(PrefixAndParentheses, NumericOperand, ::testing::Values(
    NumericCase{"-1", 16, kMinus1, 0, ""},
    NumericCase{"2+-1", 16, 1, 0, ""},
    NumericCase{"-2*3", 10, static_cast<uint32_t>(-6), 0, ""},
    NumericCase{"-(1+2)", 10, static_cast<uint32_t>(-3), 0, ""},
    NumericCase{"~0", 16, kMinus1, 0, ""},
    NumericCase{"(~1)", 16, 0xFFFFFFFE, 0, ""},
    NumericCase{"2+~1", 16, 0, 1, nullptr},  // "~" and "+" only where no operator binds tighter
    NumericCase{"+5", 16, 5, 0, ""},
    NumericCase{"2*+5", 16, 0, 1, nullptr},
    NumericCase{"!0", 16, 1, 0, ""},
    NumericCase{"!5", 16, 0, 0, ""},
    NumericCase{"!0+1", 16, 2, 0, ""},
    NumericCase{"((2))", 16, 2, 0, ""},
    NumericCase{"(1,2)", 16, 2, 0, ""},
    NumericCase{"(1+2", 16, 0, 1, nullptr},
    NumericCase{"((1)", 16, 0, 1, nullptr},
    NumericCase{"(1]", 16, 0, 1, nullptr},
    NumericCase{"()", 16, 0, 1, nullptr},
    NumericCase{"1)", 16, 1, 0, ")"},     // a surplus ")" stops with the cursor on it
    NumericCase{"(1))+2", 16, 1, 0, ")+2"}));

// Everything that is refused.
INSTANTIATE_TEST_SUITE_P(Errors, NumericOperand, ::testing::Values(
    NumericCase{"1=2", 16, 0, -2, nullptr},
    NumericCase{"(1=2)", 16, 0, -2, nullptr},
    NumericCase{"1==1", 16, 1, 0, ""},
    NumericCase{"1+=2", 16, 0, 1, nullptr},
    NumericCase{"1<<=2", 16, 0, 1, nullptr},
    NumericCase{"1|=2", 16, 0, 1, nullptr},
    NumericCase{"1++", 16, 0, 1, nullptr},
    NumericCase{"--1", 16, 0, 1, nullptr},
    NumericCase{"++1", 16, 0, 1, nullptr},
    NumericCase{"1?2:3", 16, 0, 1, nullptr},
    NumericCase{"1.2", 16, 0, 1, nullptr},
    NumericCase{"1->2", 16, 0, 1, nullptr},
    NumericCase{"1[0]", 16, 0, 1, nullptr},
    NumericCase{"1(2)", 16, 0, 1, nullptr},
    NumericCase{"1 2", 16, 0, 1, nullptr},
    NumericCase{"1;2", 16, 0, 1, nullptr},
    NumericCase{"1:2", 16, 0, 1, nullptr},
    NumericCase{"1$", 16, 0, 1, nullptr},
    NumericCase{"1!2", 16, 0, 1, nullptr},
    NumericCase{"1~2", 16, 0, 1, nullptr},
    NumericCase{"1+", 16, 0, 1, nullptr},
    NumericCase{"+", 16, 0, 1, nullptr},
    NumericCase{"#1", 16, 0, 1, nullptr},
    NumericCase{"%1", 16, 0, 1, nullptr},
    NumericCase{",1", 16, 0, 1, nullptr},
    NumericCase{")", 16, 0, 1, nullptr},
    NumericCase{"\"1\"", 16, 0, 1, nullptr},
    NumericCase{"&1", 16, 0, 1, nullptr}));

// __ERR__ reads the previous line's status, sign-extended to 32 bits: -2 becomes 0xFFFFFFFE.
// __RUN__ reads the run state, which is 1 while running, so "__RUN__+1" gives 2.
TEST(NumericOperandState, EngineWordsAsOperands) {
  gPreviousLineError = -2;
  ResetRunState();
  ChangeRunState(kRunRunning);
  const char* texts[] = {"__ERR__", "__RUN__+1", "__ERR__X"};
  // Results are stored here and compared only after the engine's globals have been put back, so a
  // check that ends the test early could not leave them changed.
  uint32_t values[3];
  int16_t statuses[3];
  for (int i = 0; i < 3; ++i) {
    // Cleared for each text, because a set flag would stop the next evaluation before it began.
    gErrorFlag = 0;
    const char* p = texts[i];
    values[i] = EvaluateNumeric(&p);
    statuses[i] = gErrorFlag;
  }
  gPreviousLineError = 0;
  ResetRunState();
  gErrorFlag = 0;
  EXPECT_EQ(values[0], 0xFFFFFFFEu);
  EXPECT_EQ(statuses[0], 0);
  EXPECT_EQ(values[1], 2u);
  EXPECT_EQ(statuses[1], 0);
  EXPECT_EQ(statuses[2], 1);  // a longer name is not the engine word
}

// With an error pending, the evaluator returns 0, leaves the cursor where it was and keeps the
// flag. A command can therefore read several operands in a row and look at the flag once at the
// end.
TEST(NumericOperandState, AnEarlierErrorStopsAtOnce) {
  gErrorFlag = 1;
  const char* text = "1+2";
  EXPECT_EQ(EvaluateNumeric(&text), 0u);
  EXPECT_STREQ(text, "1+2");
  EXPECT_EQ(gErrorFlag, 1);
  gErrorFlag = 0;
}

// The scanner stops at the first character that is no digit in the given radix and raises no
// error: "1012" in radix 2 reads 101, gives 5 and leaves "2". Refusing such leftovers is up to the
// caller, as "12G" in the tables above shows. Letters count from 10 in either case, so "zZ" in
// radix 36 is 35 * 36 + 35 = 1295, and a trailing "_" in radix 2 is consumed.
TEST(ParseNumber, TakesDigitsBelowTheRadixOnly) {
  struct {
    const char* text;
    uint16_t radix;
    uint32_t value;
    const char* rest;
  } cases[] = {
      {"zZ!", 36, 35 * 36 + 35, "!"},
      {"1012", 2, 5, "2"},
      {"789", 8, 7, "89"},
      {"19a", 10, 19, "a"},
      {"1_1_", 2, 3, ""},
  };
  for (const auto& c : cases) {
    gErrorFlag = 0;
    const char* p = c.text;
    EXPECT_EQ(ParseNumber(&p, c.radix), c.value) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
    EXPECT_EQ(gErrorFlag, 0) << c.text;
  }
  // Radixes run from 2 to 36, the ten digits plus 26 letters. These are the values just outside
  // both ends, and 0.
  for (uint16_t badRadix : {0, 1, 37}) {
    gErrorFlag = 0;
    const char* p = "1";
    ParseNumber(&p, badRadix);
    EXPECT_EQ(gErrorFlag, 1) << badRadix;
  }
  gErrorFlag = 0;
}

// The result points just past the name. "::" belongs to the name but a single ":" ends it, so
// "a::b:c" stops after 4. A "<" is taken in only if its closing ">" comes before any blank, and
// nested pairs are matched: "m<a<b>>" is one name of 7.
TEST(FindIdentifierEnd, StopsAtOperatorsAndKeepsScopesAndTemplates) {
  struct {
    const char* text;
    // Counted in bytes, not characters: in the double-byte row the lead byte, its second byte "|"
    // and the "x" make 3, though "|" alone would be an operator.
    size_t length;
  } cases[] = {
      {"abc+1", 3},
      {"a::b:c", 4},
      {"vec<int>x+1", 9},
      {"m<a<b>>", 7},
      {"a<b", 1},       // no closing ">": the "<" is an operator
      {"a<b c>", 1},    // a blank comes first
      {"\x83|x-1", 3},  // a double-byte character takes its second byte along
      {"n\tm", 1},
      {"(x)", 0},
  };
  // The evaluation mode is a global that outlives a test, so it is set here rather than taken as
  // found.
  gEvalMode = kEvalNumeric;
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<size_t>(FindIdentifierEnd(c.text) - c.text), c.length) << c.text;
}

}  // namespace
