#include "debuginfo/expressions/value_formatter.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "debuginfo/expressions/object_access.h"
#include "debuginfo/expressions/object_pieces.h"
#include "debuginfo/store/type_strings.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/sjis.h"
#include "engine/text_page.h"
#include "target/memory/memory_access.h"

uint16_t gValuePrintMode = 0;
uint32_t gFetchedValue = 0;
uint16_t gFetchedFlag = 0;
AggregateInfo gAggregateInfo;
ValueSource gValueSource;

namespace {

// Hexadecimal masks by size class; class 3 narrows to a signed int bit field's width while it
// is printed.
constexpr uint32_t kSizeClassMasks[4] = {0xFFFFFFFF, 0xFF, 0xFFFF, 0xFFFFFFFF};
uint32_t gIntMask = 0xFFFFFFFF;

constexpr int kSizeClassUnsigned = 0;
constexpr int kSizeClassChar = 1;
constexpr int kSizeClassShort = 2;
constexpr int kSizeClassInt = 3;

constexpr uint16_t kMaxStringCount = 200;  // a char pointer's string as the aggregate count
// Strings and arrays stop here even where no console column limits them (output switched off,
// line capture).
constexpr uint32_t kMaxPrintedUnits = 4096;

// The pending bus-error word is kept out of the way while a value is printed.
class SuspendedAccessError {
 public:
  SuspendedAccessError() : saved_(gMemoryAccessError) { gMemoryAccessError = 0; }
  ~SuspendedAccessError() { gMemoryAccessError = saved_; }
  SuspendedAccessError(const SuspendedAccessError&) = delete;
  SuspendedAccessError& operator=(const SuspendedAccessError&) = delete;

