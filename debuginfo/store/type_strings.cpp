/*
 * Answers questions about debug-information types and builds new ones for casts. A type index is
 * either a small base-type code or a table index, whose slot in gTypePages gives a string-pool
 * entry that begins with a type letter and goes on in tagged leaves. Sizing, classifying,
 * comparing and printing follow aliases first, then branch on that letter and recurse with a depth
 * count, so damaged or circular types still end. Bit 0 of gDebugInfoKind changes how array sizes
 * and member lists are read. Classification and printing also leave results in globals, which
 * GetTypeClass and PrintTypeName reset before they start.
 */
#include "debuginfo/store/type_strings.h"

#include <cstring>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/console_output.h"
#include "engine/formatter.h"
#include "engine/messages.h"

// Each page is an array of 32-bit string-pool ids, one per table type. An id of 0 marks a slot
// without a type string.
PageTable gTypePages;
uint32_t gTypeCount;
uint16_t gDebugInfoKind;
uint16_t gTypeIsReference;
uint32_t gEnumUnderlyingType;

namespace {

constexpr uint32_t kTypeSlotsPerPage = 8192;
// When the table is empty, runtime types start at slot 32. The slots before it stay 0 and so read
// as having no type string.
constexpr uint32_t kRuntimeFirstSlots = 32;

struct BaseTypeRow {
  const char* name;
  uint8_t size;
  uint8_t kind;
};
// The row number is the kind field of a base type index. An integer's unsigned kind is its signed
// kind plus 6 (short 4, ushort 10), which ParseCastType relies on. Rows with an empty name have
// kind 0.
constexpr BaseTypeRow kBaseTypes[16] = {
    {"char", 1, 2},     {"short", 2, 4},   {"int", 4, 6},  {"long long", 8, 7}, {"uchar", 1, 8},
    {"ushort", 2, 10},  {"uint", 4, 12},   {"unsigned long long", 8, 13},       {"float", 4, 14},
    {"double", 8, 15},  {"", 0, 0},        {"", 0, 0},     {"", 0, 0},          {"", 0, 0},
    {"bool", 1, 3},     {"void", 0, 1},
};

// Cast keywords, numbered from 1.
constexpr const char* kCastKeywords[] = {"unsigned", "signed", "short", "long", "register", "void", "char", "int",
                                          "float", "double", "struct", "union", "uchar", "uint", "ulong"};
// The values are positions in kCastKeywords plus one, so both lists must keep the same order.
// ParseCastType also compares by range: up to kwRegister are modifiers, and from kwVoid on one
// word names the whole type, apart from struct and union, which it handles first.
enum CastKeyword { kwNone, kwUnsigned, kwSigned, kwShort, kwLong, kwRegister, kwVoid, kwChar, kwInt,
                   kwFloat, kwDouble, kwStruct, kwUnion, kwUChar, kwUInt, kwULong };
// Indexed by CastKeyword. A 0 stands for modifiers and for struct and union, whose type is worked
// out in other ways.
constexpr uint16_t kKeywordKinds[] = {0, 0, 0, 0, 0, 0, 1, 2, 6, 14, 15, 0, 0, 8, 12, 12};

constexpr int kMaxDimensions = 8;
constexpr int kMaxCastDimensions = 7;
// Both fields are byte sizes. The number shown in brackets is total / element.
struct Dimension {
  uint32_t total, element;
};
Dimension gDimensions[kMaxDimensions];
int gDimensionCount;
// Procedures printed: each one's parameter list closes the type after the dimensions.
uint32_t gProceduresPrinted;

// The leaves are not aligned, so values are put together from bytes, low byte first. The top byte
// is made unsigned before the shift, because shifting an int would reach its sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool IsTableType(uint32_t t) { return t >= kFirstTableType && t != kTypeUntypedIndex; }

bool ElfRules() { return gDebugInfoKind & 1; }

// The type index behind a 0x83 leaf at offset off of s; 0 when there is none.
uint32_t TypeLeafAt(const uint8_t* s, uint32_t len, uint32_t off) {
  if (off + 5 > len || s[off] != kLeafType) return 0;
  return ReadU32(s + off + 1);
}

// A number leaf at c: its value; the cursor moves past it. false when c holds no number leaf.
bool ReadNumberLeaf(TypeCursor& c, uint32_t* value) {
  if (c.pos >= c.end) return false;
  // The length needed includes the tag byte: 2, 3 or 5 bytes for a value of 8, 16 or 32 bits.
  uint32_t need = *c.pos == kLeafByte ? 2 : *c.pos == kLeafWord16 ? 3 : *c.pos == kLeafNumber32 ? 5 : 0;
  if (need == 0) return false;
  // A cut-off leaf sends the cursor to the end, so that loops over leaves stop instead of reading
  // the same bytes again.
  if (c.pos + need > c.end) {
    c.pos = c.end;
    return false;
  }
  *value = need == 2 ? c.pos[1] : need == 3 ? ReadU16(c.pos + 1) : ReadU32(c.pos + 1);
  c.pos += need;
  return true;
}

// Member-count leaf at off; the offset after it, 0 when it runs past the string.
uint32_t ReadCountLeaf(const uint8_t* s, uint32_t len, uint32_t off, uint32_t* count) {
  if (off >= len) return 0;
  uint8_t b = s[off];
  if (b == kLeafSize16 || b == kLeafWord16) {
    if (off + 3 > len) return 0;
    *count = ReadU16(s + off + 1);
    return off + 3;
  }
  if (b == kLeafByte) {
    if (off + 2 > len) return 0;
    *count = s[off + 1];
    return off + 2;
  }
  *count = b;
  return off + 1;
}

uint32_t SizeOf(uint32_t t, uint32_t depth);

uint32_t TableTypeSize(const uint8_t* s, uint32_t len, uint32_t depth) {
  uint32_t size = 0;
  switch (s[0]) {
    case kTypeArray: {
      uint16_t off = ReadTypeSizeLeaf(s, len, &size);
      if (off == 0) return 0;
      // Under ELF rules the leaf counts elements, so ten 4-byte ints give 10 * 4 = 40. Otherwise
      // the leaf already holds the size of the whole array.
      if (ElfRules()) return size * SizeOf(TypeLeafAt(s, len, off), depth + 1);
      return size;
    }
    case kTypeStruct:
    case kTypeClass:
      return ReadTypeSizeLeaf(s, len, &size) ? size : 0;
    case kTypePointer:
      if (len < 2) return 0;
      // A reference has the size of what it refers to, not that of a pointer.
      if (s[1] == kReferenceLetter) return SizeOf(TypeLeafAt(s, len, 2), depth + 1);
      return s[1] > kPointerLetter4 ? 2 : 4;
    case kTypeEnum:
      // Without a type leaf for the underlying type an enum counts as 4 bytes.
      return len >= 6 && s[1] == kLeafType ? SizeOf(ReadU32(s + 2), depth + 1) : 4;
    default:
      return 0;  // bit field, procedure, or a letter no reader writes
  }
}

// Returns 0 for an unknown size as well as for void, so callers can't tell the two apart. The
// depth limit ends types that contain themselves through damaged data.
uint32_t SizeOf(uint32_t t, uint32_t depth) {
  if (depth > kTypeDepthLimit) return 0;
  t = FollowTypeReference(t);
  if (t == 0) return 0;
  if (!IsTableType(t)) {
    if (t > 0xFF) return 0;
    return (t & kBasePointerBits) ? 4 : kBaseTypes[t & kBaseKindMask].size;
  }
  // With truncated debug information the table isn't consulted; base types above still have their
  // size.
  if (gDebugInfoTruncated) return 0;
  uint32_t len = 0;
  const uint8_t* s = GetTypeString(t, &len);
  return s && len ? TableTypeSize(s, len, depth) : 0;
}

// Is this (followed) type char or unsigned char, marker or not?
bool IsCharType(uint32_t t) {
  t = FollowTypeReference(t);
  return t && t <= 0xFF && !(t & kBasePointerBits) && ((t & kBaseKindMask) == kBaseChar || (t & kBaseKindMask) == kBaseUChar);
}

// Base types without pointer bits classify as their own index. Table types give 0x86 for a bit
// field, 0xC0 for arrays and structures, 0x40 for a pointer (0x140 when it points to char or
// uchar), -1 for a procedure and -2 for an enum. 0 means unknown.
int32_t ClassifyAt(uint32_t t, uint32_t depth) {
  if (depth > kTypeDepthLimit) return 0;
  t = FollowTypeReference(t);
  if (!IsTableType(t)) {
    if (t > 0xFF) return 0;
    if (t & kBasePointerBits) {
      uint32_t pointed = t & kBaseKindMask;
      return static_cast<int32_t>((t & 0x7F) + (pointed == kBaseChar || pointed == kBaseUChar ? 0x100 : 0));
    }
    return static_cast<int32_t>(t);
  }
  uint32_t len = 0;
  const uint8_t* s = GetTypeString(t, &len);
  if (!s || len == 0) return 0;
  switch (s[0]) {
    case kTypeBitField:
      return 0x86;
    case kTypeProcedure:
      return -1;
    case kTypeArray:
    case kTypeStruct:
    case kTypeClass:
      return 0xC0;
    case kTypePointer: {
      if (len < 2) return 0;
      uint32_t target = TypeLeafAt(s, len, 2);
      if (s[1] == kReferenceLetter) {
        // A reference takes the class of its target, and this flag is the only trace left of it.
        // The flag is set here but not cleared, so a caller that reads it must go through
        // GetTypeClass.
        gTypeIsReference = 1;
        return ClassifyAt(target, depth + 1);
      }
      return IsCharType(target) ? 0x140 : 0x40;
    }
    case kTypeEnum:
      gEnumUnderlyingType = TypeLeafAt(s, len, 1);
      return -2;
    default:
      return 0;
  }
}

bool EqualAt(uint32_t a, uint32_t b, uint32_t depth);

bool LeavesEqual(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t to) {
  return std::memcmp(a + from, b + from, to - from) == 0;
}

// Compares the size, the member count and the member types in order. Tag and member names aren't
// compared. The caller has checked that both strings have the same length, so one len serves both.
bool StructsEqual(const uint8_t* a, const uint8_t* b, uint32_t len, uint32_t depth) {
  MemberList la, lb;
  uint32_t sizeA = 0, sizeB = 0;
  uint16_t offA = ReadTypeSizeLeaf(a, len, &sizeA);
  uint16_t offB = ReadTypeSizeLeaf(b, len, &sizeB);
  if (offA == 0 || offA != offB || !LeavesEqual(a, b, 1, offA)) return false;
  uint32_t countA = BeginMemberList(a, len, la);
  uint32_t countB = BeginMemberList(b, len, lb);
  if (countA != countB) return false;
  // Equal start positions mean that each type leaf is followed by its member's name leaves. These
  // must then be skipped to reach the next type.
  bool interleavedA = la.names.pos == la.types.pos, interleavedB = lb.names.pos == lb.types.pos;
  for (uint32_t i = 0; i < countA; ++i) {
    if (la.types.pos + 5 > la.types.end || lb.types.pos + 5 > lb.types.end) return false;
    // The tag byte must match too, so a base class doesn't equal an ordinary member of the same
    // type.
    if (la.types.pos[0] != lb.types.pos[0]) return false;
    if (!EqualAt(ReadU32(la.types.pos + 1), ReadU32(lb.types.pos + 1), depth + 1)) return false;
    la.types.pos += 5;
    lb.types.pos += 5;
    if (interleavedA) SkipMemberNameLeaves(la.types);
    if (interleavedB) SkipMemberNameLeaves(lb.types);
  }
  return true;
}

bool EqualAt(uint32_t a, uint32_t b, uint32_t depth) {
  a = FollowTypeReference(a);
  b = FollowTypeReference(b);
  if (a == b) return true;
  // Structures can lead back to themselves, as a list node does through its next pointer. Past
  // this depth no difference has been found, so the types count as equal and the recursion ends.
  if (depth > 15) return true;
  // Base types are equal only when their indexes are, which was tested above.
  if (!IsTableType(a) || !IsTableType(b)) return false;
  uint32_t la = 0, lb = 0;
  const uint8_t* sa = GetTypeString(a, &la);
  const uint8_t* sb = GetTypeString(b, &lb);
  if (!sa || !sb || la != lb || la == 0 || sa[0] != sb[0]) return false;
  switch (sa[0]) {
    case kTypeArray: {
      uint32_t size = 0;
      uint16_t off = ReadTypeSizeLeaf(sa, la, &size);
      if (off == 0 || off != ReadTypeSizeLeaf(sb, lb, &size) || !LeavesEqual(sa, sb, 1, off)) return false;
      bool elemA = off < la && sa[off] == kLeafType, elemB = off < lb && sb[off] == kLeafType;
      // If neither array names its element type, equal size leaves are enough.
      if (!elemA && !elemB) return true;
      return elemA && elemB && EqualAt(TypeLeafAt(sa, la, off), TypeLeafAt(sb, lb, off), depth + 1);
    }
    case kTypeStruct:
    case kTypeClass:
      return StructsEqual(sa, sb, la, depth);
    case kTypePointer:
      if (la < 3) return la == lb && LeavesEqual(sa, sb, 0, la);
      return sa[1] == sb[1] && sa[2] == sb[2] && EqualAt(TypeLeafAt(sa, la, 2), TypeLeafAt(sb, lb, 2), depth + 1);
    default:
      return true;
  }
}

// The name leaf at c as text (at most size - 1 characters); the cursor moves past it.
bool ReadNameLeaf(TypeCursor& c, char* buffer, uint32_t size) {
  buffer[0] = 0;
  if (c.pos + 2 > c.end || c.pos[0] != kLeafName) return false;
  uint32_t n = c.pos[1];
  if (c.pos + 2 + n > c.end) {
    c.pos = c.end;
    return false;
  }
  // A long name is cut to fit the buffer, but the cursor still moves by the full n. This lets
  // callers skip a name with a two-byte buffer.
  uint32_t k = n < size - 1 ? n : size - 1;
  std::memcpy(buffer, c.pos + 2, k);
  buffer[k] = 0;
  c.pos += 2 + n;
  return true;
}

// The cursor is passed by value, so the caller's position doesn't change.
void PrintNameLeaf(TypeCursor c) {
  char name[256];
  ReadNameLeaf(c, name, sizeof name);
  ConsolePutString(name);
  ConsolePutChar(' ');
}

// A structure that prints as a union: two members or more, every one placed at offset 0.
bool AllMembersAtZero(const uint8_t* s, uint32_t len) {
  MemberList list;
  uint32_t count = BeginMemberList(s, len, list);
  if (count < 2) return false;
  bool interleaved = list.names.pos == list.types.pos;
  TypeCursor c = list.names;
  for (uint32_t i = 0; i < count; ++i) {
    if (interleaved) SkipTypeIndexLeaf(c);
    if (c.pos >= c.end || c.pos[0] != kLeafName) return false;
    // The name and offset are read through a copy, so that SkipMemberNameLeaves can later pass
    // over the whole member from its start.
    TypeCursor name = c;
    char skip[2];
    ReadNameLeaf(name, skip, sizeof skip);
    uint32_t offset = 0;
    // A member with no number leaf straight after its name, such as a static member or a bit
    // field, also rules out a union.
    if (!ReadNumberLeaf(name, &offset) || offset != 0) return false;
    SkipMemberNameLeaves(c);
  }
  return true;
}

// Prints the innermost type first and returns the byte size, which the array case needs as its
// element size. Brackets and parameter lists are only recorded here, and PrintTypeName writes them
// afterwards.
uint32_t PrintAt(uint32_t t, uint32_t depth) {
  if (depth > kTypeDepthLimit) return 0;
  t = FollowTypeReference(t);
  if (!IsTableType(t)) {
    if (t > 0xFF) return 0;
    ConsolePutString(kBaseTypes[t & kBaseKindMask].name);
    ConsolePutChar(' ');
    if (t & kBasePointerBits) {
      ConsolePutChar('*');
      return 4;
    }
    return kBaseTypes[t & kBaseKindMask].size;
  }
  uint32_t len = 0;
  const uint8_t* s = GetTypeString(t, &len);
  if (!s || len == 0) return 0;
  switch (s[0]) {
    case kTypeBitField:
      ConsolePutString("uint ");
      return 0;
    case kTypeProcedure:
      if (len >= 6 && s[2] == kLeafType) PrintAt(ReadU32(s + 3), depth + 1);
      else ConsolePutString("void ");
      ConsolePutChar('(');
      // Only the opening parenthesis is printed now, so that a star from an enclosing pointer
      // lands inside it. The count tells PrintTypeName how many to close.
      ++gProceduresPrinted;
      return 0;
    case kTypeArray: {
      uint32_t leaf = 0;
      uint16_t off = ReadTypeSizeLeaf(s, len, &leaf);
      uint32_t element = TypeLeafAt(s, len, off);
      uint32_t elementSize = PrintAt(element, depth + 1);
      uint32_t total = ElfRules() ? leaf * elementSize : leaf;
      // The recursion has already recorded the inner arrays, so the innermost comes first. For
      // int[2][3] the entries are {12, 4} and then {24, 12}. Dimensions beyond kMaxDimensions
      // aren't recorded.
      if (gDimensionCount < kMaxDimensions) gDimensions[gDimensionCount++] = {total, elementSize};
      return total;
    }
    case kTypeStruct:
    case kTypeClass: {
      MemberList list;
      BeginMemberList(s, len, list);
      ConsolePutString(s[0] == kTypeClass ? "class " : AllMembersAtZero(s, len) ? "union " : "struct ");
      uint32_t size = 0;
      uint16_t off = ReadTypeSizeLeaf(s, len, &size);
      uint32_t count = 0;
      uint32_t at = off ? ReadCountLeaf(s, len, off, &count) : 0;
      if (at) PrintNameLeaf(TypeCursor{s + at, s + len});
      return size;
    }
    case kTypePointer: {
      if (len < 2) return 0;
      uint32_t targetSize = PrintAt(TypeLeafAt(s, len, 2), depth + 1);
      if (s[1] == kReferenceLetter) return targetSize;
      // Once an array dimension has been recorded, no star is printed.
      if (gDimensionCount == 0) ConsolePutChar('*');
      return s[1] > kPointerLetter4 ? 2 : 4;
    }
    case kTypeEnum: {
      ConsolePutString("enum ");
      // The name follows the five-byte type leaf if there is one, otherwise it comes right after
      // the type letter.
      uint32_t at = len >= 6 && s[1] == kLeafType ? 6 : 1;
      PrintNameLeaf(TypeCursor{s + at, s + len});
      return TableTypeSize(s, len, depth);
    }
    default:
      return 0;
  }
}

// Skips blanks and reads a word of digits, letters and "_".
const char* ReadWord(const char* p, char* word, size_t size) {
  while (*p == ' ' || *p == '\t') ++p;
  size_t n = 0;
  while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_') {
    // A word that is too long is cut but still consumed to its end, so its tail isn't taken for
    // another word.
    if (n + 1 < size) word[n++] = *p;
    ++p;
  }
  word[n] = 0;
  return p;
}

