#include "debuginfo/expressions/expression_evaluator.h"

#include <cstring>
#include <string>

#include "debuginfo/expressions/define_texts.h"
#include "debuginfo/expressions/expression_lexer.h"
#include "debuginfo/expressions/expression_operands.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/expressions/object_pieces.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/engine_state.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"

uint16_t gEvalMode = kEvalNumeric;
const char* gEvalCursor = nullptr;
uint32_t gEvalScope = 0;
uint32_t gAssignedEnumeration = 0;
EvalValidRange gEvalValidRange;

namespace {

// Set while a conditional's branch that was not chosen is read only to find where it ends.
int gSkippingBranch = 0;

// ---- Modes in which a row of the tables below is open. ----
constexpr uint8_t ModeBit(EvalMode mode) { return static_cast<uint8_t>(1u << mode); }
constexpr uint8_t kNumericOnly = ModeBit(kEvalNumeric);
constexpr uint8_t kCModes = ModeBit(kEvalCExpression) | ModeBit(kEvalCAssignment);
constexpr uint8_t kAssignmentOnly = ModeBit(kEvalCAssignment);
constexpr uint8_t kAllModes = kNumericOnly | kCModes;

bool ModeOpen(uint8_t modes) { return (modes >> gEvalMode) & 1u; }

// What a closed row answers.
enum class Refusal : uint8_t {
  Error,          // status 1
  SideEffect,     // status -2 in every mode ("=")
  SideEffectInC,  // status -2 in the C modes, 1 in a numeric operand
};

void Refuse(Refusal refusal) {
  bool sideEffect = refusal == Refusal::SideEffect ||
                    (refusal == Refusal::SideEffectInC && gEvalMode != kEvalNumeric);
  FailEvaluation(sideEffect ? kEvalSideEffect : kEvalError);
}

// ---- Binding levels. ----
constexpr uint16_t kLevelSubscript = 5;
constexpr uint16_t kLevelParenthesis = 10;
constexpr uint16_t kLevelAssignment = 15;
constexpr uint16_t kLevelUnaryLimit = 15;  // "+" and "~" are open only up to here
// The true branch is cut out at its ":" and read whole; the false branch binds a further
// conditional, so that a?b:c?d:e reads as a?b:(c?d:e).
constexpr uint16_t kLevelTrueBranch = 0;
constexpr uint16_t kLevelFalseBranch = 16;
constexpr uint16_t kLevelCastOperand = 115;
constexpr uint16_t kLevelPrefixOperand = 120;
constexpr uint16_t kNoLevelLimit = 0xFFFF;

void SkipBlanks() {
  while (*gEvalCursor >= 1 && *gEvalCursor <= ' ') ++gEvalCursor;
}

// Longest row of `table` whose text starts the text at `text`.
template <typename Row, size_t N>
const Row* LongestMatch(const Row (&table)[N], const char* text) {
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

enum class LoopEnd { Stopped, Closed };
LoopEnd RunLevel(ValueRecord& r, uint16_t level);

// Stores source into the object target, in the assignment mode only (else status -2). While a
// branch that was not chosen is read only for its extent, nothing is stored. False (and the
// status set) on failure.
bool StoreOperandValue(ValueRecord& target, const ValueRecord& source) {
  if (gEvalMode != kEvalCAssignment) {
    FailEvaluation(kEvalSideEffect);
    return false;
  }
  if (gSkippingBranch) return true;
  if (AssignValue(target, source)) {
    FailEvaluation(kEvalNotStored);
    return false;
  }
  return true;
}

// The right side of an assignment to l, read with l's enumerators as names when l is an
// enumeration.
int16_t EvaluateAssignedValue(const ValueRecord& l, ValueRecord& r, uint16_t level) {
  const uint32_t outer = gAssignedEnumeration;
  gAssignedEnumeration = GetTypeClass(l) == -2 ? l.type : 0;
  const int16_t status = EvaluateLevel(r, level);
  gAssignedEnumeration = outer;
  return status;
}

// ---- Typing of computed values (the C modes). ----

void MakeComputed(ValueRecord& r, uint16_t valueClass, uint32_t type) {
  r.classWord = valueClass;
  r.type = type;
  r.bitField = 0;
}

// The type with its aliases followed (every variable of GCC's programs has one over its base
// type); an untyped operand stays untyped.
uint32_t Unaliased(uint32_t type) { return type == kTypeUntyped ? type : FollowTypeReference(type); }

// Type of a result of two integers: the larger index, an untyped side taking the other's, and
// int with the 8-byte integer staying int.
uint32_t MergedType(uint32_t a, uint32_t b) {
  a = Unaliased(a);
  b = Unaliased(b);
  if (a == kTypeUntyped) return b;
  if (b == kTypeUntyped) return a;
  if ((a == kTypeInt && b == kBaseLong64) || (a == kBaseLong64 && b == kTypeInt)) return kTypeInt;
  return a > b ? a : b;
}

bool MergeOperandTypes(ValueRecord& l, const ValueRecord& r) {
  if (!HoldsInteger(l) || !HoldsInteger(r)) {
    FailEvaluation();
    return false;
  }
  MakeComputed(l, kClassInteger, MergedType(l.type, r.type));
  return true;
}

// The base kind of an operand's type (index & 0x7F); -1 for untyped and table types.
int BaseKindOf(uint32_t type) {
  uint32_t t = Unaliased(type);
  return t == kTypeUntyped || t >= kFirstTableType ? -1 : static_cast<int>(t & 0x7F);
}

bool IsUnsignedBase(uint32_t type) {
  int kind = BaseKindOf(type);
  return kind == kBaseUChar || kind == kBaseUShort || kind == kBaseUInt;
}

// A computed integer of an integer type keeps only what the type holds.
uint32_t FitToType(uint32_t value, uint32_t type) {
  if (type == kTypeUntyped || type == kTypeNone || type >= kFirstTableType || (type & kBasePointerBits))
    return value;
  switch (GetArithmeticKind(type)) {
    case kArithChar: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(value)));
    case kArithUChar: return value & 0xFF;
    case kArithBool: return value != 0;
    case kArithShort: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
    case kArithUShort: return value & 0xFFFF;
    default: return value;
  }
}

