/*
 * Works out where an object described by a ValueRecord lives, moves the record through pointers,
 * arrays and structure members, and reads or writes its value. Types arrive as byte strings of
 * leaves; the number and name readers check the string's end before taking bytes, and MemberWalk
 * is built on them. DereferenceValue and SelectMember rewrite the record in place and clear its
 * value class, so FetchOperandValue has to run afterwards when the value is wanted.
 * ResolveValueLocation yields either an address or a register's value with a flag. The frame and
 * register accessors ask gSelectedFrameLinks first and fall back to the current registers or scope
 * lookup where an entry is null.
 */
#include "debuginfo/expressions/object_access.h"

#include <cstring>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_pieces.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/engine_state.h"
#include "engine/startup_options.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_values.h"
#include "target/probe/registers.h"

SelectedFrameLinks gSelectedFrameLinks;

namespace {

// Register that serves as the frame base when gFramePointerRegister is 0.
constexpr unsigned kStackPointer = 3;

// Assembles the word low byte first, so p needs no alignment: 34 12 00 00 gives 0x1234. The caller
// has already checked that four bytes remain.
uint32_t ReadLeafWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A table type's string, after aliases; nullptr for base types and empty slots.
const uint8_t* TableTypeString(uint32_t type, uint32_t* length) {
  uint32_t t = FollowTypeReference(type);
  if (t < kFirstTableType) return nullptr;
  const uint8_t* s = GetTypeString(t, length);
  // An empty string counts as none, which lets callers read s[0] without a length check.
  return s && *length > 0 ? s : nullptr;
}

// Reads a number leaf (0x88, 0x89, 0x90) or a plain byte at p; advances p. False past end.
bool ReadNumberLeaf(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
  if (p >= end) return false;
  uint8_t code = *p;
  int bytes = code == kLeafByte ? 1 : code == kLeafWord16 ? 2 : code == kLeafNumber32 ? 4 : 0;
  // Any other code is its own value: a single byte 4 means the number 4.
  if (bytes == 0) {
    *value = code;
    ++p;
    return true;
  }
  // The code byte and its payload must both fit; on failure p stays where it was.
  if (end - p < bytes + 1) return false;
  *value = 0;
  for (int i = 0; i < bytes; ++i) *value |= static_cast<uint32_t>(p[1 + i]) << (8 * i);
  p += bytes + 1;
  return true;
}

// A counted name leaf (0x82, length, characters) at p; advances p. False when malformed.
bool ReadNameLeaf(const uint8_t*& p, const uint8_t* end, const uint8_t** name) {
  // The length byte p[1] is read only once two bytes are known to remain. The name handed back
  // starts at that length byte, not at the first character.
  if (end - p < 2 || *p != kLeafName || end - p < 2 + p[1]) return false;
  *name = p + 1;
  p += 2 + p[1];
  return true;
}

// A pointer object's value, read from its register or from memory.
uint32_t ReadPointerStorage(const ValueRecord& r) {
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
  return inRegister ? registerValue : ReadTargetDword(address);
}

}  // namespace

uint32_t SelectedFrameBase() {
  if (gSelectedFrameLinks.frameBase) return gSelectedFrameLinks.frameBase();
  unsigned fp = gFramePointerRegister ? gFramePointerRegister & 31 : kStackPointer;
  return gTargetRegs[fp];
}

uint32_t FindFrameScope(uint32_t address, uint32_t* framePc) {
  *framePc = address;
  // *framePc already holds the address, so the fallback reads variables at the address itself.
  if (gSelectedFrameLinks.findFrameOfFunction) return gSelectedFrameLinks.findFrameOfFunction(address, framePc);
  return FindInnermostScope(address);
}

uint32_t SelectedFrameRegister(unsigned n) {
  n &= 31;
  return gSelectedFrameLinks.registerValue ? gSelectedFrameLinks.registerValue(n) : gTargetRegs[n];
}

void StoreSelectedFrameRegister(unsigned n, uint32_t value, int size) {
  n &= 31;
  // Slot 0 means the register was not saved on the stack, so the register copy is changed instead.
  uint32_t slot = gSelectedFrameLinks.savedRegisterSlot ? gSelectedFrameLinks.savedRegisterSlot(n) : 0;
  if (slot) {
    if (size == 1) WriteTargetByte(slot, static_cast<uint8_t>(value));
    else if (size == 2) WriteTargetWord(slot, static_cast<uint16_t>(value));
    else WriteTargetDword(slot, value);
    return;
  }
  // A narrow store keeps the upper bits: one byte 0xAB into 0x12345678 gives 0x123456AB.
  uint32_t mask = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  gTargetRegs[n] = (gTargetRegs[n] & ~mask) | (value & mask);
}

