// Objects of the evaluator: where a variable lives (memory, a frame slot, a register of the
// selected frame), pointers and arrays followed to their elements, structure members by name,
// and the value of an object fetched by its type.
#pragma once
#include <cstdint>

#include "debuginfo/expressions/expression_evaluator.h"

// The stack frame whose variables are read. The call-stack walker selects the frame and owns
// these entries; while they are unset the innermost frame is read from the current registers.
struct SelectedFrameLinks {
  // Base of the frame's frame-relative variables.
  uint32_t (*frameBase)() = nullptr;
  // Register n (0-31) as the selected frame sees it.
  uint32_t (*registerValue)(unsigned n) = nullptr;
  // Where the frame's callee saved register n on the stack; 0 when it is still in the register.
  uint32_t (*savedRegisterSlot)(unsigned n) = nullptr;
  // Selects the newest frame of the function holding address: the 1-based record of its
  // innermost scope, 0 when no frame runs that function. *framePc receives the PC the frame's
  // variables are read at (in an outer frame, inside its call).
  uint32_t (*findFrameOfFunction)(uint32_t address, uint32_t* framePc) = nullptr;
  // At the first instruction of the selected frame's function its small parameters are still in
  // their argument registers: the register of the variable record (0-based), 0 for any other.
  unsigned (*entryArgumentRegister)(uint32_t record) = nullptr;
};
extern SelectedFrameLinks gSelectedFrameLinks;

uint32_t SelectedFrameBase();
// The innermost scope of the address in the frame that runs it, and that frame's PC (see
// findFrameOfFunction).
uint32_t FindFrameScope(uint32_t address, uint32_t* framePc);
uint32_t SelectedFrameRegister(unsigned n);
// Stores the low size bytes (1, 2 or 4) of value into register n of the selected frame: into
// its stack slot when the frame's callee saved it there, else into the register copy.
void StoreSelectedFrameRegister(unsigned n, uint32_t value, int size);

// The address of the object; a register variable has none: its value goes to *registerValue and
// *registerFlag is set (either may be null).
uint32_t ResolveValueLocation(const ValueRecord& r, uint32_t* registerValue, int16_t* registerFlag);

// The element or pointed-to type of an array, a pointer type string whose target is a type index,
// or a base type with pointer bits. False for anything else.
bool PointedToType(uint32_t type, uint32_t* elementType, bool* isArray);
// A pointer to a function.
bool IsProcedurePointer(uint32_t type);
bool IsArrayType(uint32_t type);
// Bytes one step of a pointer to elementType moves; an element without a size moves by one byte.
uint32_t ElementStepSize(uint32_t elementType);
// An object of this type may be reinterpreted by a cast (no aggregate, bit field or function).
bool IsCastableObjectType(const ValueRecord& r);

// Moves r to element index of the array or pointer it holds; 1 done, 0 not a pointer or array.
int DereferenceValue(ValueRecord& r, int32_t index);
// Moves r to the member of that name (case-sensitive) of the structure or class it holds; 1
// found, 0 not.
int SelectMember(ValueRecord& r, const char* name);
// Fills the value of r from its storage by its type (value class 0x80 integer or 0x40 pointer);
// the value class stays 0 when the type has no scalar value.
void FetchOperandValue(ValueRecord& r);

// 14 float, 15 double, 0 for any other type.
uint16_t GetFloatKind(const ValueRecord& r);
double ReadFloatObject(const ValueRecord& r);
void WriteFloatObject(const ValueRecord& r, uint16_t floatKind, double value);

// One member of a structure or class type string, as the member walk reads it.
struct MemberEntry {
  uint8_t code;               // 0x83 data member, 0xA1/0xA2 base class
  uint32_t type;
  const uint8_t* name;        // counted name: length byte, then the characters
  enum Placement : uint8_t { kOffset, kBitField, kStatic, kNoPlace } placement;
  uint32_t offset;            // byte offset of the member
  uint32_t bitField;          // bit position << 8 | width
  const uint8_t* staticName;  // counted name of a static member
};
// Walks the members of a structure or class type. Begin is false when the type is none.
class MemberWalk {
 public:
  bool Begin(uint32_t type);
  // The next entry; false at the end or when the string is malformed.
  bool Next(MemberEntry& member);
  uint32_t Count() const { return count_; }
  // Counted tag name of the structure (nullptr when none).
  const uint8_t* TagName() const { return tag_; }

 private:
  const uint8_t* types_ = nullptr;
  const uint8_t* names_ = nullptr;
  const uint8_t* end_ = nullptr;
  const uint8_t* tag_ = nullptr;
  uint32_t count_ = 0;
  uint32_t done_ = 0;
  bool interleaved_ = false;
};

// A data member without a name whose type is a structure or union: as in C, its members are
// found and shown as members of the enclosing structure.
bool IsAnonymousMember(const MemberEntry& m);