// ---- Table 1: binary and postfix operators. ----

enum class Taken : uint8_t {
  Below,     // while the left operand's level is below the row's level
  AtMost,    // while it is at most the row's level (right-associative rows)
  Always,    // postfix operators
  ClosesAt,  // consumed only at exactly the row's level, and then the loop ends
};

struct BinaryOperatorRow;
using BinaryAction = void (*)(ValueRecord& left, const BinaryOperatorRow& row);
using Computation = uint32_t (*)(uint32_t left, uint32_t right);

struct BinaryOperatorRow {
  const char* text;
  Taken taken;
  uint8_t level;
  uint8_t rightLevel;    // level at which the right operand is evaluated
  uint8_t openModes;
  Refusal refusal;       // what a mode in which the row is closed answers
  BinaryAction action;   // null for the closing rows
  Computation compute;   // arithmetic rows and compound assignments
  bool pointerRule;      // "+" and "-": a pointer on the left steps by its element size
};

uint32_t LogicalOr(uint32_t l, uint32_t r) { return l || r; }
uint32_t LogicalAnd(uint32_t l, uint32_t r) { return l && r; }
uint32_t BitOr(uint32_t l, uint32_t r) { return l | r; }
uint32_t BitXor(uint32_t l, uint32_t r) { return l ^ r; }
uint32_t BitAnd(uint32_t l, uint32_t r) { return l & r; }
uint32_t Equal(uint32_t l, uint32_t r) { return l == r; }
uint32_t NotEqual(uint32_t l, uint32_t r) { return l != r; }
uint32_t Less(uint32_t l, uint32_t r) { return l < r; }
uint32_t LessEqual(uint32_t l, uint32_t r) { return l <= r; }
uint32_t Greater(uint32_t l, uint32_t r) { return l > r; }
uint32_t GreaterEqual(uint32_t l, uint32_t r) { return l >= r; }
uint32_t ShiftLeft(uint32_t l, uint32_t r) { return l << (r & 31); }
uint32_t ShiftRight(uint32_t l, uint32_t r) { return l >> (r & 31); }
uint32_t Add(uint32_t l, uint32_t r) { return l + r; }
uint32_t Subtract(uint32_t l, uint32_t r) { return l - r; }
uint32_t Multiply(uint32_t l, uint32_t r) { return l * r; }
uint32_t Divide(uint32_t l, uint32_t r) { return r ? l / r : 0; }
uint32_t Remainder(uint32_t l, uint32_t r) { return r ? l % r : 0; }

