// Values of typed objects as text: integers in decimal with hexadecimal beside them, characters
// quoted and escaped, pointers with the string they point to, arrays and structures in braces,
// enumerators by name; the silent fetch of a scalar for the evaluator; and assignment.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/expressions/object_access.h"

// Format modes of FormatTypedValue.
enum FormatMode : uint16_t {
  kFormatFull = 0,     // commands, watch and local lines
  kFormatCompact = 1,  // inside arrays and structures, call-stack argument lists
  kFormatFetch = 2,    // no output: the value goes to gFetchedValue
};

// 0 normal; kPrintInline: variables print as name=value without type and line breaks.
extern uint16_t gValuePrintMode;
constexpr uint16_t kPrintInline = 2;

// What the fetch mode produced: 0 nothing, else the flag and the value.
constexpr uint16_t kFetchedInteger = 1;
constexpr uint16_t kFetchedPointer = 2;
extern uint32_t gFetchedValue;
extern uint16_t gFetchedFlag;

// The first pointer or aggregate that a print operation meets. Callers clear kind before
// printing; the formatter fills it only while kind is 0.
enum AggregateKind : uint16_t {
  kAggregateNone = 0, kAggregateScalar = 1, kAggregatePointer = 2, kAggregateStructure = 3,
  kAggregateArray = 4,
};
struct AggregateInfo {
  uint16_t kind = kAggregateNone;
  uint16_t count = 0;        // 1 a pointer; a char pointer's string with its NUL; members printed
  uint16_t memberCount = 0;  // a structure's members by its type string
  ValueRecord record;        // the object; for an array: its first element
  uint32_t elementSize = 0;
  uint32_t totalSize = 0;
};
extern AggregateInfo gAggregateInfo;

// Where the first printed scalar came from; state -1 asks for it to be recorded.
struct ValueSource {
  int16_t state = 0;
  uint32_t address = 0;
  int16_t registerFlag = 0;
  uint16_t registerNumber = 0;
};
constexpr int16_t kValueSourcePending = -1;
constexpr int16_t kValueSourceRecorded = 1;
constexpr int16_t kValueSourceNoPlace = 0;  // the value has no one place (its parts are apart)
extern ValueSource gValueSource;

void FormatTypedValue(ValueRecord& r, uint16_t mode);
// Full form, or compact in the inline print mode.
void PrintValue(ValueRecord& r);

// Size classes of PrintIntegerValue: 0 unsigned, 1 signed char, 2 short, 3 int.
void PrintIntegerValue(uint32_t value, int sizeClass, uint16_t mode);
void PrintEnumValue(uint32_t type, uint32_t value, uint16_t mode);
// The value of the enumerator of that name (case-sensitive) of the enumeration type. False when
// it has none.
bool FindEnumerator(uint32_t type, std::string_view name, uint32_t* value);
// Whether any enumeration of the program has an enumerator of that name.
bool IsEnumeratorName(std::string_view name);
// The printed width: 1, 2 or 4.
int PrintEscapedChar(uint8_t c);
// count 0: up to the first NUL; else exactly count bytes.
void PrintTargetString(uint32_t address, uint32_t count);

// The object of member m of the structure object: its type, place and bit field. False for a
// static member whose global symbol does not exist.
bool MemberObject(const ValueRecord& object, const MemberEntry& m, ValueRecord& v);
// Visits the data members of a structure in the order they are numbered: its own in declaration
// order, then those of each base class (virtual bases at the top level only) with the base's
// counted tag name as prefix, recursively; an anonymous member's members in its place. Static
// members without a global symbol are left out.
// visit returns false to stop. 1 stopped, 0 walked to the end, -1 a type string is malformed
// (or not a structure).
using MemberVisitor = std::function<bool(const MemberEntry& m, ValueRecord& v, const uint8_t* prefix)>;
int WalkMembers(const ValueRecord& r, const MemberVisitor& visit);

// The arithmetic kind a value of r's type is read and stored by (GetValueArithmeticKind), an
// enumeration's by its underlying type: int when it has none, and a bit field of it is signed
// exactly when an enumerator is negative.
uint16_t StoredArithmeticKind(const ValueRecord& r);

// Stores source's value into the object target by the target's type; target's value becomes
// what was stored. 0 stored, 1 the type cannot be stored (nothing written).
int AssignValue(ValueRecord& target, const ValueRecord& source);

// The value in decimal without leading zeros.
void FormatDecimal(char* out, uint16_t value);
