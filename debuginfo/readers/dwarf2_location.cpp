/*
 * Turns DWARF location expressions and lists into places that a scope record can hold, and keeps
 * in file-wide tables what does not fit in one record. An expression or list is first evaluated,
 * then rebased on the function's frame base, and its pieces and entries are then kept. Pieces must
 * be kept before the list that holds them, because keeping a list copies its entries together with
 * their piece ids. Lookups go by scope record and program counter for lists and by id for pieces,
 * until all the tables are cleared together.
 */
#include "debuginfo/readers/dwarf2_location.h"

#include <algorithm>

#include "debuginfo/readers/dwarf2_forms.h"

namespace {

enum : uint8_t {
  kOpAddr = 0x03, kOpConstu = 0x10, kOpConsts = 0x11, kOpPlusUconst = 0x23,
  kOpReg0 = 0x50, kOpReg31 = 0x6F, kOpBreg0 = 0x70, kOpBreg31 = 0x8F,
  kOpRegx = 0x90, kOpFbreg = 0x91, kOpPiece = 0x93, kOpFirstSkipped = 0x96,
  kOpImplicitValue = 0x9E, kOpStackValue = 0x9F,
};

// The two that make the expression the variable's value rather than its place are not passed.
bool IsSkippedOperation(uint8_t op) {
  if (op == kOpImplicitValue || op == kOpStackValue) return false;
  // 6, DW_OP_deref, is left out, so an expression that loads from memory is refused rather than
  // taken for a plain place.
  return op <= 2 || op == 4 || op == 5 || op == 7 || op >= kOpFirstSkipped;
}

}  // namespace

bool ReadLocationExpression(const uint8_t* expression, uint32_t length, DwarfLocation& out) {
  DwarfCursor c(expression, expression + length);
  // Starting from the caller's place gives an expression that sets no kind a usable result:
  // DW_OP_plus_uconst 8 on a fresh location yields kind 4 and value 8, which serves as a member's
  // offset.
  DwarfPlace place = out;
  bool placed = false;  // of the piece being read
  std::vector<LocationPiece> pieces;
  while (!c.AtEnd()) {
    uint8_t op = c.U8();
    if (op == kOpAddr) {
      place.kind = 3;
      place.value = c.U32();
      placed = true;
    } else if (op == kOpConstu || op == kOpPlusUconst) {
      place.value = ReadUleb128(c);
    } else if (op == kOpConsts) {
      place.value = static_cast<uint32_t>(ReadSleb128(c));
    } else if (op >= kOpReg0 && op <= kOpReg31) {
      place.kind = 5;
      place.value = op - kOpReg0;
      placed = true;
    } else if (op == kOpRegx) {
      place.kind = 5;
      place.value = ReadUleb128(c);
      placed = true;
    } else if (op >= kOpBreg0 && op <= kOpBreg31) {
      // One is added so that 0 can mean no register: DW_OP_breg5 is stored as 6. The kind is left
      // alone, 4 in a fresh place.
      place.baseRegister = op - kOpBreg0 + 1u;
      place.value = static_cast<uint32_t>(ReadSleb128(c));
      placed = true;
    } else if (op == kOpFbreg) {
      place.kind = 4;
      place.baseRegister = 0;
      place.value = static_cast<uint32_t>(ReadSleb128(c));
      place.frameRelative = true;
      placed = true;
    } else if (op == kOpPiece) {
      // An empty description before a piece: that part of the object has no place.
      pieces.push_back({ReadUleb128(c), placed, place});
      // Each piece is described on its own. For reg3, piece 4, piece 4, the first four bytes are
      // in register 3 and the next four have no place.
      place = DwarfPlace{};
      placed = false;
    } else if (!IsSkippedOperation(op)) {
      return false;
    }
  }
  // The output is written only after this check, so a failed read leaves it as it was.
  if (c.failed) return false;
  if (pieces.empty()) {
    static_cast<DwarfPlace&>(out) = place;
  } else {
    static_cast<DwarfPlace&>(out) = DwarfPlace{kLocationInPieces};
    out.pieces = std::move(pieces);
  }
  return true;
}

FrameBase FrameBaseFromLocation(const DwarfLocation& location) {
  FrameBase base;
  // Only a register plus an offset qualifies. A plain register has kind 5 and gives an unknown
  // base, and a DW_OP_fbreg result is itself relative to the base sought here.
  if (location.kind == 4 && location.baseRegister != 0 && !location.frameRelative) {
    base.known = true;
    base.baseRegister = location.baseRegister;
    base.offset = static_cast<int32_t>(location.value);
  }
  return base;
}

namespace {

void RebasePlace(DwarfPlace& place, const FrameBase& base) {
  if (!place.frameRelative || !base.known) return;
  place.baseRegister = base.baseRegister;
  // An offset of -20 on a base of register 5 plus 8 becomes -12 from register 5; unsigned
  // wraparound does the subtraction. Clearing the flag below keeps a second call from adding the
  // base again.
  place.value += static_cast<uint32_t>(base.offset);
  place.frameRelative = false;
}

}  // namespace

DwarfLocation ApplyFrameBase(const DwarfLocation& location, const FrameBase& base) {
  DwarfLocation rebased = location;
  RebasePlace(rebased, base);
  // Each piece carries its own frameRelative flag; the outer place of a location in pieces has it
  // unset, so the call above does nothing to it.
  for (LocationPiece& piece : rebased.pieces) RebasePlace(piece.place, base);
  return rebased;
}