 private:
  uint16_t saved_;
};

// The console line (or the capture buffer) is full.
bool AtLineEnd() {
  if (OutputCaptureActive()) return OutputCaptureLength() + 1 >= gCaptureLimit;
  return gCursorX >= gCaptureLimit;
}

// A value cut at the line end is left open, so that it does not look complete (the line only
// grows while a value is printed: a part cut anywhere leaves it at its end).
void CloseAggregate() {
  if (!AtLineEnd()) ConsolePutChar('}');
}

void Fetched(uint32_t value, uint16_t flag) {
  gFetchedValue = value;
  gFetchedFlag = flag;
}

uint32_t SignExtend(uint32_t value, int bits) {
  uint32_t sign = 1u << (bits - 1);
  value &= (bits == 32) ? 0xFFFFFFFFu : (1u << bits) - 1;
  return (value ^ sign) - sign;
}

// Bytes of a scalar of this arithmetic kind (8-byte and floating kinds aside).
int KindSize(uint16_t kind) {
  if (kind == kArithChar || kind == kArithUChar || kind == kArithBool) return 1;
  if (kind == kArithShort || kind == kArithUShort) return 2;
  return 4;
}

bool IsSignedKind(uint16_t kind) { return kind == kArithChar || kind == kArithShort || kind == kArithInt; }

// Bytes of an object in pieces, once FormatTypedValue has found them all placed.
uint64_t PieceBits(const ValueRecord& r, uint32_t size) {
  uint64_t bits = 0;
  ReadPieceBits(r, size, &bits);
  return bits;
}

// A unit of size bytes of the object, from its register or from memory.
uint32_t ReadUnit(const ValueRecord& r, int size) {
  if (InPieces(r)) return static_cast<uint32_t>(PieceBits(r, static_cast<uint32_t>(size)));
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
  if (inRegister) return size == 4 ? registerValue : registerValue & ((1u << (8 * size)) - 1);
  if (size == 1) return ReadTargetByte(address);
  if (size == 2) return ReadTargetWord(address);
  return ReadTargetDword(address);
}

// The bit field's raw bits (not sign-extended): the aligned word that holds the address, moved
// down by the bytes the address lies above it. A field that reaches into the next word takes
// its high bits from there.
uint32_t ReadBitField(const ValueRecord& r) {
  uint32_t position = r.bitField >> 8 & 0xFF;
  uint32_t width = r.bitField & 0xFF;
  if (width == 0 || width > 32) return 0;
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
  uint64_t bits = 0;
  uint32_t shift = 0;
  if (InPieces(r)) {
    bits = PieceBits(r, (position + width + 7) / 8);
  } else if (inRegister) {
    bits = registerValue;
  } else {
    uint32_t aligned = address & ~3u;
    shift = 8 * (address - aligned);
    bits = ReadTargetDword(aligned);
    if (shift + position + width > 32) bits |= static_cast<uint64_t>(ReadTargetDword(aligned + 4)) << 32;
  }
  uint64_t field = bits >> (shift + position);
  return static_cast<uint32_t>(field & ((uint64_t{1} << width) - 1));
}

void RecordValueSource(const ValueRecord& r, uint32_t address, int16_t inRegister) {
  if (gValueSource.state != kValueSourcePending) return;
  gValueSource.state = kValueSourceRecorded;
  gValueSource.address = address;
  gValueSource.registerFlag = inRegister;
  gValueSource.registerNumber = inRegister ? static_cast<uint16_t>(r.location & 31) : 0;
}

void NoteAggregate(AggregateKind kind, uint16_t count) {
  if (gAggregateInfo.kind != kAggregateNone) return;
  gAggregateInfo.kind = kind;
  gAggregateInfo.count = count;
}

void PrintAddress(uint32_t value) { ConsolePrintf("%08lX", value); }

// 64-bit integers: decimal with the hexadecimal beside it, or the compact form.
void PrintWideInteger(uint64_t value, bool isSigned, uint16_t mode) {
  char text[64];
  if (mode == kFormatFull) {
    if (isSigned) std::snprintf(text, sizeof text, "%lld (0x%llX)", static_cast<long long>(value), static_cast<unsigned long long>(value));
    else std::snprintf(text, sizeof text, "%llu (0x%llX)", static_cast<unsigned long long>(value), static_cast<unsigned long long>(value));
  } else if (gRadix == 10) {
    if (isSigned) std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  } else {
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  }
  ConsolePutString(text);
}

uint64_t ReadWideObject(const ValueRecord& r) {
  if (InPieces(r)) return PieceBits(r, 8);
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
  if (inRegister) return static_cast<uint64_t>(SelectedFrameRegister(r.location + 1)) << 32 | registerValue;
  return static_cast<uint64_t>(ReadTargetDword(address + 4)) << 32 | ReadTargetDword(address);
}

// An 8-byte integer: a computed value, a bit field of an 8-byte unit or the whole object.
uint64_t ReadWideValue(const ValueRecord& r, bool isSigned) {
  // A computed value holds 32 bits (an 8-byte unit's field in an expression).
  if (HoldsInteger(r) && !IsObject(r))
    return isSigned ? static_cast<uint64_t>(int64_t{static_cast<int32_t>(r.value)}) : r.value;
  if (!r.bitField) return ReadWideObject(r);
  const uint32_t width = r.bitField & 0xFF;
  const uint64_t bits = ReadBitField(r);
  if (!isSigned || width == 0 || width > 32) return bits;
  const uint64_t sign = uint64_t{1} << (width - 1);
  return (bits ^ sign) - sign;
}

void PrintFloatObject(const ValueRecord& r, uint16_t kind) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*g", kind == kArithFloat ? 6 : 15, ReadFloatObject(r));
  ConsolePutString(text);
}

void PrintPointerForm(ValueRecord& r, int32_t typeClass, uint16_t mode, uint32_t address, uint32_t registerValue,
                      int16_t inRegister) {
  bool aggregate = typeClass == 0xC0;
  if (aggregate) {
    if (mode == kFormatFetch) {
      if (IsArrayType(r.type)) Fetched(address, kFetchedPointer);
      return;
    }
    ConsolePutChar('@');
    PrintAddress(address);
    return;
  }
  // Only a computed pointer holds its value; a member of a computed aggregate is read from memory.
  uint32_t pointer = HoldsPointer(r) && !IsObject(r) ? r.value
                     : InPieces(r)                  ? static_cast<uint32_t>(PieceBits(r, 4))
                     : inRegister                   ? registerValue
                                                    : ReadTargetDword(address);
  if (mode == kFormatFetch) return Fetched(pointer, kFetchedPointer);
  bool noted = gAggregateInfo.kind == kAggregateNone;
  if (noted && IsProcedurePointer(r.type)) {
    // Nothing lies behind a function pointer to be shown: its line does not expand.
    NoteAggregate(kAggregateScalar, 1);
    noted = false;
  } else if (noted) {
    NoteAggregate(kAggregatePointer, 1);
    gAggregateInfo.record = r;
  }
  ConsolePutChar('*');
  PrintAddress(pointer);
  if ((typeClass & 0x100) && pointer != 0) {
    ConsolePutChar(' ');
    uint32_t length = 0;
    while (length < kMaxStringCount && ReadTargetByte(pointer + length) != 0 && !gMemoryAccessError) ++length;
    gMemoryAccessError = 0;
    PrintTargetString(pointer, 0);
    if (noted) gAggregateInfo.count = static_cast<uint16_t>(length < kMaxStringCount ? length + 1 : kMaxStringCount);
  }
}