uint32_t ResolveValueLocation(const ValueRecord& r, uint32_t* registerValue, int16_t* registerFlag) {
  if (registerFlag) *registerFlag = 0;
  switch (StorageOf(r)) {
    // With that debug information baseRegister holds the register number plus one, so that 0 can
    // mean the ordinary frame base: 32 selects register 31.
    case kStorageFrame:
      // ELF debug information may base a variable on a register instead of the frame.
      if ((gDebugInfoKind & 1) && r.baseRegister != 0)
        return SelectedFrameRegister((r.baseRegister - 1) & 31) + r.location;
      return SelectedFrameBase() + r.location;
    // The 0 returned here is no address; callers must look at the flag before using it.
    case kStorageRegister:
      if (registerValue) *registerValue = SelectedFrameRegister(r.location);
      if (registerFlag) *registerFlag = 1;
      return 0;
    default: return r.location;
  }
}

bool PointedToType(uint32_t type, uint32_t* elementType, bool* isArray) {
  if (isArray) *isArray = false;
  uint32_t t = FollowTypeReference(type);
  if (t != kTypeNone && t < kFirstTableType) {
    // A base type carries its pointer in its own bits, so masking them off leaves the target type
    // without a table lookup.
    if (!(t & kBasePointerBits)) return false;
    *elementType = t & kPointedBaseMask;
    return true;
  }
  uint32_t length = 0;
  const uint8_t* s = TableTypeString(t, &length);
  if (!s) return false;
  const uint8_t* end = s + length;
  if (s[0] == kTypeArray) {
    uint32_t size = 0;
    uint16_t after = ReadTypeSizeLeaf(s, length, &size);
    // After the size leaf come kLeafType and a four-byte element type, hence the 5 bytes. An
    // offset of 0 from ReadTypeSizeLeaf is treated as an unreadable size.
    if (after == 0 || after + 5u > length || s[after] != kLeafType) return false;
    *elementType = ReadLeafWord(s + after + 1);
    if (isArray) *isArray = true;
    return true;
  }
  // Seven bytes are the pointer code, a letter, kLeafType and the four-byte target type.
  // References are refused here.
  if (s[0] == kTypePointer && end - s >= 7 && s[1] != kReferenceLetter && s[2] == kLeafType) {
    *elementType = ReadLeafWord(s + 3);
    return true;
  }
  return false;
}

bool IsProcedurePointer(uint32_t type) {
  uint32_t target = 0;
  bool isArray = false;
  if (!PointedToType(type, &target, &isArray) || isArray) return false;
  uint32_t length = 0;
  const uint8_t* s = TableTypeString(FollowTypeReference(target), &length);
  return s && s[0] == kTypeProcedure;
}

bool IsArrayType(uint32_t type) {
  uint32_t length = 0;
  const uint8_t* s = TableTypeString(type, &length);
  return s && s[0] == kTypeArray;
}

uint32_t ElementStepSize(uint32_t elementType) {
  uint32_t size = GetTypeSize(elementType);
  return size ? size : 1;
}

bool IsCastableObjectType(const ValueRecord& r) {
  if (FollowTypeReference(r.type) < kFirstTableType) return true;
  int32_t typeClass = GetTypeClass(r);
  // The enumeration class -2 has bit 0x80 set as well, so it needs its own test or it would be
  // refused as an aggregate.
  return typeClass == -2 || !(typeClass & 0x80);  // an enumeration reads as its integer
}

int DereferenceValue(ValueRecord& r, int32_t index) {
  uint32_t element = 0;
  bool isArray = false;
  // A function is no object to be read through its pointer.
  if (!PointedToType(r.type, &element, &isArray) || IsProcedurePointer(r.type)) return 0;
  // Unsigned arithmetic makes negative indexes work by wrapping: index -1 with 4-byte elements
  // gives 0xFFFFFFFC, which moves the address back by 4.
  uint32_t offset = static_cast<uint32_t>(index) * GetTypeSize(element);
  if (isArray) {
    r.location += offset;
  } else if (InPieces(r)) {
    return 0;  // a pointer without one place
  } else {
    // A computed pointer already has its address in r.value; a pointer variable must first be read
    // from its register or memory.
    uint32_t pointer = HoldsPointer(r) && !IsObject(r) ? r.value : ReadPointerStorage(r);
    r.classWord = kStorageGlobal;
    r.location = pointer + offset;
  }
  // The record now names an object not yet fetched, so the old value class must go, and with it
  // the old bit field. Both failure returns come earlier and leave r unchanged.
  r.classWord &= kStorageMask;
  r.type = element;
  r.bitField = 0;
  SettlePieces(r);
  return 1;
}