// Signed comparisons: the operands' bits flipped at the top turn an unsigned comparison into a
// signed one.
uint32_t Signed(uint32_t v) { return v ^ 0x80000000u; }

// "+" or "-" with a pointer (or an array's address) on the left.
void PointerArithmetic(ValueRecord& l, const ValueRecord& r, bool subtract) {
  uint32_t elementType = 0;
  uint32_t pointerType = l.type;
  if (!PointedToType(l.type, &elementType, nullptr)) return FailEvaluation();
  uint32_t size = ElementStepSize(elementType);
  if (IsArrayType(l.type)) {
    pointerType = MakePointerType(elementType, kPointerLetter4);
    if (!pointerType) return FailEvaluation(kEvalTypeTableFull);
  }
  if (subtract && HoldsPointer(r) && !HoldsInteger(r)) {
    int32_t difference = static_cast<int32_t>(l.value - r.value);
    MakeComputed(l, kClassInteger, kTypeInt);
    l.value = static_cast<uint32_t>(difference / static_cast<int32_t>(size));
    return;
  }
  if (!HoldsInteger(r)) return FailEvaluation();
  MakeComputed(l, kClassPointer, pointerType);
  l.value = subtract ? l.value - r.value * size : l.value + r.value * size;
}

// One arithmetic step of the C modes into l.
void CombineTyped(ValueRecord& l, const ValueRecord& r, const BinaryOperatorRow& row) {
  if (row.pointerRule && HoldsPointer(l) && !HoldsInteger(l))
    return PointerArithmetic(l, r, row.text[0] == '-');
  uint32_t value = row.compute(l.value, r.value);
  if (MergeOperandTypes(l, r)) l.value = value;
}

void ApplyArithmetic(ValueRecord& l, const BinaryOperatorRow& row) {
  ValueRecord r;
  if (EvaluateLevel(r, row.rightLevel)) return;
  if (gEvalMode == kEvalNumeric) {
    l.value = row.compute(l.value, r.value);
    return;
  }
  CombineTyped(l, r, row);
}

// "&&", "||", "==", "!=": integers or pointers; the result is an int 0 or 1.
void ApplyLogical(ValueRecord& l, const BinaryOperatorRow& row) {
  ValueRecord r;
  if (EvaluateLevel(r, row.rightLevel)) return;
  if (gEvalMode != kEvalNumeric && (!HasValueClass(l) || !HasValueClass(r))) return FailEvaluation();
  l.value = row.compute(l.value, r.value);
  if (gEvalMode != kEvalNumeric) MakeComputed(l, kClassInteger, kTypeInt);
}

// "<" and its kin: integers only; unsigned in a numeric operand and when an operand's type is
// unsigned, else signed.
void ApplyRelational(ValueRecord& l, const BinaryOperatorRow& row) {
  ValueRecord r;
  if (EvaluateLevel(r, row.rightLevel)) return;
  if (gEvalMode == kEvalNumeric) {
    l.value = row.compute(l.value, r.value);
    return;
  }
  if (!HoldsInteger(l) || !HoldsInteger(r)) return FailEvaluation();
  bool isUnsigned = IsUnsignedBase(l.type) || IsUnsignedBase(r.type) || BaseKindOf(r.type) == 0;
  l.value = isUnsigned ? row.compute(l.value, r.value) : row.compute(Signed(l.value), Signed(r.value));
  MakeComputed(l, kClassInteger, kTypeInt);
}

// ",": the left value is dropped and the right operand is read into the same record.
void ApplyComma(ValueRecord& l, const BinaryOperatorRow& row) { EvaluateLevel(l, row.rightLevel); }

// Float and double objects take a floating literal or another float object.
void AssignFloat(ValueRecord& l, uint16_t floatKind);

// A left side that names no object (a number, a computed value) is no assignment at all; a
// variable given as a value, or one in pieces, has no one place to write to.
bool RefuseStoreWithoutPlace(const ValueRecord& l) {
  if (!IsObject(l)) FailEvaluation(l.classWord & kClassConstant ? kEvalNotStored : kEvalError);
  else if (InPieces(l)) FailEvaluation(kEvalNotStored);
  else return false;
  return true;
}