void FormatArray(ValueRecord& r, uint32_t address) {
  uint32_t element = 0;
  PointedToType(r.type, &element, nullptr);
  uint32_t total = GetTypeSize(r.type);
  uint32_t size = GetTypeSize(element);
  if (gAggregateInfo.kind == kAggregateNone) {
    NoteAggregate(kAggregateArray, 0);
    gAggregateInfo.record = r;
    gAggregateInfo.record.classWord &= kStorageMask;
    gAggregateInfo.record.type = element;
    gAggregateInfo.elementSize = size;
    gAggregateInfo.totalSize = total;
  }
  // Only characters make a string: booleans, one-byte enumerations (-fshort-enums) and
  // structures are listed element by element.
  const uint32_t followed = FollowTypeReference(element);
  const bool character =
      followed != kTypeNone && followed < kFirstTableType && (followed & kBaseKindMask) != kBaseBool;
  if (size == 1 && character && !InPieces(r)) return PrintTargetString(address, total);
  ConsolePutChar('{');
  // An element without a size has no elements to show.
  uint32_t count = size ? total / size : 0;
  for (uint32_t i = 0; i < count && i < kMaxPrintedUnits; ++i) {
    if (AtLineEnd()) return;
    if (i) ConsolePutChar(',');
    ValueRecord e = r;
    e.classWord &= kStorageMask;
    e.type = element;
    e.bitField = 0;
    e.location = r.location + i * size;
    SettlePieces(e);
    FormatTypedValue(e, kFormatCompact);
  }
  CloseAggregate();
}

// One member in compact form: ",", the class prefix, the name, "=" and the value. False when the
// line is full.
bool PrintMemberValue(const MemberEntry& m, ValueRecord& v, bool comma, const uint8_t* prefix) {
  if (AtLineEnd()) return false;
  if (comma) ConsolePutChar(',');
  if (prefix) {
    ConsolePrintf("%.*s::", prefix[0], prefix + 1);
  }
  ConsolePrintf("%.*s=", m.name[0], m.name + 1);
  FormatTypedValue(v, kFormatCompact);
  return true;
}

int WalkMembersAt(const ValueRecord& r, const uint8_t* prefix, int depth, const MemberVisitor& visit) {
  MemberWalk walk;
  if (depth > static_cast<int>(kTypeDepthLimit) || !walk.Begin(r.type)) return -1;
  MemberEntry m{};
  std::vector<uint32_t> bases;
  uint32_t walked = 0;
  while (walk.Next(m)) {
    ++walked;
    if (m.code != kLeafType) {
      if (m.code == kLeafBaseClass || depth == 0) bases.push_back(m.type);
      continue;
    }
    ValueRecord v;
    if (!MemberObject(r, m, v)) continue;
    if (IsAnonymousMember(m)) {
      if (int result = WalkMembersAt(v, prefix, depth + 1, visit)) return result;
    } else if (!visit(m, v, prefix)) {
      return 1;
    }
  }
  if (walked < walk.Count()) return -1;
  for (uint32_t base : bases) {
    ValueRecord object = r;
    object.type = base;
    MemberWalk baseWalk;
    if (!baseWalk.Begin(base)) return -1;
    if (int result = WalkMembersAt(object, baseWalk.TagName(), depth + 1, visit)) return result;
  }
  return 0;
}

void FormatStructure(ValueRecord& r) {
  MemberWalk walk;
  uint32_t count = walk.Begin(r.type) ? walk.Count() : 0;
  bool noted = gAggregateInfo.kind == kAggregateNone;
  if (noted) {
    NoteAggregate(kAggregateStructure, static_cast<uint16_t>(count));
    gAggregateInfo.memberCount = static_cast<uint16_t>(count);
    gAggregateInfo.record = r;
  }
  if (count == 0) {
    ConsolePutString("{}");
    return;
  }
  ConsolePutChar('{');
  // Every member counts, also those the full line has no room for.
  uint16_t members = 0;
  WalkMembers(r, [&members](const MemberEntry& m, ValueRecord& v, const uint8_t* prefix) {
    PrintMemberValue(m, v, members > 0, prefix);
    ++members;
    return true;
  });
  if (noted) gAggregateInfo.count = members;
  CloseAggregate();
}

