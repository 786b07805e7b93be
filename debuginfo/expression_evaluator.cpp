/*
 * Evaluates a numeric operand straight from its text by precedence climbing, without building a
 * tree. EvaluateNumeric sets the mode and cursor; RunLevel then reads a prefix operator or primary
 * operand, and RunOperatorLoop folds in the operators its level admits, recursing for right
 * operands. Two operator tables decide what is recognised, how tightly it binds and in which modes
 * it is open. Nested levels share gEvalMode, gEvalCursor and gErrorFlag, so one evaluation must
 * end before another starts, and gErrorFlag must be zero on entry or nothing is read.
 */
#include "debuginfo/expression_evaluator.h"

#include <cstring>

#include "debuginfo/expression_lexer.h"
#include "engine/engine_state.h"
#include "engine/line_executor.h"

uint16_t gEvalMode = kEvalNumeric;
const char* gEvalCursor = nullptr;

namespace {

// ---- Modes in which a row of the tables below is open. ----
constexpr uint8_t ModeBit(EvalMode mode) { return static_cast<uint8_t>(1u << mode); }
// Each mode owns the bit of its own number: mode 0 gives 1, modes 2 and 3 give 4 and 8, so kCModes
// is 12 and kAllModes 13. ModeOpen shifts that bit down, and a mode number above 7 would not fit
// the byte.
constexpr uint8_t kNumericOnly = ModeBit(kEvalNumeric);
constexpr uint8_t kCModes = ModeBit(kEvalCExpression) | ModeBit(kEvalCAssignment);
constexpr uint8_t kAssignmentOnly = ModeBit(kEvalCAssignment);
constexpr uint8_t kAllModes = kNumericOnly | kCModes;

bool ModeOpen(uint8_t modes) { return (modes >> gEvalMode) & 1u; }

// ---- Binding levels. ----
constexpr uint16_t kLevelSubscript = 5;
// Levels 1 to 10 mean "inside a bracket": RunOperatorLoop uses that range to detect text that ends
// before the bracket is closed.
constexpr uint16_t kLevelParenthesis = 10;
constexpr uint16_t kLevelUnaryLimit = 15;  // "+" and "~" are open only up to here
constexpr uint16_t kLevelPrefixOperand = 120;
constexpr uint16_t kNoLevelLimit = 0xFFFF;

// The lower bound of 1 keeps the terminating NUL from being skipped as a blank.
void SkipBlanks() {
  while (*gEvalCursor >= 1 && *gEvalCursor <= ' ') ++gEvalCursor;
}

// Longest row of `table` whose text starts the text at `text`.
template <typename Row, size_t N>
const Row* LongestMatch(const Row (&table)[N], const char* text) {
  // Only a strictly longer row replaces the best one, so the order of the rows does not matter: at
  // "<<=" the three-character row wins over "<<" and "<". Null means that no row fits.
  const Row* best = nullptr;
  size_t bestLength = 0;
  for (const Row& row : table) {
    size_t length = std::strlen(row.text);
    if (length > bestLength && std::strncmp(text, row.text, length) == 0) {
      best = &row;
      bestLength = length;
    }
  }
  return best;
}

// ---- Table 1: binary and postfix operators. ----

enum class Taken : uint8_t {
  Below,     // while the left operand's level is below the row's level
  AtMost,    // while it is at most the row's level (right-associative rows)
  Always,    // postfix operators
  ClosesAt,  // consumed only at exactly the row's level, and then the loop ends
};

using BinaryAction = void (*)(ValueRecord& left, const ValueRecord& right);

// A larger level binds tighter. Takes compares it with the level held in the left operand's
// record, while rightLevel becomes the level of the right operand's own record.
struct BinaryOperatorRow {
  const char* text;
  Taken taken;
  uint8_t level;
  uint8_t rightLevel;    // level at which the right operand is evaluated
  uint8_t openModes;
  int8_t refusal;        // status in a mode where the row is not open
  BinaryAction action;   // null for rows that are open in none of the built modes
};

void TakeRight(ValueRecord& l, const ValueRecord& r) { l.value = r.value; }
// Both operands have been evaluated by the time an action runs, so there is no short circuit; the
// result is 0 or 1.
void LogicalOr(ValueRecord& l, const ValueRecord& r) { l.value = l.value || r.value; }
void LogicalAnd(ValueRecord& l, const ValueRecord& r) { l.value = l.value && r.value; }
void BitOr(ValueRecord& l, const ValueRecord& r) { l.value |= r.value; }
void BitXor(ValueRecord& l, const ValueRecord& r) { l.value ^= r.value; }
void BitAnd(ValueRecord& l, const ValueRecord& r) { l.value &= r.value; }
void Equal(ValueRecord& l, const ValueRecord& r) { l.value = l.value == r.value; }
void NotEqual(ValueRecord& l, const ValueRecord& r) { l.value = l.value != r.value; }
// Values are unsigned, so the comparisons are too: -1 < 1 compares 0xFFFFFFFF with 1 and gives 0.
void Less(ValueRecord& l, const ValueRecord& r) { l.value = l.value < r.value; }
void LessEqual(ValueRecord& l, const ValueRecord& r) { l.value = l.value <= r.value; }
void Greater(ValueRecord& l, const ValueRecord& r) { l.value = l.value > r.value; }
void GreaterEqual(ValueRecord& l, const ValueRecord& r) { l.value = l.value >= r.value; }
// The count is masked because C++ leaves shifting a 32-bit value by 32 or more undefined; a count
// of 32 therefore shifts by 0.
void ShiftLeft(ValueRecord& l, const ValueRecord& r) { l.value <<= (r.value & 31); }
void ShiftRight(ValueRecord& l, const ValueRecord& r) { l.value >>= (r.value & 31); }
void Add(ValueRecord& l, const ValueRecord& r) { l.value += r.value; }
void Subtract(ValueRecord& l, const ValueRecord& r) { l.value -= r.value; }
void Multiply(ValueRecord& l, const ValueRecord& r) { l.value *= r.value; }
// A zero divisor gives 0, here and in Remainder, instead of an undefined division; no error is
// raised.
void Divide(ValueRecord& l, const ValueRecord& r) { l.value = r.value ? l.value / r.value : 0; }
void Remainder(ValueRecord& l, const ValueRecord& r) { l.value = r.value ? l.value % r.value : 0; }

// Rows without an action still matter: they let LongestMatch see "+=" as one operator and refuse
// it, where otherwise "+" would match and leave "=" to be read as an operand. For "," the right
// level 12 lies above its own level 11, so 1,2,3 groups from the left and gives 3.
constexpr BinaryOperatorRow kBinaryOperators[] = {
    {",", Taken::AtMost, 11, 12, kAllModes, kEvalError, TakeRight},
    {"=", Taken::AtMost, 15, 15, kAssignmentOnly, kEvalSideEffect, nullptr},
    {"*=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"/=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"%=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"+=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"-=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"<<=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {">>=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"&=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"^=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"|=", Taken::AtMost, 15, 15, kCModes, kEvalError, nullptr},
    {"?", Taken::AtMost, 16, 17, kCModes, kEvalError, nullptr},
    {"||", Taken::Below, 20, 20, kAllModes, kEvalError, LogicalOr},
    {"&&", Taken::Below, 30, 30, kAllModes, kEvalError, LogicalAnd},
    {"|", Taken::Below, 40, 40, kAllModes, kEvalError, BitOr},
    {"^", Taken::Below, 50, 50, kAllModes, kEvalError, BitXor},
    {"&", Taken::Below, 60, 60, kAllModes, kEvalError, BitAnd},
    {"==", Taken::Below, 70, 70, kAllModes, kEvalError, Equal},
    {"!=", Taken::Below, 70, 70, kAllModes, kEvalError, NotEqual},
    {"<", Taken::Below, 80, 80, kAllModes, kEvalError, Less},
    {"<=", Taken::Below, 80, 80, kAllModes, kEvalError, LessEqual},
    {">", Taken::Below, 80, 80, kAllModes, kEvalError, Greater},
    {">=", Taken::Below, 80, 80, kAllModes, kEvalError, GreaterEqual},
    {"<<", Taken::Below, 90, 90, kAllModes, kEvalError, ShiftLeft},
    {">>", Taken::Below, 90, 90, kAllModes, kEvalError, ShiftRight},
    {"+", Taken::Below, 100, 100, kAllModes, kEvalError, Add},
    {"-", Taken::Below, 100, 100, kAllModes, kEvalError, Subtract},
    {"*", Taken::Below, 110, 110, kAllModes, kEvalError, Multiply},
    {"/", Taken::Below, 110, 110, kAllModes, kEvalError, Divide},
    {"%", Taken::Below, 110, 110, kAllModes, kEvalError, Remainder},
    {"++", Taken::Always, 0, 0, kCModes, kEvalError, nullptr},
    {"--", Taken::Always, 0, 0, kCModes, kEvalError, nullptr},
    {".", Taken::Always, 0, 0, kCModes, kEvalError, nullptr},
    {"->", Taken::Always, 0, 0, kCModes, kEvalError, nullptr},
    {"[", Taken::Always, 0, kLevelSubscript, kCModes, kEvalError, nullptr},
    {")", Taken::ClosesAt, kLevelParenthesis, 0, kAllModes, kEvalError, nullptr},
    {"]", Taken::ClosesAt, kLevelSubscript, 0, kAllModes, kEvalError, nullptr},
};

// With Below, an operator of equal level is left to the outer loop, so 9-4-3 is (9-4)-3 = 2. In
// 2+3*4 the right operand runs at level 100, which is below 110, so it takes "*" first and the sum
// is 14.
bool Takes(const BinaryOperatorRow& row, uint32_t current) {
  switch (row.taken) {
    case Taken::Below: return current < row.level;
    case Taken::AtMost: return current <= row.level;
    case Taken::Always: return true;
    case Taken::ClosesAt: return current == row.level;
  }
  return false;
}

// ---- Table 2: prefix operators (the operand is evaluated at level 120). ----

using PrefixAction = void (*)(ValueRecord& r);

struct PrefixOperatorRow {
  const char* text;
  // The check sees the level around the operator: 5|~1 fails because "~" is met at level 40, while
  // 5|(~1) works because the parenthesis lowers it to 10.
  uint16_t levelLimit;  // open only while the current level is at most this
  uint8_t openModes;
  int8_t refusal;
  PrefixAction action;
};

// Closed means that the bracket matching the level was consumed. Stopped covers both a normal end
// and a failure, which gErrorFlag tells apart.
enum class LoopEnd { Stopped, Closed };
LoopEnd RunLevel(ValueRecord& r, uint16_t level);

void LogicalNot(ValueRecord& r) {
  if (!EvaluateLevel(r, kLevelPrefixOperand)) r.value = r.value == 0;
}
void Negate(ValueRecord& r) {
  // Subtracting from an unsigned zero wraps modulo 2^32, so negating 1 gives 0xFFFFFFFF.
  if (!EvaluateLevel(r, kLevelPrefixOperand)) r.value = 0u - r.value;
}
void UnaryPlus(ValueRecord& r) { EvaluateLevel(r, kLevelPrefixOperand); }
void Complement(ValueRecord& r) {
  if (!EvaluateLevel(r, kLevelPrefixOperand)) r.value = ~r.value;
}
// The inner run works on the caller's record, and RunLevel puts the outer level back afterwards,
// so in (1+2)*3 the "*" is taken at the level outside the parentheses and gives 9.
void Parenthesised(ValueRecord& r) {
  // Only a ")" ends the operand; a stray "]" must not close it.
  if (RunLevel(r, kLevelParenthesis) != LoopEnd::Closed) FailEvaluation();
}

constexpr PrefixOperatorRow kPrefixOperators[] = {
    {"!", kNoLevelLimit, kAllModes, kEvalError, LogicalNot},
    {"-", kNoLevelLimit, kAllModes, kEvalError, Negate},
    {"--", kNoLevelLimit, kCModes, kEvalError, nullptr},
    {"+", kLevelUnaryLimit, kAllModes, kEvalError, UnaryPlus},
    {"++", kNoLevelLimit, kCModes, kEvalError, nullptr},
    {"~", kLevelUnaryLimit, kAllModes, kEvalError, Complement},
    {"(", kNoLevelLimit, kAllModes, kEvalError, Parenthesised},
};

// Characters that start a prefix operator (or are refused as one).
bool IsPrefixCharacter(char c) {
  // The range also covers characters such as "#", "%" and ")" that have no prefix row. Sending
  // them to ApplyPrefixOperator makes them fail there instead of being tried as numbers; "$" and
  // the quote are left out because they start primary operands.
  return (c >= '!' && c <= '-' && c != '$' && c != '\'') || c == '~';
}

void ApplyPrefixOperator(ValueRecord& r) {
  // Longest match applies here too: "--5" is seen as the closed "--" row and refused, while "- -5"
  // is two negations and gives 5.
  const PrefixOperatorRow* row = LongestMatch(kPrefixOperators, gEvalCursor);
  if (!row || r.level > row->levelLimit) return FailEvaluation();
  if (!ModeOpen(row->openModes)) return FailEvaluation(row->refusal);
  if (!row->action) return FailEvaluation();  // an operator of the C modes not built yet
  gEvalCursor += std::strlen(row->text);
  row->action(r);
}

// ---- Primary operands, tried in the order of the rows. ----

struct PrimaryOperandRow {
  bool (*recognises)(const char* text);
  uint8_t openModes;
  void (*read)(ValueRecord& r);
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The prefix is stepped over before parsing because it is not a digit: for $1F the cursor moves by
// one and the number is read from "1F" in radix 16.
void ReadNumberAfterPrefix(ValueRecord& r, int prefixLength, uint16_t radix) {
  gEvalCursor += prefixLength;
  r.value = ParseNumber(&gEvalCursor, radix);
}

// "L" after a number makes it an int.
void TakeLongSuffix(ValueRecord& r) {
  if (*gEvalCursor == 'L' || *gEvalCursor == 'l') {
    ++gEvalCursor;
    r.type = kTypeInt;
  }
}

// The whole identifier at `text` is `name`.
bool IsIdentifier(const char* text, const char* name) {
  size_t length = std::strlen(name);
  // Comparing the identifier's end as well rejects longer names that merely begin with this one,
  // such as "__ERR__2".
  return std::strncmp(text, name, length) == 0 && FindIdentifierEnd(text) == text + length;
}

bool AtLastLineStatus(const char* t) { return IsIdentifier(t, "__ERR__"); }
bool AtRunState(const char* t) { return IsIdentifier(t, "__RUN__"); }
bool AtDollar(const char* t) { return t[0] == '$'; }
bool AtAt(const char* t) { return t[0] == '@'; }
bool AtBackslash(const char* t) { return t[0] == '\\'; }
bool AtUnderscoreDigit(const char* t) { return t[0] == '_' && IsDigit(t[1]); }
bool AtQuote(const char* t) { return t[0] == '\''; }
bool AtHexPrefix(const char* t) { return t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }
bool AtDigit(const char* t) { return IsDigit(t[0]); }

void ReadLastLineStatus(ValueRecord& r) {
  gEvalCursor += std::strlen("__ERR__");
  // Going through int32_t keeps the sign in all 32 bits: a status of -2 reads as 0xFFFFFFFE.
  r.value = static_cast<uint32_t>(static_cast<int32_t>(gPreviousLineError));
}
void ReadRunState(ValueRecord& r) {
  gEvalCursor += std::strlen("__RUN__");
  r.value = gRunState;
}
void ReadDollarHex(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 16); }
void ReadAtBinary(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 2); }
void ReadBackslashOctal(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 8); }
void ReadUnderscoreDecimal(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 10); }
void ReadCharConstant(ValueRecord& r) { r.value = ParseCharConstant(); }
void ReadHexNumber(ValueRecord& r) {
  ReadNumberAfterPrefix(r, 2, 16);
  TakeLongSuffix(r);
}
void ReadConsoleRadixNumber(ValueRecord& r) {
  r.value = ParseNumber(&gEvalCursor, gRadix);
  TakeLongSuffix(r);
}