int LookupCastKeyword(const char* word) {
  for (int i = 0; i < static_cast<int>(sizeof kCastKeywords / sizeof *kCastKeywords); ++i)
    if (std::strcmp(word, kCastKeywords[i]) == 0) return i + 1;
  return kwNone;
}

// A dimension: decimal, or hexadecimal after 0X/0x; empty counts 0. nullptr when malformed.
const char* ReadDimension(const char* p, uint32_t* value) {
  *value = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    for (;; ++p) {
      int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
              : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10 : -1;
      if (d < 0) break;
      *value = *value * 16 + static_cast<uint32_t>(d);
    }
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) *value = *value * 10 + static_cast<uint32_t>(*p - '0');
  }
  return *p == ']' ? p + 1 : nullptr;
}

uint32_t MakeArrayType(uint32_t element, uint32_t dimension, uint32_t totalSize) {
  // The longest form takes 11 bytes: the letter, a 5-byte size leaf, the tag and a 4-byte index.
  uint8_t bytes[12];
  uint32_t n = 0;
  bytes[n++] = kTypeArray;
  // ELF arrays count elements in their size leaf.
  n += EncodeSizeLeaf(bytes + n, ElfRules() ? dimension : totalSize);
  bytes[n++] = kLeafType;
  std::memcpy(bytes + n, &element, 4);
  return AddRuntimeType(bytes, n + 4);
}

}  // namespace