// The bytes a scalar spans: its type's, or those that hold a bit field's bits.
uint32_t ScalarSpan(const ValueRecord& r) {
  if (r.bitField) return ((r.bitField >> 8 & 0xFF) + (r.bitField & 0xFF) + 7) / 8;
  return GetTypeSize(r.type);
}

// A part of an object in pieces that no piece places: not available.
void NoPlace(uint16_t mode) {
  if (mode == kFormatFetch) return FailEvaluation();
  ConsolePutString("????");
}

// Scalars by arithmetic kind.
void FormatScalar(ValueRecord& r, int32_t typeClass, uint16_t mode) {
  uint16_t kind = GetArithmeticKind(static_cast<uint32_t>(typeClass) & 0xFF);
  if (kind == kArithFloat || kind == kArithDouble) {
    if (mode != kFormatFetch) PrintFloatObject(r, kind);
    return;
  }
  if (kind == kArithLong64 || kind == kArithULong64) {
    const bool isSigned = kind == kArithLong64;
    if (mode != kFormatFetch) return PrintWideInteger(ReadWideValue(r, isSigned), isSigned, mode);
    // A field of an 8-byte unit fits 32 bits: it takes part in expressions and assignments.
    if (r.bitField) Fetched(static_cast<uint32_t>(ReadWideValue(r, isSigned)), kFetchedInteger);
    return;
  }
  int size = KindSize(kind);
  bool isBitField = r.bitField != 0;
  uint32_t value = 0;
  if (isBitField) value = ReadBitField(r);
  else if (!HoldsInteger(r)) value = ReadUnit(r, size);
  else value = r.value;
  gIntMask = kSizeClassMasks[kSizeClassInt];
  uint32_t width = r.bitField & 0xFF;
  // A field of a signed type has its sign in its own top bit.
  const bool isSigned = IsSignedKind(kind);
  if (isBitField && isSigned && width > 0 && width < 32) value = SignExtend(value, static_cast<int>(width));
  switch (kind) {
    case kArithVoid:
      if (mode != kFormatFetch) ConsolePutString("void ");
      return;
    case kArithChar:
    case kArithUChar: {
      uint32_t byte = value & 0xFF;
      uint32_t shown = isSigned ? SignExtend(byte, 8) : byte;
      if (mode != kFormatFull) return PrintIntegerValue(shown, isSigned ? kSizeClassChar : kSizeClassUnsigned, mode);
      ConsolePutChar('\'');
      int printed = PrintEscapedChar(static_cast<uint8_t>(byte));
      ConsolePutChar('\'');
      for (int i = printed; i < 5; ++i) ConsolePutChar(' ');
      ConsolePrintf(isSigned ? "%3d (0x%x)" : "%3u (0x%x)", shown, byte);
      return;
    }
    case kArithBool:
      if (mode == kFormatFetch) return Fetched((value & 0xFF) != 0, kFetchedInteger);
      ConsolePutString((value & 0xFF) ? "true" : "false");
      return;
    case kArithShort:
      return PrintIntegerValue(SignExtend(value, 16), kSizeClassShort, mode);
    case kArithInt:
      if (isBitField && width > 0 && width < 32) gIntMask = (1u << width) - 1;
      PrintIntegerValue(value, kSizeClassInt, mode);
      gIntMask = kSizeClassMasks[kSizeClassInt];
      return;
    case kArithUShort:
    case kArithUInt:
      return PrintIntegerValue(value, kSizeClassUnsigned, mode);
    default:
      if (mode != kFormatFetch) AbortInternalError();
  }
}