// The first open row that recognises the text wins. AtHexPrefix has to stand before AtDigit, which
// would also accept the "0" of "0x10" and read it in the console radix.
constexpr PrimaryOperandRow kPrimaryOperands[] = {
    {AtLastLineStatus, kNumericOnly, ReadLastLineStatus},
    {AtRunState, kNumericOnly, ReadRunState},
    {AtDollar, kNumericOnly, ReadDollarHex},
    {AtAt, kNumericOnly, ReadAtBinary},
    {AtBackslash, kNumericOnly, ReadBackslashOctal},
    {AtUnderscoreDigit, kNumericOnly, ReadUnderscoreDecimal},
    {AtQuote, kAllModes, ReadCharConstant},
    {AtHexPrefix, kAllModes, ReadHexNumber},
    {AtDigit, kNumericOnly, ReadConsoleRadixNumber},
};

// A name in a numeric operand: with no symbol of that name it is a number in the console radix,
// so that ABCD reads as hexadecimal.
void ReadNumericIdentifier(ValueRecord& r) { r.value = ParseNumber(&gEvalCursor, gRadix); }

// The record is reset field by field because its level is in use: RunLevel has just set it, and
// RunOperatorLoop reads it next. Assigning a fresh ValueRecord would lose it.
void ReadPrimaryOperand(ValueRecord& r) {
  r.classWord = kClassInteger;
  r.location = 0;
  r.type = kTypeUntyped;
  r.bitField = 0;
  r.value = 0;
  for (const PrimaryOperandRow& row : kPrimaryOperands) {
    if (ModeOpen(row.openModes) && row.recognises(gEvalCursor)) return row.read(r);
  }
  ReadNumericIdentifier(r);
}