bool MemberWalk::Begin(uint32_t type) {
  uint32_t length = 0;
  const uint8_t* s = TableTypeString(type, &length);
  if (!s || (s[0] != kTypeStruct && s[0] != kTypeClass)) return false;
  MemberList list{};
  count_ = BeginMemberList(s, length, list);
  // A type with unreadable lists still begins, but with no members, so Next ends at once.
  if (!list.types.ok() || !list.names.ok()) count_ = 0;
  end_ = s + length;
  types_ = list.types.pos;
  names_ = list.names.pos;
  // When both lists start at the same place, each type record is followed directly by its name
  // record and one cursor serves both.
  interleaved_ = names_ == types_;
  done_ = 0;
  // The tag name follows the size and member-count leaves.
  tag_ = nullptr;
  uint32_t size = 0;
  uint16_t afterSize = ReadTypeSizeLeaf(s, length, &size);
  const uint8_t* p = s + afterSize;
  uint32_t members = 0;
  // A kLeafSize16 count is stepped over as three bytes; its value is not needed. If the count or
  // name cannot be read, the tag stays null and the walk goes on without it.
  bool countRead = afterSize != 0 && p < end_ &&
                   (*p == kLeafSize16 ? (p += 3, p <= end_) : ReadNumberLeaf(p, end_, &members));
  const uint8_t* tag = nullptr;
  if (countRead && ReadNameLeaf(p, end_, &tag)) tag_ = tag;
  return true;
}

bool MemberWalk::Next(MemberEntry& m) {
  // A type record is one code byte and a four-byte type.
  if (done_ >= count_ || end_ - types_ < 5) return false;
  m.code = types_[0];
  if (m.code != kLeafType && m.code != kLeafBaseClass && m.code != kLeafVirtualBase) return false;
  m.type = ReadLeafWord(types_ + 1);
  types_ += 5;
  ++done_;
  // Callers pass the same entry again and again, so the fields of the previous member are reset
  // first.
  m.name = nullptr;
  m.placement = MemberEntry::kOffset;
  m.offset = 0;
  m.bitField = 0;
  m.staticName = nullptr;
  if (m.code != kLeafType) return true;  // a base class has no name record
  // A reference, so that reading the name and placement moves the walk's own cursor on to the next
  // record.
  const uint8_t*& p = interleaved_ ? types_ : names_;
  if (!ReadNameLeaf(p, end_, &m.name) || p >= end_) return false;
  if (*p == kLeafBitField) {
    ++p;
    // The byte offset is optional; without this leaf the next byte is already the width, and the
    // offset stays 0.
    if (p < end_ && *p == kLeafNumber32) {
      if (!ReadNumberLeaf(p, end_, &m.offset)) return false;
    }
    if (end_ - p < 2) return false;
    // A field of no width is a member whose place the reader could not give.
    m.placement = p[0] == 0 ? MemberEntry::kNoPlace : MemberEntry::kBitField;
    // Width 3 at position 5 is kept as 0x0503.
    m.bitField = static_cast<uint32_t>(p[1]) << 8 | p[0];  // width, then position
    p += 2;
  } else if (*p == kLeafStaticMember) {
    if (end_ - p < 2 || end_ - p < 2 + p[1]) return false;
    m.placement = MemberEntry::kStatic;
    m.staticName = p + 1;
    p += 2 + p[1];
  } else if (!ReadNumberLeaf(p, end_, &m.offset)) {
    return false;
  }
  // Further number leaves belong to the same record.
  uint32_t ignored = 0;
  // Leftover leaves would otherwise be taken for the start of the next record and end the walk
  // early.
  while (p < end_ && (*p == kLeafByte || *p == kLeafWord16 || *p == kLeafNumber32)) {
    if (!ReadNumberLeaf(p, end_, &ignored)) return false;
  }
  return true;
}

// The code is tested before the name because a base class has a null name. Begin serves only as
// the test that the type has members to walk.
bool IsAnonymousMember(const MemberEntry& m) {
  MemberWalk walk;
  return m.code == kLeafType && m.placement == MemberEntry::kOffset && m.name[0] == 0 && walk.Begin(m.type);
}