// The enumerators of an enumeration type string in order, each a counted name and its value.
class EnumeratorWalk {
 public:
  explicit EnumeratorWalk(uint32_t type) {
    uint32_t length = 0;
    const uint32_t t = FollowTypeReference(type);
    const uint8_t* s = t >= kFirstTableType ? GetTypeString(t, &length) : nullptr;
    if (!s || length == 0 || s[0] != kTypeEnum) return;
    p_ = s + 1;
    end_ = s + length;
    if (p_ < end_ && *p_ == kLeafType) p_ += 5;
    if (end_ - p_ >= 2 && *p_ == kLeafName) p_ += 2 + p_[1];
  }
  // False at the end or where the string is malformed.
  bool Next(const uint8_t** name, uint32_t* value) {
    if (!p_ || end_ - p_ < 2 || *p_ != kLeafName || end_ - p_ < 2 + p_[1]) return false;
    *name = p_ + 1;
    p_ += 2 + p_[1];
    if (p_ >= end_) return false;
    const int bytes = *p_ == kLeafByte ? 1 : *p_ == kLeafWord16 ? 2 : *p_ == kLeafNumber32 ? 4 : 0;
    if (end_ - p_ < bytes + 1) return false;
    *value = *p_;
    if (bytes) {
      *value = 0;
      for (int i = 0; i < bytes; ++i) *value |= static_cast<uint32_t>(p_[1 + i]) << (8 * i);
    }
    p_ += bytes + 1;
    return true;
  }

 private:
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
};

bool HasNegativeEnumerator(uint32_t type) {
  EnumeratorWalk walk(type);
  const uint8_t* name = nullptr;
  uint32_t value = 0;
  while (walk.Next(&name, &value)) {
    if (static_cast<int32_t>(value) < 0) return true;
  }
  return false;
}

// The arithmetic kind an enumeration's values are read and stored by: that of its underlying
// type, int when it has none. A bit field has no room for a sign of its own: it carries one
// exactly when an enumerator is negative.
uint16_t EnumValueKind(const ValueRecord& r, uint32_t underlying) {
  if (r.bitField) return HasNegativeEnumerator(r.type) ? kArithInt : kArithUInt;
  const uint32_t t = FollowTypeReference(underlying);
  if (t == kTypeNone || t >= kFirstTableType || (t & kBasePointerBits)) return kArithInt;
  switch (t & kBaseKindMask) {
    case kBaseChar: return kArithChar;
    case kBaseUChar: return kArithUChar;
    case kBaseBool: return kArithBool;
    case kBaseShort: return kArithShort;
    case kBaseUShort: return kArithUShort;
    case kBaseUInt: return kArithUInt;
    default: return kArithInt;
  }
}

// The integer of an enumeration value.
uint32_t ReadEnumValue(ValueRecord& r, uint32_t underlying) {
  if (HoldsInteger(r) && !r.bitField) return r.value;
  const uint16_t kind = EnumValueKind(r, underlying);
  if (r.bitField) {
    const uint32_t width = r.bitField & 0xFF;
    const uint32_t bits = ReadBitField(r);
    return IsSignedKind(kind) && width > 0 && width < 32 ? SignExtend(bits, static_cast<int>(width)) : bits;
  }
  const int size = KindSize(kind);
  const uint32_t value = ReadUnit(r, size);
  return IsSignedKind(kind) && size < 4 ? SignExtend(value, 8 * size) : value;
}

}  // namespace

void FormatTypedValue(ValueRecord& r, uint16_t mode) {
  SuspendedAccessError suspended;
  int32_t typeClass = GetTypeClass(r);
  if (gTypeIsReference && !InPieces(r)) {
    // A reference: the object lies at the address the reference holds.
    uint32_t registerValue = 0;
    int16_t inRegister = 0;
    uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
    uint32_t length = 0;
    const uint8_t* s = GetTypeString(FollowTypeReference(r.type), &length);
    r.location = inRegister ? registerValue : ReadTargetDword(address);
    r.classWord = static_cast<uint16_t>((r.classWord & kValueClassMask) | kStorageGlobal);
    if (s && length >= 7) r.type = static_cast<uint32_t>(s[3]) | s[4] << 8 | s[5] << 16 | static_cast<uint32_t>(s[6]) << 24;
    typeClass = GetTypeClass(r);
  }
  uint32_t underlying = gEnumUnderlyingType;
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(r, &registerValue, &inRegister);
  const bool aggregate = typeClass == 0xC0;
  if (InPieces(r)) {
    // A scalar is put together from its pieces when each of its bytes has a place.
    if (!aggregate && !PiecesPlaceAll(r, ScalarSpan(r))) return NoPlace(mode);
    // Its parts' places are not the whole's.
    if (gValueSource.state == kValueSourcePending) gValueSource.state = kValueSourceNoPlace;
  } else if (mode != kFormatFetch && IsObject(r)) {
    RecordValueSource(r, address, inRegister);
  }

  if (typeClass == -1) {  // a function
    if (mode != kFormatFetch) {
      ConsolePrintf("fnction @%lx", address);
      NoteAggregate(kAggregateScalar, 1);
    }
    return;
  }
  if (typeClass == -2) {
    uint32_t value = ReadEnumValue(r, underlying);
    if (mode == kFormatFetch) return Fetched(value, kFetchedInteger);
    return PrintEnumValue(r.type, value, mode);
  }
  if (typeClass & 0x60) {
    // An aggregate in pieces has no address: its parts follow.
    const bool placed = !InPieces(r);
    if (placed && (!aggregate || mode != kFormatCompact)) PrintPointerForm(r, typeClass, mode, address, registerValue, inRegister);
    if (!aggregate || mode == kFormatFetch) return;
    if (placed || mode != kFormatFull) ConsolePutChar(' ');
    if (IsArrayType(r.type)) return FormatArray(r, address);
    return FormatStructure(r);
  }
  FormatScalar(r, typeClass, mode);
}