// ---- Base types ----

const char* BaseTypeName(uint32_t t) { return kBaseTypes[t & kBaseKindMask].name; }
uint32_t BaseTypeSize(uint32_t t) { return kBaseTypes[t & kBaseKindMask].size; }

uint16_t GetArithmeticKind(uint32_t t) {
  uint16_t kind = kBaseTypes[t & kBaseKindMask].kind;
  if (kind == 0) AbortInternalError();
  return kind;
}

uint32_t KindToBaseType(uint16_t kind) {
  // Kind 0 must not be searched for, because the unused rows carry it and the first of them would
  // match.
  if (kind != 0)
    for (uint32_t i = 0; i < 16; ++i)
      if (kBaseTypes[i].kind == kind) return kBaseMarker | i;
  return 0x81;
}

// ---- The type table ----

uint32_t GetTypeSlot(uint32_t t) {
  if (!IsTableType(t)) return 0;
  uint32_t slot = t - kFirstTableType;
  // A slot must lie below the count and also have its page. Slot 8195, for example, is entry 3 of
  // page 1.
  if (slot >= gTypeCount || slot / kTypeSlotsPerPage >= gTypePages.count) return 0;
  return reinterpret_cast<uint32_t*>(gTypePages.pages[slot / kTypeSlotsPerPage])[slot % kTypeSlotsPerPage];
}