bool ReadLocationList(const uint8_t* section, uint32_t size, uint32_t offset, uint32_t unitBase,
                      std::vector<LocationListEntry>& out) {
  out.clear();
  if (!section || offset >= size) return false;
  DwarfCursor c(section + offset, section + size);
  for (;;) {
    uint32_t begin = c.U32();
    uint32_t end = c.U32();
    if (c.failed) return false;
    // The end mark is tested on the raw pair, before the base is added. When the list is cut short
    // instead, the entries read so far stay in the output.
    if (begin == 0 && end == 0) return true;
    if (begin == 0xFFFFFFFF) {  // a new base address for the entries that follow
      unitBase = end;
      continue;
    }
    uint16_t length = c.U16();
    const uint8_t* expression = c.Take(length);
    if (!expression) return false;
    LocationListEntry entry;
    // With a base of 0x1000, the pair 0x10, 0x20 covers 0x1010 up to but not including 0x1020.
    entry.begin = unitBase + begin;
    entry.end = unitBase + end;
    // Where the expression cannot be read the variable has no place; the length says where the
    // next entry starts.
    if (ReadLocationExpression(expression, length, entry.location)) out.push_back(entry);
  }
}

namespace {

// A range of gKeptPieces, held as indexes because the vector may move its contents as it grows.
struct PieceSet {
  uint32_t first;
  uint32_t count;
};
// Ids are 1-based indexes of gPieceSets.
std::vector<PieceSet> gPieceSets;
std::vector<LocationPiece> gKeptPieces;
std::vector<uint8_t> gKeptValueBytes;

struct KeptList {
  uint32_t scopeRecord;
  uint32_t first;
  uint32_t count;
};
// Lists are kept in the order their records were added, so the records are sorted; the store's
// reset clears them with the scope table.
std::vector<KeptList> gKeptLists;
std::vector<LocationListEntry> gKeptEntries;

}  // namespace

// The tables refer to each other by index, so they must be emptied together: a list kept past the
// piece sets would hold ids of other sets.
void ClearVariableLocationLists() {
  gKeptLists.clear();
  gKeptEntries.clear();
  gPieceSets.clear();
  gKeptPieces.clear();
  gKeptValueBytes.clear();
}

void KeepLocationPieces(DwarfLocation& location) {
  // The start index is taken before the pieces are appended. The id is the size after the push, so
  // the first set gets 1 and 0 stays free for none.
  gPieceSets.push_back({static_cast<uint32_t>(gKeptPieces.size()), static_cast<uint32_t>(location.pieces.size())});
  gKeptPieces.insert(gKeptPieces.end(), location.pieces.begin(), location.pieces.end());
  location.pieces.clear();
  location.value = 0;
  location.baseRegister = static_cast<uint32_t>(gPieceSets.size());
}

uint32_t KeepConstantValue(const uint8_t* bytes, uint32_t size) {
  LocationPiece piece;
  piece.size = size;
  piece.placed = true;
  piece.place.kind = kPlaceValueBytes;
  // The offset is taken before the bytes are appended: an 8-byte constant kept after a 4-byte one
  // gets value 4 and size 8.
  piece.place.value = static_cast<uint32_t>(gKeptValueBytes.size());
  gKeptValueBytes.insert(gKeptValueBytes.end(), bytes, bytes + size);
  gPieceSets.push_back({static_cast<uint32_t>(gKeptPieces.size()), 1});
  gKeptPieces.push_back(piece);
  return static_cast<uint32_t>(gPieceSets.size());
}

// An offset past the kept bytes reads as 0.
uint8_t KeptValueByte(uint32_t at) { return at < gKeptValueBytes.size() ? gKeptValueBytes[at] : 0; }

const LocationPiece* FindLocationPieces(uint32_t id, uint32_t* count) {
  *count = 0;
  if (id == 0 || id > gPieceSets.size()) return nullptr;
  const PieceSet& set = gPieceSets[id - 1];
  *count = set.count;
  // The pointer holds only until more pieces are kept or the tables are cleared, since either can
  // invalidate it.
  return gKeptPieces.data() + set.first;
}

void KeepVariableLocationList(uint32_t scopeRecord, const std::vector<LocationListEntry>& entries) {
  // Nothing is sorted here. Callers must come with rising record numbers, or the binary search in
  // FindVariableLocationAt can miss a list.
  gKeptLists.push_back({scopeRecord, static_cast<uint32_t>(gKeptEntries.size()),
                        static_cast<uint32_t>(entries.size())});
  gKeptEntries.insert(gKeptEntries.end(), entries.begin(), entries.end());
}

VariableLocationAt FindVariableLocationAt(uint32_t scopeRecord, uint32_t pc, DwarfLocation& out) {
  auto it = std::lower_bound(gKeptLists.begin(), gKeptLists.end(), scopeRecord,
                             [](const KeptList& k, uint32_t r) { return k.scopeRecord < r; });
  if (it == gKeptLists.end() || it->scopeRecord != scopeRecord) return VariableLocationAt::kNoList;
  for (uint32_t i = 0; i < it->count; ++i) {
    const LocationListEntry& e = gKeptEntries[it->first + i];
    // The end address is not covered, and where entries overlap the first one in the list wins.
    if (pc >= e.begin && pc < e.end) {
      out = e.location;
      return VariableLocationAt::kFound;
    }
  }
  return VariableLocationAt::kNotAvailable;
}
