// The expression evaluator: numeric command operands, and later C expressions over the program's
// symbols, share one precedence-climbing core that works directly on the text.
#pragma once
#include <cstdint>

// Operand and result of the evaluator. The fields follow those of a scope record so that a
// variable found by name can be copied in whole.
struct ValueRecord {
  uint16_t classWord = 0;     // low byte: storage class (0 computed); high byte: value class
  uint32_t location = 0;      // address, frame offset or register number of an object
  uint32_t type = 0;          // TypeIndex
  uint32_t bitField = 0;      // bit position << 8 | width of a bit-field member
  uint32_t level = 0;         // binding level of the operator loop now working on the record
  uint32_t value = 0;         // integer or address value
  uint32_t baseRegister = 0;  // register a frame-relative variable is based on
};

constexpr uint16_t kClassInteger = 0x8000;  // a computed integer (value class 0x80)
constexpr uint32_t kTypeInt = 2;
constexpr uint32_t kTypeUntyped = 0xFFFFFFFF;

// Which operators and operand forms are open (the mode word).
enum EvalMode : uint16_t {
  kEvalNumeric = 0,         // command operands: console radix, no side effects
  kEvalCExpression = 2,     // C expression, no side effects
  kEvalCAssignment = 3,     // C expression with assignment
};

// Values the evaluator leaves in gErrorFlag.
enum EvalStatus : int16_t {
  kEvalOk = 0,
  kEvalError = 1,
  kEvalTypeTableFull = -1,
  kEvalSideEffect = -2,     // assignment or side-effect operator not open in this mode
  kEvalFunctionName = -3,   // a function name not followed by "("
};

extern uint16_t gEvalMode;
extern const char* gEvalCursor;

// Leaves status in gErrorFlag, unless an earlier failure's status is there already.
void FailEvaluation(int16_t status = kEvalError);

// Evaluates the numeric operand at *text, advances *text to where evaluation stopped and returns
// the value (0 on failure). The status is left in gErrorFlag.
uint32_t EvaluateNumeric(const char** text);

// The core: evaluates an operand and every operator that binds tighter than `level` at
// gEvalCursor into `r`. Returns the status (nonzero on failure).
int16_t EvaluateLevel(ValueRecord& r, uint16_t level);