const uint8_t* GetTypeString(uint32_t t, uint32_t* length) {
  *length = 0;
  uint32_t id = GetTypeSlot(t);
  if (id == 0) return nullptr;
  return PoolEntryData(id, length);
}

// Returns 0 on success and 1 on failure. The page is zeroed, so slots not yet filled read as
// having no string.
int AddTypePage() { return AddTablePage(gTypePages, true) ? 0 : 1; }

namespace {
// Adds type pages until slot n has one; false when the limit is reached.
bool EnsureTypeSlot(uint32_t n) {
  while (gTypePages.count <= n / kTypeSlotsPerPage)
    if (AddTypePage()) return false;
  return true;
}
void SetTypeSlot(uint32_t n, uint32_t id) {
  reinterpret_cast<uint32_t*>(gTypePages.pages[n / kTypeSlotsPerPage])[n % kTypeSlotsPerPage] = id;
}
}  // namespace

// Returns the new type index, or 0 after reporting a full table. The slot's page is secured before
// the pool entry is made, and the count rises last, so a failure leaves no half-made type.
uint32_t AddRuntimeType(const uint8_t* bytes, uint32_t length) {
  if (gTypeCount == 0) {
    if (!EnsureTypeSlot(kRuntimeFirstSlots)) {
      FailEvaluation(kEvalTypeTableFull);
      return 0;
    }
    gTypeCount = kRuntimeFirstSlots;
  }
  if (!EnsureTypeSlot(gTypeCount)) {
    FailEvaluation(kEvalTypeTableFull);
    return 0;
  }
  uint32_t id = AddPoolString(length, bytes);
  if (id == 0) {
    FailEvaluation(kEvalTypeTableFull);
    return 0;
  }
  SetTypeSlot(gTypeCount, id);
  return kFirstTableType + gTypeCount++;
}