// ---- The operator loop. ----

LoopEnd RunOperatorLoop(ValueRecord& r) {
  for (;;) {
    SkipBlanks();
    // Operand readers return no status, so their failures are noticed here, before more text is
    // examined.
    if (gErrorFlag) return LoopEnd::Stopped;
    if (*gEvalCursor == 0) {
      // The text ended inside "(" or "[".
      if (r.level >= 1 && r.level <= kLevelParenthesis) FailEvaluation();
      return LoopEnd::Stopped;
    }
    const BinaryOperatorRow* row = LongestMatch(kBinaryOperators, gEvalCursor);
    if (!row) {
      FailEvaluation();
      return LoopEnd::Stopped;
    }
    // The cursor has not moved yet, so the operator stays in the text for an enclosing loop, which
    // looks it up again at its own level.
    if (!Takes(*row, r.level)) return LoopEnd::Stopped;
    if (!ModeOpen(row->openModes)) {
      FailEvaluation(row->refusal);
      return LoopEnd::Stopped;
    }
    if (!row->action && row->taken != Taken::ClosesAt) {
      FailEvaluation();  // an operator of the C modes not built yet
      return LoopEnd::Stopped;
    }
    // From here the operator counts as read. A closing bracket ends the loop at this point, which
    // is why its row needs no action.
    gEvalCursor += std::strlen(row->text);
    if (row->taken == Taken::ClosesAt) return LoopEnd::Closed;
    // The right operand gets its own record so that the left value survives until the action
    // combines them.
    ValueRecord right;
    if (EvaluateLevel(right, row->rightLevel)) return LoopEnd::Stopped;
    row->action(r, right);
  }
}