bool MemberObject(const ValueRecord& object, const MemberEntry& m, ValueRecord& v) {
  v = object;
  v.classWord &= kStorageMask;
  v.type = m.type;
  v.bitField = 0;
  if (m.placement == MemberEntry::kStatic) {
    uint32_t address = 0;
    MemberWalk walk;
    if (walk.Begin(object.type) && walk.TagName()) address = LookupStaticMember(walk.TagName(), m.staticName);
    if (!address) return false;
    v.classWord = kStorageStatic;
    v.location = address;
    return true;
  }
  v.location += m.offset;
  if (m.placement == MemberEntry::kBitField) v.bitField = m.bitField;
  if (m.placement == MemberEntry::kNoPlace) PlaceNowhere(v);
  SettlePieces(v);
  return true;
}

int WalkMembers(const ValueRecord& r, const MemberVisitor& visit) { return WalkMembersAt(r, nullptr, 0, visit); }

void PrintValue(ValueRecord& r) {
  FormatTypedValue(r, gValuePrintMode == kPrintInline ? kFormatCompact : kFormatFull);
}

void PrintIntegerValue(uint32_t value, int sizeClass, uint16_t mode) {
  if (mode == kFormatFetch) return Fetched(value, kFetchedInteger);
  uint32_t mask = sizeClass == kSizeClassInt ? gIntMask : kSizeClassMasks[sizeClass & 3];
  bool isSigned = sizeClass != kSizeClassUnsigned;
  if (mode == kFormatFull) {
    ConsolePrintf(isSigned ? "%ld (0x%lx)" : "%lu (0x%lx)", value, value & mask);
  } else if (gRadix == 10) {
    ConsolePrintf(isSigned ? "%ld" : "%lu", value);
  } else {
    ConsolePrintf("%lx", value & mask);
  }
}

void PrintEnumValue(uint32_t type, uint32_t value, uint16_t mode) {
  EnumeratorWalk walk(type);
  const uint8_t* name = nullptr;
  uint32_t enumerator = 0;
  while (walk.Next(&name, &enumerator)) {
    if (enumerator != value) continue;
    ConsolePrintf("%.*s", name[0], name + 1);
    if (mode == kFormatFull) ConsolePrintf("  (%ld)", value);
    return;
  }
  ConsolePrintf(" (%ld)", value);
}

bool FindEnumerator(uint32_t type, std::string_view name, uint32_t* value) {
  EnumeratorWalk walk(type);
  const uint8_t* counted = nullptr;
  while (walk.Next(&counted, value)) {
    if (std::string_view(reinterpret_cast<const char*>(counted + 1), counted[0]) == name) return true;
  }
  return false;
}

bool IsEnumeratorName(std::string_view name) {
  uint32_t value = 0;
  for (uint32_t t = kFirstTableType; t < kFirstTableType + gTypeCount; ++t)
    if (FindEnumerator(t, name, &value)) return true;
  return false;
}

int PrintEscapedChar(uint8_t c) {
  static constexpr char kLetters[] = "abtnvfr";
  if (c == '\\') {
    ConsolePutString("\\\\");
    return 2;
  }
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xDF)) {
    ConsolePutChar(c);
    return 1;
  }
  if (c >= 7 && c <= 13) {
    ConsolePutChar('\\');
    ConsolePutChar(static_cast<uint8_t>(kLetters[c - 7]));
    return 2;
  }
  if (c == 0) {
    ConsolePutString("\\0");
    return 2;
  }
  ConsolePrintf("\\x%02x", c);
  return 4;
}