uint32_t MakePointerType(uint32_t target, uint8_t letter) {
  uint8_t bytes[7] = {kTypePointer, letter, kLeafType};
  // The index is copied in the machine's byte order while ReadU32 reads the low byte first, so
  // this depends on a little-endian machine.
  std::memcpy(bytes + 3, &target, 4);
  return AddRuntimeType(bytes, sizeof bytes);
}

// Appends the bytes from start to end to pool entry id and makes slot n refer to the result.
// Returns 0, or 3 on failure.
int StoreTypeRecord(uint32_t n, const uint8_t* end, const uint8_t* start, uint32_t id) {
  if (end < start || !EnsureTypeSlot(n) || !EnsureTypeSlot(gTypeCount)) return 3;
  uint32_t stored = AppendToPoolEntry(id, static_cast<uint32_t>(end - start), start);
  if (stored == 0) return 3;
  // Appending may give the entry a new id, so the slot takes the returned one and not the id
  // passed in.
  SetTypeSlot(n, stored);
  // Slots skipped below n count as present but hold 0, so GetTypeString returns nullptr for them.
  if (n >= gTypeCount) gTypeCount = n + 1;
  return 0;
}

// ---- Leaves ----

uint16_t EncodeSizeLeaf(uint8_t* out, uint32_t size) {
  // Sizes are stored in bits. 31 bytes give 248, which fits in one byte, and 8191 bytes give
  // 65528, which fits in 16 bits; these are the limits tested below.
  uint32_t bits = size * 8;
  if (size < 32) {
    out[0] = static_cast<uint8_t>(bits);
    return 1;
  }
  if (size <= 8191) {
    out[0] = kLeafSize16;
    out[1] = static_cast<uint8_t>(bits);
    out[2] = static_cast<uint8_t>(bits >> 8);
    return 3;
  }
  out[0] = kLeafSize32;
  std::memcpy(out + 1, &bits, 4);
  return 5;
}