LoopEnd RunLevel(ValueRecord& r, uint16_t level) {
  if (gErrorFlag) return LoopEnd::Stopped;
  // Prefix operators run a nested level on the same record. In -2+5 the operand is read at level
  // 120, which leaves "+" alone; without restoring level 0 the outer loop would not take it
  // either, and the sum of 3 would be lost.
  uint32_t savedLevel = r.level;
  r.level = level;
  SkipBlanks();
  if (IsPrefixCharacter(*gEvalCursor)) {
    ApplyPrefixOperator(r);
  } else {
    ReadPrimaryOperand(r);
  }
  LoopEnd end = RunOperatorLoop(r);
  r.level = savedLevel;
  return end;
}

}  // namespace

void FailEvaluation(int16_t status) {
  // The first status is the most specific one. In "(1=2" the refused "=" leaves kEvalSideEffect,
  // and the general error that Parenthesised then reports must not replace it.
  if (!gErrorFlag) gErrorFlag = status;
}

// How the loop ended is dropped here, so code that has to know whether its bracket was closed
// calls RunLevel instead.
int16_t EvaluateLevel(ValueRecord& r, uint16_t level) {
  RunLevel(r, level);
  return gErrorFlag;
}

uint32_t EvaluateNumeric(const char** text) {
  gEvalMode = kEvalNumeric;
  gEvalCursor = *text;
  ValueRecord r;
  // Level 0 admits every operator but the closing brackets, so a successful evaluation stops at
  // the end of the text or at an unmatched ")" or "]", which is left for the caller.
  EvaluateLevel(r, 0);
  *text = gEvalCursor;
  // A partly computed value is never handed out, but 0 is also a valid result, so callers have to
  // look at gErrorFlag to tell the two apart.
  return gErrorFlag ? 0 : r.value;
}
