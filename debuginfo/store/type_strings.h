// C types: 32-bit type indexes (base types and type-table slots), the leaf-encoded type strings
// in the string pool, their sizes, classes and structural equality, cast type names, and type
// printing in C notation.
//
// Every walk over a type string stays inside its pool entry and below kTypeDepthLimit levels of
// references: a malformed string reads as "no type".
#pragma once
#include <cstdint>

#include "debuginfo/expressions/expression_evaluator.h"

// ---- TypeIndex ----
constexpr uint32_t kTypeNone = 0;
constexpr uint32_t kTypeUntypedIndex = 0xFFFFFFFF;
constexpr uint32_t kFirstTableType = 512;
constexpr uint32_t kBaseKindMask = 0x0F;
constexpr uint32_t kBasePointerBits = 0x60;
constexpr uint32_t kBaseMarker = 0x80;
constexpr uint32_t kPointedBaseMask = 0x9F;   // the pointed-to base type of a base pointer
// Kind nibbles of the base types.
enum BaseKind : uint8_t {
  kBaseChar = 0, kBaseShort = 1, kBaseInt = 2, kBaseLong64 = 3, kBaseUChar = 4, kBaseUShort = 5,
  kBaseUInt = 6, kBaseULong64 = 7, kBaseFloat = 8, kBaseDouble = 9, kBaseBool = 14, kBaseVoid = 15,
};
// Arithmetic kinds (what value printing and assignment dispatch on).
enum ArithmeticKind : uint16_t {
  kArithVoid = 1, kArithChar = 2, kArithBool = 3, kArithShort = 4, kArithInt = 6, kArithLong64 = 7,
  kArithUChar = 8, kArithUShort = 10, kArithUInt = 12, kArithULong64 = 13, kArithFloat = 14,
  kArithDouble = 15,
};

// ---- TypeString leaves ----
enum TypeLetter : uint8_t {
  kTypeArray = 'x', kTypeStruct = 'y', kTypeClass = 0x7C, kTypePointer = 'z', kTypeEnum = '{',
  kTypeProcedure = 'u', kTypeBitField = 0x5C, kTypeAlias = 0x83,
};
enum TypeLeaf : uint8_t {
  kLeafProcArgs = 0x80, kLeafReturnsVoid = 0x81, kLeafName = 0x82, kLeafType = 0x83,
  kLeafSize16 = 0x85, kLeafSize32 = 0x86, kLeafByte = 0x88, kLeafWord16 = 0x89, kLeafWord32 = 0x8A,
  kLeafNumber32 = 0x90, kLeafBaseClass = 0xA1, kLeafVirtualBase = 0xA2, kLeafBitField = 0x5C,
  kLeafStaticMember = 0x5D, kLeafTypedefName = 0xA0,
};
constexpr uint8_t kPointerLetter4 = 's';
constexpr uint8_t kReferenceLetter = 'u';
constexpr uint32_t kTypeDepthLimit = 16;

extern uint32_t gTypeCount;        // type-table slots in use; the next index is gTypeCount + 512
extern uint16_t gDebugInfoKind;    // 0 COFF, 1 ELF, 2 ELF of the -XN dialect (bit 0: ELF rules)

// ---- Base types ----
const char* BaseTypeName(uint32_t t);
uint32_t BaseTypeSize(uint32_t t);
// The arithmetic kind of a base type's nibble; internal error for the unused nibbles.
uint16_t GetArithmeticKind(uint32_t t);
// 0x80 | the first nibble of that arithmetic kind; 0x81 for kind 0 or an unknown kind.
uint32_t KindToBaseType(uint16_t kind);

// ---- The type table ----
// Pool id in the slot of a table type; 0 for an empty slot or an index outside the table.
uint32_t GetTypeSlot(uint32_t t);
// The type string of a table type and its length; nullptr for none.
const uint8_t* GetTypeString(uint32_t t, uint32_t* length);
// 0 added, 1 limit reached.
int AddTypePage();
// A run-time type; 0 and status -1 in gErrorFlag when the table or the pool is full.
uint32_t AddRuntimeType(const uint8_t* bytes, uint32_t length);
uint32_t MakePointerType(uint32_t target, uint8_t letter);
// Stores [start, end) as the type of index n + 512, appended to pool entry id (0: a new entry).
// 3 when the table or the pool is full, else 0.
int StoreTypeRecord(uint32_t n, const uint8_t* end, const uint8_t* start, uint32_t id);

// ---- Leaf writers and readers ----
uint16_t EncodeSizeLeaf(uint8_t* out, uint32_t size);
int EncodeNumberLeaf(uint8_t* out, uint32_t value);
// A length byte and the characters (at most 255); returns length + 1.
int EncodeCountedName(uint8_t* out, const char* text);
// The size leaf behind the kind letter of s (len bytes in all): bytes in *size; the offset just
// after the leaf, or 0 when the leaf runs past the string.
uint16_t ReadTypeSizeLeaf(const uint8_t* s, uint32_t len, uint32_t* size);

// A cursor inside one type string: reads never leave [pos, end).
struct TypeCursor {
  const uint8_t* pos;
  const uint8_t* end;
  bool ok() const { return pos && pos <= end; }
};
// Past a 0x83, 0xA1 or 0xA2 entry (5 bytes), else unchanged.
void SkipTypeIndexLeaf(TypeCursor& c);
// Past a name leaf and the placement and number leaves behind it.
void SkipMemberNameLeaves(TypeCursor& c);

// Member walk of a structure or class: the member count (0 when malformed), the type cursor just
// after the tag name and the name cursor.
struct MemberList {
  uint32_t count;
  TypeCursor types;
  TypeCursor names;
};
uint32_t BeginMemberList(const uint8_t* s, uint32_t len, MemberList& list);

// ---- Operations ----
uint32_t FollowTypeReference(uint32_t t);
uint32_t GetTypeSize(uint32_t t);
// Whether a variable can have the type: any type with a size, and an array or structure without
// one (int z[0]); a function's type, or none, has no size.
bool IsObjectType(uint32_t t);
// Class word of a type: see the source. gTypeIsReference is set for a reference, and
// gEnumUnderlyingType receives an enumeration's underlying type (0 none).
int32_t GetTypeClass(const ValueRecord& r);
int32_t ClassifyDerivedType(uint32_t t);
extern uint16_t gTypeIsReference;
extern uint32_t gEnumUnderlyingType;
// The arithmetic kind of r's type; 0 for aggregates, procedures and enumerations, and
// kArithPointer for a pointer (stored as a 32-bit unsigned).
constexpr uint16_t kArithPointer = 0x800C;
uint16_t GetValueArithmeticKind(const ValueRecord& r);
// 1 equal, 0 not.
int TypesEqual(uint32_t a, uint32_t b, uint32_t depth);
// Parses a type name and its ")" at text (just after "("); the position after ")" or nullptr.
const char* ParseCastType(ValueRecord& r, const char* text, int mode);
uint32_t FindStructTag(const char* tag);
// Two counted names (class, member): the address of the global "class::member", 0 none.
uint32_t LookupStaticMember(const uint8_t* className, const uint8_t* memberName);
// "(" type ")" on the console.
void PrintTypeName(const ValueRecord& r);
// The type on the console; its size in bytes.
uint32_t PrintTypeIndex(uint32_t t);