// Returns the bytes written: 255 takes 2, 256 takes 3 and 65536 takes 5. The value isn't scaled,
// unlike in a size leaf.
int EncodeNumberLeaf(uint8_t* out, uint32_t value) {
  if (value < 256) {
    out[0] = kLeafByte;
    out[1] = static_cast<uint8_t>(value);
    return 2;
  }
  if (value > 65535) {
    out[0] = kLeafNumber32;
    std::memcpy(out + 1, &value, 4);
    return 5;
  }
  out[0] = kLeafWord16;
  out[1] = static_cast<uint8_t>(value);
  out[2] = static_cast<uint8_t>(value >> 8);
  return 3;
}

// Writes a length byte and the text without a NUL. Names are cut at 255 characters, so out needs
// room for up to 256 bytes.
int EncodeCountedName(uint8_t* out, const char* text) {
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  out[0] = static_cast<uint8_t>(n);
  std::memcpy(out + 1, text, n);
  return static_cast<int>(n + 1);
}

// Returns the offset just after the size leaf, or 0 when the string is too short. The stored bits
// are turned into bytes, so a single byte of 32 means size 4.
uint16_t ReadTypeSizeLeaf(const uint8_t* s, uint32_t len, uint32_t* size) {
  *size = 0;
  if (len < 2) return 0;
  uint8_t b = s[1];
  if (b == kLeafSize16 || b == kLeafWord16) {
    if (len < 4) return 0;
    *size = ReadU16(s + 2) / 8u;
    return 4;
  }
  if (b == kLeafSize32 || b == kLeafWord32) {
    if (len < 6) return 0;
    *size = ReadU32(s + 2) / 8u;
    return 6;
  }
  *size = b / 8u;
  return 2;
}

void SkipTypeIndexLeaf(TypeCursor& c) {
  if (c.pos >= c.end) return;
  uint8_t b = *c.pos;
  if (b != kLeafType && b != kLeafBaseClass && b != kLeafVirtualBase) return;
  c.pos = c.pos + 5 <= c.end ? c.pos + 5 : c.end;
}

// Moves past one member's name and what follows it. If there is no name leaf the cursor stays
// where it is.
void SkipMemberNameLeaves(TypeCursor& c) {
  char skip[2];
  if (!ReadNameLeaf(c, skip, sizeof skip)) return;
  uint32_t value = 0;
  if (c.pos < c.end && *c.pos == kLeafBitField) {
    ++c.pos;
    ReadNumberLeaf(c, &value);
    // A bit field has two more bytes after its number leaf.
    c.pos = c.pos + 2 <= c.end ? c.pos + 2 : c.end;
    return;
  }
  if (c.pos < c.end && *c.pos == kLeafStaticMember) {
    if (c.pos + 2 > c.end) {
      c.pos = c.end;
      return;
    }
    uint32_t n = c.pos[1];
    c.pos = c.pos + 2 + n <= c.end ? c.pos + 2 + n : c.end;
    return;
  }
  // An ordinary member is followed by number leaves, its offset first; all that follow one another
  // are consumed.
  while (ReadNumberLeaf(c, &value)) {
  }
}

