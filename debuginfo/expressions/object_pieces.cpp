#include "debuginfo/expressions/object_pieces.h"

#include "debuginfo/readers/dwarf2_location.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/store/type_strings.h"
#include "target/memory/memory_access.h"

namespace {

constexpr uint32_t kRegisterSize = 4;

// The piece after `a` holds the bytes that follow a's.
bool Continues(const LocationPiece& a, const LocationPiece& b) {
  if (!b.placed || a.place.kind != b.place.kind) return false;
  if (a.place.kind == kScopeRegister) return a.size == kRegisterSize && b.place.value == a.place.value + 1;
  return a.place.baseRegister == b.place.baseRegister && b.place.value == a.place.value + a.size;
}

bool IsAggregate(uint32_t type) {
  MemberWalk walk;
  return IsArrayType(type) || walk.Begin(type);
}

// Byte delta of a placed piece: a constant's bytes, a register's bytes from its low end on (the
// next register after four), or memory.
uint8_t ReadPieceByte(const DwarfPlace& place, uint32_t delta) {
  if (place.kind == kPlaceValueBytes) return KeptValueByte(place.value + delta);
  if (place.kind == kScopeRegister)
    return static_cast<uint8_t>(SelectedFrameRegister(place.value + delta / kRegisterSize) >> (8 * (delta % kRegisterSize)));
  ValueRecord at{};
  at.classWord = place.kind;
  at.location = place.value + delta;
  at.baseRegister = place.baseRegister;
  return ReadTargetByte(ResolveValueLocation(at, nullptr, nullptr));
}

}  // namespace

void SettlePieces(ValueRecord& r) {
  if (!InPieces(r)) return;
  uint32_t count = 0;
  const LocationPiece* pieces = FindLocationPieces(r.baseRegister, &count);
  const uint64_t start = r.location, end = start + GetTypeSize(r.type);
  if (end == start) return;
  uint64_t at = 0;  // offset of piece i in the variable
  uint32_t i = 0;
  while (i < count && at + pieces[i].size <= start) at += pieces[i++].size;
  // A constant's bytes are no place to move to.
  if (i == count || !pieces[i].placed || pieces[i].place.kind == kPlaceValueBytes) return;
  for (uint64_t reach = at + pieces[i].size, j = i; reach < end; reach += pieces[j].size) {
    if (++j == count || !Continues(pieces[j - 1], pieces[j])) return;
  }
  const DwarfPlace& place = pieces[i].place;
  const uint32_t delta = static_cast<uint32_t>(start - at);
  if (place.kind == kScopeRegister) {
    // An aggregate's members settle one by one. A register holds a scalar from its low byte on;
    // a smaller one further up is the bit field of the register's bytes at its offset.
    if (IsAggregate(r.type)) return;
    if (delta != 0) {
      const uint64_t size = end - start;
      if (delta + size > pieces[i].size || delta + size > kRegisterSize) return;
      const uint32_t width = r.bitField ? r.bitField & 0xFF : static_cast<uint32_t>(size * 8);
      const uint32_t position = (r.bitField >> 8 & 0xFF) + delta * 8;
      r.bitField = position << 8 | width;
    }
    r.location = place.value;
    r.baseRegister = 0;
  } else {
    r.location = place.value + delta;
    r.baseRegister = place.baseRegister;
  }
  r.classWord = static_cast<uint16_t>((r.classWord & kValueClassMask) | place.kind);
}

void PlaceNowhere(ValueRecord& r) {
  r.classWord = static_cast<uint16_t>((r.classWord & kValueClassMask) | kStoragePieces);
  r.location = 0;
  r.baseRegister = 0;  // no set of pieces
  r.bitField = 0;
}

namespace {

// Calls each (place, delta, n) for byte n (at most 8) of an object in pieces from its offset on:
// the byte at delta in the piece's place. False at the first byte that has no place.
template <typename Each>
bool ForEachPieceByte(const ValueRecord& r, uint32_t size, Each each) {
  uint32_t count = 0;
  const LocationPiece* pieces = FindLocationPieces(r.baseRegister, &count);
  uint64_t at = 0;  // offset of piece i in the variable
  uint32_t i = 0;
  for (uint32_t n = 0; n < size && n < 8; ++n) {
    const uint64_t offset = uint64_t{r.location} + n;
    while (i < count && at + pieces[i].size <= offset) at += pieces[i++].size;
    if (i == count || !pieces[i].placed) return false;
    each(pieces[i].place, static_cast<uint32_t>(offset - at), n);
  }
  return true;
}

}  // namespace

bool PiecesPlaceAll(const ValueRecord& r, uint32_t size) {
  return ForEachPieceByte(r, size, [](const DwarfPlace&, uint32_t, uint32_t) {});
}

bool ReadPieceBits(const ValueRecord& r, uint32_t size, uint64_t* bits) {
  *bits = 0;
  return ForEachPieceByte(r, size, [bits](const DwarfPlace& place, uint32_t delta, uint32_t n) {
    *bits |= uint64_t{ReadPieceByte(place, delta)} << (8 * n);
  });
}