void PrintTargetString(uint32_t address, uint32_t count) {
  SuspendedAccessError suspended;
  if (gValueSource.state == kValueSourcePending) {
    gValueSource.state = kValueSourceRecorded;
    gValueSource.address = address;
    gValueSource.registerFlag = 0;
    gValueSource.registerNumber = 0;
  }
  ConsolePutChar('"');
  uint32_t limit = count && count < kMaxPrintedUnits ? count : kMaxPrintedUnits;
  for (uint32_t i = 0; i < limit;) {
    if (AtLineEnd()) return;
    uint8_t c = ReadTargetByte(address + i);
    if (count == 0 && (c == 0 || gMemoryAccessError)) break;  // the NUL, or memory that is not there
    uint8_t trail = IsSjisLeadByte(c) && i + 1 < limit ? ReadTargetByte(address + i + 1) : 0;
    // A NUL is never a trail byte: the lead byte stands alone and the string ends at the NUL.
    if (trail != 0) {
      if (IsSjisTrailByte(trail)) {
        ConsolePutChar(c);
        ConsolePutChar(trail);
      } else {
        PrintEscapedChar(c);
        PrintEscapedChar(trail);
      }
      i += 2;
      continue;
    }
    PrintEscapedChar(c);
    ++i;
  }
  ConsolePutChar('"');
}

uint16_t StoredArithmeticKind(const ValueRecord& r) {
  if (GetTypeClass(r) == -2) return EnumValueKind(r, gEnumUnderlyingType);
  return GetValueArithmeticKind(r);
}

int AssignValue(ValueRecord& target, const ValueRecord& source) {
  if (InPieces(target)) return 1;
  uint32_t value = source.value;
  uint16_t kind = StoredArithmeticKind(target);
  uint32_t registerValue = 0;
  int16_t inRegister = 0;
  uint32_t address = ResolveValueLocation(target, &registerValue, &inRegister);
  if (target.bitField) {
    // A field of an 8-byte unit is stored as any other that lies in one word.
    const bool wide = kind == kArithLong64 || kind == kArithULong64;
    if (kind != kArithChar && kind != kArithUChar && kind != kArithBool && kind != kArithShort &&
        kind != kArithUShort && kind != kArithInt && kind != kArithUInt && !wide)
      return 1;
    uint32_t position = target.bitField >> 8 & 0xFF;
    uint32_t width = target.bitField & 0xFF;
    uint32_t aligned = address & ~3u;
    uint32_t shift = inRegister ? position : 8 * (address - aligned) + position;
    // The read and the write use one aligned word: a field reaching into the next is refused.
    if (width == 0 || width > 32 || shift + width > 32) return 1;
    uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    value &= mask;
    bool isSigned = IsSignedKind(kind) || kind == kArithLong64;
    target.value = isSigned ? SignExtend(value, static_cast<int>(width)) : value;
    uint32_t word = inRegister ? registerValue : ReadTargetDword(aligned);
    word = (word & ~(mask << shift)) | (value << shift);
    if (inRegister) StoreSelectedFrameRegister(target.location, word, 4);
    else WriteTargetDword(aligned, word);
    return 0;
  }
  int size = 0;
  switch (kind) {
    case kArithChar: size = 1; value = SignExtend(value, 8); break;
    case kArithUChar:
    case kArithBool: size = 1; value &= 0xFF; break;
    case kArithShort: size = 2; value = SignExtend(value, 16); break;
    case kArithUShort: size = 2; value &= 0xFFFF; break;
    case kArithInt:
    case kArithUInt:
    case kArithPointer: size = 4; break;
    default: return 1;  // 8-byte integers, floating types, aggregates: not here
  }
  target.value = value;
  if (inRegister) {
    StoreSelectedFrameRegister(target.location, value, size);
  } else if (size == 1) {
    WriteTargetByte(address, static_cast<uint8_t>(value));
  } else if (size == 2) {
    WriteTargetWord(address, static_cast<uint16_t>(value));
  } else {
    WriteTargetDword(address, value);
  }
  return 0;
}

void FormatDecimal(char* out, uint16_t value) {
  char digits[8];
  char* end = digits + sizeof digits - 1;
  *end = 0;
  const char* first = FormatUnsigned(value, 10, end);
  std::memcpy(out, first, static_cast<size_t>(end - first) + 1);
}
