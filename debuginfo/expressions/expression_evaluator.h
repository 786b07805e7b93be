// The expression evaluator: numeric command operands and C expressions over the program's
// symbols and types share one precedence-climbing core that works directly on the text.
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

// Value classes (high byte of the class word).
constexpr uint16_t kClassInteger = 0x8000;  // the value field holds an integer
constexpr uint16_t kClassPointer = 0x4000;  // the value field holds an address
// With one of the two: a variable that the debug information gives as a value. It exists, with
// no place to be stored at.
constexpr uint16_t kClassConstant = 0x2000;
constexpr uint16_t kValueClassMask = 0xFF00;
constexpr uint16_t kStorageMask = 0x00FF;
// Storage classes (low byte): where an object lives.
enum StorageClass : uint16_t {
  kStorageComputed = 0,
  kStorageStatic = 3,     // memory: a static variable or label
  kStorageFrame = 4,      // frame offset
  kStorageRegister = 5,   // register number
  kStorageGlobal = 6,     // memory: a global symbol or a dereferenced pointer
  kStoragePieces = 7,     // parts in different places (object_pieces.h)
};

constexpr uint32_t kTypeInt = 2;
constexpr uint32_t kTypeUnsignedInt = 6;
constexpr uint32_t kTypeUntyped = 0xFFFFFFFF;

inline uint16_t StorageOf(const ValueRecord& r) { return r.classWord & kStorageMask; }
inline bool IsObject(const ValueRecord& r) { return StorageOf(r) != kStorageComputed; }
inline bool HasValueClass(const ValueRecord& r) { return (r.classWord & (kClassInteger | kClassPointer)) != 0; }
inline bool HoldsInteger(const ValueRecord& r) { return (r.classWord & kClassInteger) != 0; }
inline bool HoldsPointer(const ValueRecord& r) { return (r.classWord & kClassPointer) != 0; }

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
  kEvalNotStored = -4,      // an assignment whose target cannot take the value
};

extern uint16_t gEvalMode;
extern const char* gEvalCursor;
// The code address whose scope chain is searched for locals.
extern uint32_t gEvalScope;
// The enumeration type being assigned to while the right side of the assignment is read: a name
// that is no variable may be one of its enumerators. 0 none.
extern uint32_t gAssignedEnumeration;

// Program-counter range over which every variable of the last evaluation is in scope; callers
// clear it before an evaluation. highest 0: not narrowed yet.
struct EvalValidRange {
  uint32_t lowest = 0;
  uint32_t highest = 0;
};
extern EvalValidRange gEvalValidRange;
// Narrows gEvalValidRange to [lowest, highest].
void NarrowValidRange(uint32_t lowest, uint32_t highest);

// Leaves status in gErrorFlag, unless an earlier failure's status is there already.
void FailEvaluation(int16_t status = kEvalError);

// Evaluates the numeric operand at *text, advances *text to where evaluation stopped and returns
// the value (0 on failure). The status is left in gErrorFlag.
uint32_t EvaluateNumeric(const char** text);

// Evaluates the C expression text in the scope of the code address scope; assignment 1 opens
// the operators with side effects. Returns the status (also left in gErrorFlag).
int16_t EvaluateExpression(ValueRecord& r, uint32_t scope, const char* text, int assignment);

// The core: evaluates an operand and every operator that binds tighter than `level` at
// gEvalCursor into `r`. Returns the status (nonzero on failure).
int16_t EvaluateLevel(ValueRecord& r, uint16_t level);