void ApplyAssignment(ValueRecord& l, const BinaryOperatorRow& row) {
  if (RefuseStoreWithoutPlace(l)) return;
  if (!HasValueClass(l)) {
    if (uint16_t kind = GetFloatKind(l)) return AssignFloat(l, kind);
  }
  ValueRecord r;
  if (EvaluateAssignedValue(l, r, row.rightLevel)) return;
  if (!HasValueClass(l) || !HasValueClass(r)) return FailEvaluation(kEvalNotStored);
  StoreOperandValue(l, r);
}

void ApplyCompoundAssignment(ValueRecord& l, const BinaryOperatorRow& row) {
  if (RefuseStoreWithoutPlace(l)) return;
  ValueRecord target = l;
  ValueRecord r;
  if (EvaluateAssignedValue(l, r, row.rightLevel)) return;
  CombineTyped(l, r, row);
  if (gErrorFlag) return;
  ValueRecord result = l;
  if (!StoreOperandValue(target, result)) return;
  l = target;
}

// Steps an object by one (a pointer by its element size) and stores it; the record holds the
// new value afterwards. False when it cannot.
bool StepObject(ValueRecord& l, bool down) {
  if (RefuseStoreWithoutPlace(l)) return false;
  if (!HasValueClass(l)) {
    FailEvaluation(kEvalNotStored);
    return false;
  }
  uint32_t step = 1;
  if (HoldsPointer(l) && !HoldsInteger(l)) {
    uint32_t elementType = 0;
    if (!PointedToType(l.type, &elementType, nullptr)) {
      FailEvaluation();
      return false;
    }
    step = ElementStepSize(elementType);
  }
  ValueRecord stepped = l;
  stepped.value = down ? l.value - step : l.value + step;
  return StoreOperandValue(l, stepped);
}

void ApplyPostfixStep(ValueRecord& l, const BinaryOperatorRow& row) {
  uint32_t old = l.value;
  uint16_t valueClass = l.classWord & kValueClassMask;
  if (!StepObject(l, row.text[0] == '-')) return;
  // The expression's value is the old one: no longer the object's current value.
  MakeComputed(l, valueClass, l.type);
  l.value = old;
}

// The identifier after "." names a member of the structure l.
void SelectNamedMember(ValueRecord& l) {
  const char* end = FindIdentifierEnd(gEvalCursor);
  std::string name(gEvalCursor, end);
  if (name.empty() || !SelectMember(l, name.c_str())) return FailEvaluation();
  gEvalCursor = end;
  FetchOperandValue(l);
}

void ApplyMember(ValueRecord& l, const BinaryOperatorRow&) { SelectNamedMember(l); }

void ApplyArrow(ValueRecord& l, const BinaryOperatorRow&) {
  if (!DereferenceValue(l, 0)) return FailEvaluation();
  FetchOperandValue(l);
  if (!gErrorFlag) SelectNamedMember(l);
}

void ApplySubscript(ValueRecord& l, const BinaryOperatorRow& row) {
  ValueRecord index;
  if (RunLevel(index, row.rightLevel) != LoopEnd::Closed) return FailEvaluation();
  if (!HoldsInteger(index)) return FailEvaluation();
  if (!DereferenceValue(l, static_cast<int32_t>(index.value))) return FailEvaluation();
  FetchOperandValue(l);
}

// The ":" that ends the true branch starting at text: brackets, parentheses, quotes and nested
// conditionals are stepped over. Null when there is none.
const char* FindBranchColon(const char* text) {
  int depth = 0;
  int nestedConditionals = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\'' || c == '"') {
      const char* close = p + 1;
      while (*close && *close != c) close += (*close == '\\' && close[1]) ? 2 : 1;
      if (!*close) return nullptr;
      p = close;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (--depth < 0) return nullptr;
    } else if (depth == 0 && c == '?') {
      ++nestedConditionals;
    } else if (depth == 0 && c == ':') {
      if (p[1] == ':') {
        ++p;  // "::" belongs to a name
      } else if (nestedConditionals == 0) {
        return p;
      } else {
        --nestedConditionals;
      }
    }
  }
  return nullptr;
}