uint32_t BeginMemberList(const uint8_t* s, uint32_t len, MemberList& list) {
  // Both cursors start at the end of the string, so after an early return the list reads as empty.
  list = MemberList{0, {s + len, s + len}, {s + len, s + len}};
  uint32_t size = 0;
  uint32_t off = ReadTypeSizeLeaf(s, len, &size);
  uint32_t count = 0;
  off = off ? ReadCountLeaf(s, len, off, &count) : 0;
  if (off == 0 || off + 2 > len || s[off] != kLeafName) return 0;
  off += 2 + s[off + 1];
  if (off > len) return 0;
  list.types = {s + off, s + len};
  // In the separate layout all type leaves come first, five bytes each. With three members
  // starting at offset 10, the names begin at 25.
  uint64_t names = off + uint64_t(count) * 5;
  // A name leaf right after the first type leaf shows the mixed layout. With a single member the
  // two layouts have the same bytes, so either reading gives the same result.
  if (ElfRules() && off + 5 < len && s[off] == kLeafType && s[off + 5] == kLeafName) {
    list.names = list.types;
  } else {
    if (names > len) return 0;
    list.names = {s + names, s + len};
  }
  list.count = count;
  return count;
}

// ---- Operations ----

uint32_t FollowTypeReference(uint32_t t) {
  if (t == kTypeUntypedIndex) return 0;
  for (uint32_t depth = 0; IsTableType(t); ++depth) {
    if (depth > kTypeDepthLimit) return 0;
    uint32_t len = 0;
    const uint8_t* s = GetTypeString(t, &len);
    if (!s || len < 5 || s[0] != kTypeAlias) return t;
    t = ReadU32(s + 1);
    if (t == kTypeUntypedIndex) return 0;
  }
  return t;
}

uint32_t GetTypeSize(uint32_t t) { return SizeOf(t, 0); }

bool IsObjectType(uint32_t t) {
  if (SizeOf(t, 0) != 0) return true;
  if (gDebugInfoTruncated) return false;
  t = FollowTypeReference(t);
  if (!IsTableType(t)) return false;
  uint32_t len = 0;
  const uint8_t* s = GetTypeString(t, &len);
  // An array or structure of size 0 is still an object, for example one whose size isn't known.
  return s && len && (s[0] == kTypeArray || s[0] == kTypeStruct || s[0] == kTypeClass);
}

int32_t ClassifyDerivedType(uint32_t t) { return ClassifyAt(t, 0); }

int32_t GetTypeClass(const ValueRecord& r) {
  gTypeIsReference = 0;
  gEnumUnderlyingType = 0;
  return ClassifyAt(r.type, 0);
}

uint16_t GetValueArithmeticKind(const ValueRecord& r) {
  uint32_t c = static_cast<uint32_t>(GetTypeClass(r));
  // Pointers (0x40, 0x140) have bit 0x80 clear. Arrays and structures (0xC0), procedures (-1) and
  // enums (-2) have it set and give kind 0.
  if (c & 0x60) return (c & 0x80) ? 0 : kArithPointer;
  return GetArithmeticKind(c);
}

int TypesEqual(uint32_t a, uint32_t b, uint32_t depth) { return EqualAt(a, b, depth) ? 1 : 0; }