namespace {

// Searches the members of the structure type (and of its base classes) for name.
bool FindMember(uint32_t type, const char* name, size_t length, MemberEntry& found, const uint8_t** tag, int depth) {
  MemberWalk walk;
  // The depth limit ends the recursion even if a type string leads back to itself.
  if (depth > static_cast<int>(kTypeDepthLimit) || !walk.Begin(type)) return false;
  MemberEntry m{};
  while (walk.Next(m)) {
    if (m.code != kLeafType) {
      if (FindMember(m.type, name, length, found, tag, depth + 1)) return true;
      continue;
    }
    if (IsAnonymousMember(m)) {
      if (!FindMember(m.type, name, length, found, tag, depth + 1)) continue;
      // Offsets add up through the nesting: a member at 4 inside an unnamed structure at 8 ends up
      // at 12.
      found.offset += m.offset;
      return true;
    }
    if (m.name[0] == length && std::memcmp(m.name + 1, name, length) == 0) {
      // The tag belongs to the structure that declares the member, perhaps a base class, and
      // SelectMember needs it to look up a static member.
      found = m;
      *tag = walk.TagName();
      return true;
    }
  }
  return false;
}

}  // namespace

int SelectMember(ValueRecord& r, const char* name) {
  MemberEntry m{};
  const uint8_t* tag = nullptr;
  if (!FindMember(r.type, name, std::strlen(name), m, &tag, 0)) return 0;
  if (m.placement == MemberEntry::kStatic) {
    // A static member lies outside the object, so its address comes from the tag and member name
    // and replaces r's location. Without a tag or an address the selection fails with r unchanged.
    uint32_t address = tag ? LookupStaticMember(tag, m.staticName) : 0;
    if (!address) return 0;
    r.classWord = kStorageStatic;
    r.location = address;
  } else {
    r.location += m.offset;
    r.classWord &= kStorageMask;
  }
  // Other placements get 0, since a kNoPlace entry still carries raw field bytes that describe no
  // real bit field.
  r.bitField = m.placement == MemberEntry::kBitField ? m.bitField : 0;
  r.type = m.type;
  if (m.placement == MemberEntry::kNoPlace) PlaceNowhere(r);
  SettlePieces(r);
  return 1;
}

void FetchOperandValue(ValueRecord& r) {
  uint32_t level = r.level;
  uint16_t printMode = gValuePrintMode;
  r.classWord &= kStorageMask;
  // The formatter in fetch mode hands its result back through gFetchedFlag and gFetchedValue;
  // clearing the flag first keeps an earlier result from being taken for this one. The print mode
  // and level are put back so that a fetch does not disturb the caller.
  gFetchedFlag = 0;
  FormatTypedValue(r, kFormatFetch);
  gValuePrintMode = printMode;
  r.level = level;
  if (gFetchedFlag) {
    r.classWord |= gFetchedFlag == kFetchedInteger ? kClassInteger : kClassPointer;
    r.value = gFetchedValue;
  }
}

uint16_t GetFloatKind(const ValueRecord& r) {
  // Once an evaluation has failed, no type counts as floating.
  if (gErrorFlag) return 0;
  uint16_t kind = GetValueArithmeticKind(r);
  return kind == kArithFloat || kind == kArithDouble ? kind : 0;
}

double ReadFloatObject(const ValueRecord& r) {
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
  const bool single = GetFloatKind(r) == kArithFloat;
  uint64_t bits = 0;
  // An object in pieces is handled first because its location is no plain address. A double in
  // registers has its low word in the named register and its high word in the next. Whatever is
  // not a float is read as eight bytes, so the type must be one of the two.
  if (InPieces(r)) ReadPieceBits(r, single ? 4 : 8, &bits);
  else if (single) bits = inRegister ? registerValue : ReadTargetDword(address);
  else if (inRegister) bits = static_cast<uint64_t>(SelectedFrameRegister(r.location + 1)) << 32 | registerValue;
  else bits = ReadTargetDouble(address);
  if (single) {
    const uint32_t word = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void WriteFloatObject(const ValueRecord& r, uint16_t floatKind, double value) {
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, nullptr, &inRegister);
  // The width follows floatKind, not r.type, so the caller must pass the kind that matches the
  // object.
  if (floatKind == kArithFloat) {
    uint32_t bits = DoubleToFloat(value);
    if (inRegister) StoreSelectedFrameRegister(r.location, bits, 4);
    else WriteTargetDword(address, bits);
    return;
  }
  uint64_t bits = DoubleBits(value);
  // Same word order as ReadFloatObject: 1.0 puts 0 in the named register and 0x3FF00000 in the
  // next.
  if (inRegister) {
    StoreSelectedFrameRegister(r.location, static_cast<uint32_t>(bits), 4);
    StoreSelectedFrameRegister(r.location + 1, static_cast<uint32_t>(bits >> 32), 4);
  } else {
    WriteTargetDouble(address, bits);
  }
}