// Only the chosen branch is evaluated; the other is read without storing anything, to find
// where the conditional ends.
void ApplyConditional(ValueRecord& l, const BinaryOperatorRow&) {
  if (!HasValueClass(l)) return FailEvaluation();
  const char* colon = FindBranchColon(gEvalCursor);
  if (!colon) return FailEvaluation();
  if (l.value != 0) {
    std::string branch(gEvalCursor, colon);
    gEvalCursor = branch.c_str();
    EvaluateLevel(l, kLevelTrueBranch);
    bool wholeBranch = *gEvalCursor == 0;
    gEvalCursor = colon + 1;
    if (!wholeBranch) return FailEvaluation();
    if (gErrorFlag) return;
    ValueRecord skipped;
    ++gSkippingBranch;
    EvaluateLevel(skipped, kLevelFalseBranch);
    --gSkippingBranch;
  } else {
    gEvalCursor = colon + 1;
    EvaluateLevel(l, kLevelFalseBranch);
  }
  if (gErrorFlag) return;
  if (!HasValueClass(l)) return FailEvaluation();
  l.classWord &= kValueClassMask;
}

constexpr BinaryOperatorRow kBinaryOperators[] = {
    {",", Taken::AtMost, 11, 12, kAllModes, Refusal::Error, ApplyComma, nullptr, false},
    {"=", Taken::AtMost, 15, 15, kAssignmentOnly, Refusal::SideEffect, ApplyAssignment, nullptr, false},
    {"*=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, Multiply, false},
    {"/=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, Divide, false},
    {"%=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, Remainder, false},
    {"+=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, Add, true},
    {"-=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, Subtract, true},
    {"<<=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, ShiftLeft, false},
    {">>=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, ShiftRight, false},
    {"&=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, BitAnd, false},
    {"^=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, BitXor, false},
    {"|=", Taken::AtMost, 15, 15, kCModes, Refusal::Error, ApplyCompoundAssignment, BitOr, false},
    {"?", Taken::AtMost, 16, 17, kCModes, Refusal::Error, ApplyConditional, nullptr, false},
    {"||", Taken::Below, 20, 20, kAllModes, Refusal::Error, ApplyLogical, LogicalOr, false},
    {"&&", Taken::Below, 30, 30, kAllModes, Refusal::Error, ApplyLogical, LogicalAnd, false},
    {"|", Taken::Below, 40, 40, kAllModes, Refusal::Error, ApplyArithmetic, BitOr, false},
    {"^", Taken::Below, 50, 50, kAllModes, Refusal::Error, ApplyArithmetic, BitXor, false},
    {"&", Taken::Below, 60, 60, kAllModes, Refusal::Error, ApplyArithmetic, BitAnd, false},
    {"==", Taken::Below, 70, 70, kAllModes, Refusal::Error, ApplyLogical, Equal, false},
    {"!=", Taken::Below, 70, 70, kAllModes, Refusal::Error, ApplyLogical, NotEqual, false},
    {"<", Taken::Below, 80, 80, kAllModes, Refusal::Error, ApplyRelational, Less, false},
    {"<=", Taken::Below, 80, 80, kAllModes, Refusal::Error, ApplyRelational, LessEqual, false},
    {">", Taken::Below, 80, 80, kAllModes, Refusal::Error, ApplyRelational, Greater, false},
    {">=", Taken::Below, 80, 80, kAllModes, Refusal::Error, ApplyRelational, GreaterEqual, false},
    {"<<", Taken::Below, 90, 90, kAllModes, Refusal::Error, ApplyArithmetic, ShiftLeft, false},
    {">>", Taken::Below, 90, 90, kAllModes, Refusal::Error, ApplyArithmetic, ShiftRight, false},
    {"+", Taken::Below, 100, 100, kAllModes, Refusal::Error, ApplyArithmetic, Add, true},
    {"-", Taken::Below, 100, 100, kAllModes, Refusal::Error, ApplyArithmetic, Subtract, true},
    {"*", Taken::Below, 110, 110, kAllModes, Refusal::Error, ApplyArithmetic, Multiply, false},
    {"/", Taken::Below, 110, 110, kAllModes, Refusal::Error, ApplyArithmetic, Divide, false},
    {"%", Taken::Below, 110, 110, kAllModes, Refusal::Error, ApplyArithmetic, Remainder, false},
    {"++", Taken::Always, 0, 0, kAssignmentOnly, Refusal::SideEffectInC, ApplyPostfixStep, nullptr, false},
    {"--", Taken::Always, 0, 0, kAssignmentOnly, Refusal::SideEffectInC, ApplyPostfixStep, nullptr, false},
    {".", Taken::Always, 0, 0, kCModes, Refusal::Error, ApplyMember, nullptr, false},
    {"->", Taken::Always, 0, 0, kCModes, Refusal::Error, ApplyArrow, nullptr, false},
    {"[", Taken::Always, 0, kLevelSubscript, kCModes, Refusal::Error, ApplySubscript, nullptr, false},
    {")", Taken::ClosesAt, kLevelParenthesis, 0, kAllModes, Refusal::Error, nullptr, nullptr, false},
    {"]", Taken::ClosesAt, kLevelSubscript, 0, kAllModes, Refusal::Error, nullptr, nullptr, false},
};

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
  uint16_t levelLimit;  // open only while the current level is at most this
  uint8_t openModes;
  Refusal refusal;
  PrefixAction action;
};

// The operand of a prefix operator; false when it failed or (in the C modes) holds no integer.
bool ReadIntegerOperand(ValueRecord& r) {
  if (EvaluateLevel(r, kLevelPrefixOperand)) return false;
  if (gEvalMode != kEvalNumeric && !HoldsInteger(r)) {
    FailEvaluation();
    return false;
  }
  return true;
}

void SetIntegerResult(ValueRecord& r, uint32_t value) {
  if (gEvalMode != kEvalNumeric) MakeComputed(r, kClassInteger, r.type);
  r.value = value;
}

void LogicalNot(ValueRecord& r) {
  if (EvaluateLevel(r, kLevelPrefixOperand)) return;
  if (gEvalMode != kEvalNumeric) {
    if (!HasValueClass(r)) return FailEvaluation();
    MakeComputed(r, kClassInteger, kTypeInt);
  }
  r.value = r.value == 0;
}
void Negate(ValueRecord& r) {
  if (ReadIntegerOperand(r)) SetIntegerResult(r, 0u - r.value);
}
void UnaryPlus(ValueRecord& r) {
  if (ReadIntegerOperand(r)) SetIntegerResult(r, r.value);
}
void Complement(ValueRecord& r) {
  if (ReadIntegerOperand(r)) SetIntegerResult(r, ~r.value);
}
void PreIncrement(ValueRecord& r) {
  if (!EvaluateLevel(r, kLevelPrefixOperand)) StepObject(r, false);
}
void PreDecrement(ValueRecord& r) {
  if (!EvaluateLevel(r, kLevelPrefixOperand)) StepObject(r, true);
}

void Indirection(ValueRecord& r) {
  if (EvaluateLevel(r, kLevelPrefixOperand)) return;
  if (gEvalMode == kEvalNumeric) {
    r.value = ReadTargetDword(r.value);
    return;
  }
  if (!DereferenceValue(r, 0)) return FailEvaluation();
  FetchOperandValue(r);
}

void AddressOf(ValueRecord& r) {
  if (EvaluateLevel(r, kLevelPrefixOperand)) return;
  if (!IsObject(r) || StorageOf(r) == kStorageRegister || InPieces(r)) return FailEvaluation();
  uint32_t pointerType = MakePointerType(r.type, kPointerLetter4);
  if (!pointerType) return FailEvaluation(kEvalTypeTableFull);
  r.value = ResolveValueLocation(r, nullptr, nullptr);
  MakeComputed(r, kClassPointer, pointerType);
}

void Parenthesised(ValueRecord& r) {
  // Only a ")" ends the operand; a stray "]" must not close it.
  if (RunLevel(r, kLevelParenthesis) != LoopEnd::Closed) FailEvaluation();
}

void CastOperand(ValueRecord& r, const ValueRecord& cast) {
  if (EvaluateLevel(r, kLevelCastOperand)) return;
  if (IsObject(r)) {
    if (IsArrayType(r.type)) {
      if (InPieces(r)) return FailEvaluation();
      r.value = ResolveValueLocation(r, nullptr, nullptr);
      MakeComputed(r, cast.classWord & kValueClassMask, cast.type);
      return;
    }
    if (!IsCastableObjectType(r)) return FailEvaluation();
    r.type = cast.type;
    r.bitField = 0;
    r.classWord &= kStorageMask;
    FetchOperandValue(r);
    return;
  }
  uint16_t valueClass = cast.classWord & kValueClassMask;
  if (!(valueClass & (kClassInteger | kClassPointer))) return FailEvaluation();
  MakeComputed(r, valueClass, cast.type);
  if (valueClass & kClassInteger) r.value = FitToType(r.value, cast.type);
  if (gEvalValidRange.highest == 0) NarrowValidRange(0, 0xFFFFFFFF);
}

void CastOrParenthesised(ValueRecord& r) {
  ValueRecord cast;
  const char* after = ParseCastType(cast, gEvalCursor, 0);
  if (gErrorFlag) return;
  if (!after) return Parenthesised(r);
  gEvalCursor = after;
  CastOperand(r, cast);
}

constexpr PrefixOperatorRow kPrefixOperators[] = {
    {"!", kNoLevelLimit, kAllModes, Refusal::Error, LogicalNot},
    {"-", kNoLevelLimit, kAllModes, Refusal::Error, Negate},
    {"--", kNoLevelLimit, kAssignmentOnly, Refusal::SideEffectInC, PreDecrement},
    {"+", kLevelUnaryLimit, kAllModes, Refusal::Error, UnaryPlus},
    {"++", kNoLevelLimit, kAssignmentOnly, Refusal::SideEffectInC, PreIncrement},
    {"~", kLevelUnaryLimit, kAllModes, Refusal::Error, Complement},
    {"*", kNoLevelLimit, kAllModes, Refusal::Error, Indirection},
    {"&", kNoLevelLimit, kAllModes, Refusal::Error, AddressOf},
    {"(", kNoLevelLimit, kAllModes, Refusal::Error, CastOrParenthesised},
};

// Characters that start a prefix operator (or are refused as one).
bool IsPrefixCharacter(char c) {
  return (c >= '!' && c <= '-' && c != '$' && c != '\'') || c == '~';
}

void ApplyPrefixOperator(ValueRecord& r) {
  const PrefixOperatorRow* row = LongestMatch(kPrefixOperators, gEvalCursor);
  if (!row || r.level > row->levelLimit) return FailEvaluation();
  if (!ModeOpen(row->openModes)) return Refuse(row->refusal);
  gEvalCursor += std::strlen(row->text);
  row->action(r);
}

// ---- Keyword operands. ----

bool StartsWithWord(const char* text, const char* word) {
  size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// "VAL(" in a numeric operand: a C expression up to its ")", which must give an integer.
void ReadValOperand(ValueRecord& r) {
  gEvalCursor += 4;
  gEvalMode = kEvalCExpression;
  LoopEnd end = RunLevel(r, kLevelParenthesis);
  gEvalMode = kEvalNumeric;
  if (end != LoopEnd::Closed || !HoldsInteger(r)) FailEvaluation();
}

void ReadSizeofOperand(ValueRecord& r) {
  gEvalCursor += 6;
  SkipBlanks();
  uint32_t size = 0;
  ValueRecord type;
  const char* after = *gEvalCursor == '(' ? ParseCastType(type, gEvalCursor + 1, 0) : nullptr;
  if (gErrorFlag) return;
  if (after) {
    gEvalCursor = after;
    size = GetTypeSize(type.type);
  } else {
    if (EvaluateLevel(r, kLevelPrefixOperand)) return;
    size = r.type == kTypeUntyped ? 2 : GetTypeSize(r.type);
  }
  r.classWord = kClassInteger;
  r.location = 0;
  r.bitField = 0;
  r.type = kTypeUnsignedInt;
  r.value = size;
}

bool AtValOperand() { return gEvalMode == kEvalNumeric && StartsWithWord(gEvalCursor, "VAL("); }
bool AtSizeofOperand() {
  if (gEvalMode == kEvalNumeric || !StartsWithWord(gEvalCursor, "SIZEOF")) return false;
  uint8_t next = static_cast<uint8_t>(gEvalCursor[6]);
  return next <= ' ' || next == '(';
}

// ---- The operator loop. ----

LoopEnd RunOperatorLoop(ValueRecord& r) {
  for (;;) {
    SkipBlanks();
    if (gErrorFlag) {
      // A function name followed by "(": the call is refused as an operator below.
      if (gErrorFlag != kEvalFunctionName || *gEvalCursor != '(') return LoopEnd::Stopped;
      gErrorFlag = 0;
    }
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
    if (!Takes(*row, r.level)) return LoopEnd::Stopped;
    if (!ModeOpen(row->openModes)) {
      Refuse(row->refusal);
      return LoopEnd::Stopped;
    }
    gEvalCursor += std::strlen(row->text);
    if (row->taken == Taken::ClosesAt) return LoopEnd::Closed;
    row->action(r, *row);
  }
}

LoopEnd RunLevel(ValueRecord& r, uint16_t level) {
  if (gErrorFlag) return LoopEnd::Stopped;
  uint32_t savedLevel = r.level;
  r.level = level;
  SkipBlanks();
  if (IsPrefixCharacter(*gEvalCursor)) {
    ApplyPrefixOperator(r);
  } else if (AtValOperand()) {
    ReadValOperand(r);
  } else if (AtSizeofOperand()) {
    ReadSizeofOperand(r);
  } else {
    ReadPrimaryOperand(r);
  }
  LoopEnd end = RunOperatorLoop(r);
  r.level = savedLevel;
  return end;
}

// A floating literal: "+", "-" or a digit first, and nothing but the end, ")" or "," after it.
bool ReadFloatLiteral(double* value) {
  const char* p = gEvalCursor;
  while (*p == ' ' || *p == '\t') ++p;
  if (!(*p == '+' || *p == '-' || (*p >= '0' && *p <= '9'))) return false;
  char* end = nullptr;
  *value = std::strtod(p, &end);
  if (end == p) return false;
  const char* after = end;
  while (*after == ' ' || *after == '\t') ++after;
  if (*after != 0 && *after != ')' && *after != ',') return false;
  gEvalCursor = end;
  return true;
}

void AssignFloat(ValueRecord& l, uint16_t floatKind) {
  double value = 0;
  if (!ReadFloatLiteral(&value)) {
    ValueRecord r;
    if (EvaluateLevel(r, kLevelAssignment)) return;
    if (!IsObject(r) || !GetFloatKind(r)) return FailEvaluation(kEvalNotStored);
    value = ReadFloatObject(r);
  }
  if (gEvalMode != kEvalCAssignment) return FailEvaluation(kEvalSideEffect);
  if (gSkippingBranch) return;
  WriteFloatObject(l, floatKind, value);
}

}  // namespace

void FailEvaluation(int16_t status) {
  if (!gErrorFlag) gErrorFlag = status;
}

void NarrowValidRange(uint32_t lowest, uint32_t highest) {
  if (lowest > gEvalValidRange.lowest) gEvalValidRange.lowest = lowest;
  if (gEvalValidRange.highest == 0 || highest < gEvalValidRange.highest) gEvalValidRange.highest = highest;
}

int16_t EvaluateLevel(ValueRecord& r, uint16_t level) {
  RunLevel(r, level);
  return gErrorFlag;
}

uint32_t EvaluateNumeric(const char** text) {
  gEvalMode = kEvalNumeric;
  gEvalScope = gTargetRegs[kRowPc];
  gEvalCursor = *text;
  ValueRecord r;
  EvaluateLevel(r, 0);
  *text = gEvalCursor;
  return gErrorFlag ? 0 : r.value;
}

int16_t EvaluateExpression(ValueRecord& r, uint32_t scope, const char* text, int assignment) {
  // Numeric operands come back also when an internal error aborts the command.
  struct NumericModeAfterwards {
    ~NumericModeAfterwards() { gEvalMode = kEvalNumeric; }
  } restore;
  gEvalMode = static_cast<uint16_t>(kEvalCExpression + (assignment ? 1 : 0));
  gEvalScope = scope;
  gEvalCursor = SubstituteDefines(text);
  gSkippingBranch = 0;
  gAssignedEnumeration = 0;
  r = ValueRecord{};
  EvaluateLevel(r, 0);
  return gErrorFlag;
}