// The text starts just after the opening parenthesis, and the result points past the closing one.
// nullptr means the text isn't a cast that is accepted here; r is then unchanged, though types
// already added stay in the table.
const char* ParseCastType(ValueRecord& r, const char* text, int /*mode*/) {
  char word[32];
  const char* p = ReadWord(text, word, sizeof word);
  int keyword = LookupCastKeyword(word);
  if (keyword == kwNone) return nullptr;
  uint32_t type = 0;
  uint16_t kind = 0;
  if (keyword == kwStruct || keyword == kwUnion) {
    char tag[256];
    p = ReadWord(p, tag, sizeof tag);
    type = tag[0] ? FindStructTag(tag) : 0;
    if (type == 0) return nullptr;
  } else if (keyword >= kwVoid) {
    kind = kKeywordKinds[keyword];
  } else {
    kind = kArithInt;
    for (;;) {
      // Starting from int (6), unsigned gives 12 and short then 10. In the other order, short
      // gives 4 and unsigned 10. The tests keep a repeated word from counting twice.
      if (keyword == kwUnsigned && kind < 10) kind += 6;
      if (keyword == kwShort && kind % 6 == 0) kind -= 2;
      const char* before = p;
      p = ReadWord(p, word, sizeof word);
      keyword = LookupCastKeyword(word);
      if (keyword == kwNone) {
        // A word that isn't a keyword is handed back, so the checks below see the text from there
        // on.
        p = before;
        break;
      }
      // The other modifiers (signed, long, register) are accepted but don't change the kind.
      if (keyword <= kwRegister) continue;
      if (keyword == kwChar) {
        kind = kind >= 8 ? kArithUChar : kArithChar;
        break;
      }
      if (keyword == kwInt) break;
      return nullptr;
    }
  }
  uint16_t classWord = 0;
  if (kind) {
    type = KindToBaseType(kind);
    classWord = kind < kArithFloat ? kClassInteger : 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  while (*p == '*') {
    type = MakePointerType(type, kPointerLetter4);
    if (type == 0) return nullptr;
    classWord = 0x4000;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
  }
  if (*p == '[') {
    uint32_t dims[kMaxCastDimensions];
    int count = 0;
    while (*p == '[') {
      if (count == kMaxCastDimensions) return nullptr;
      p = ReadDimension(p + 1, &dims[count++]);
      if (!p) return nullptr;
    }
    if (*p != ')') return nullptr;
    // Dimensions are accepted only after at least one star.
    if (classWord != 0x4000) return nullptr;
    // Works from the last dimension to the first, since each array is the element of the one to
    // its left. For (int *[2][3]) the sizes are 3 * 4 = 12 and then 2 * 12 = 24.
    for (int i = count - 1; i >= 0; --i) {
      uint32_t running = dims[i] * GetTypeSize(type);
      // An empty or zero dimension becomes a pointer to what has been built so far and ends the
      // loop: [][3] gives a pointer to an array of three.
      type = running == 0 ? MakePointerType(type, kPointerLetter4) : MakeArrayType(type, dims[i], running);
      if (type == 0) return nullptr;
      if (running == 0) break;
    }
  }
  if (*p != ')') return nullptr;
  r.type = type;
  r.classWord = classWord;
  return p + 1;
}

// Searches the table from its start, so the lowest index wins when a tag occurs twice. The
// comparison is case-sensitive whatever gCaseSensitive says.
uint32_t FindStructTag(const char* tag) {
  size_t n = std::strlen(tag);
  for (uint32_t t = kFirstTableType; t < kFirstTableType + gTypeCount; ++t) {
    uint32_t len = 0;
    const uint8_t* s = GetTypeString(t, &len);
    if (!s || len == 0 || (s[0] != kTypeStruct && s[0] != kTypeClass)) continue;
    uint32_t size = 0, count = 0;
    uint32_t off = ReadTypeSizeLeaf(s, len, &size);
    off = off ? ReadCountLeaf(s, len, off, &count) : 0;
    if (off == 0) continue;
    while (off + 5 <= len && s[off] == kLeafType) off += 5;
    if (off + 2 <= len && s[off] == kLeafName && s[off + 1] == n && off + 2 + n <= len &&
        std::memcmp(s + off + 2, tag, n) == 0)
      return t;
  }
  return 0;
}

// Both names are counted strings of at most 255 characters, so the joined "class::member" with its
// NUL takes at most 513 bytes of the buffer. Returns 0 when there is no such symbol.
uint32_t LookupStaticMember(const uint8_t* className, const uint8_t* memberName) {
  char name[256 + 2 + 256];
  size_t n = className[0];
  std::memcpy(name, className + 1, n);
  name[n++] = ':';
  name[n++] = ':';
  std::memcpy(name + n, memberName + 1, memberName[0]);
  name[n + memberName[0]] = 0;
  uint32_t address = 0;
  return LookupSymbolAddress(name, &address) ? address : 0;
}

void PrintTypeName(const ValueRecord& r) {
  gDimensionCount = 0;
  gProceduresPrinted = 0;
  ConsolePutChar('(');
  PrintAt(r.type, 0);
  // The outermost dimension was recorded last, so reading backwards gives source order: 24 / 12 =
  // 2 and 12 / 4 = 3 print as [2][3].
  for (int i = gDimensionCount - 1; i >= 0; --i) {
    // An element of size 0 gives no count: such an array prints as empty.
    if (gDimensions[i].total == 0 || gDimensions[i].element == 0) ConsolePutString("[]");
    else ConsolePrintf("[%lu]", gDimensions[i].total / gDimensions[i].element);
  }
  // Closes what PrintAt opened for each procedure. A pointer to a procedure returning int comes
  // out as (int (*)()).
  for (uint32_t i = 0; i < gProceduresPrinted; ++i) ConsolePutString(")()");
  ConsolePutChar(')');
}

// Returns the type's byte size, or 0 when unknown. It neither resets nor prints the recorded
// dimensions and procedures.
uint32_t PrintTypeIndex(uint32_t t) { return PrintAt(t, 0); }
