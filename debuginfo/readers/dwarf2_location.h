// DWARF 2 location expressions and location lists: what a variable's location becomes in a
// scope record, the frame base of a function, and the lists kept for variables whose place
// changes with the program counter.
#pragma once
#include <cstdint>
#include <vector>

// A place in the scope record's terms: kind 3 static (value = address), 4 frame-relative
// (value = offset from the frame pointer, or from register baseRegister - 1 when nonzero),
// 5 register (value = register number).
struct DwarfPlace {
  uint16_t kind = 4;
  uint32_t value = 0;
  uint32_t baseRegister = 0;
  bool frameRelative = false;  // the expression was DW_OP_fbreg
};

// One DW_OP_piece of an object: its next size bytes are at place, or nowhere.
struct LocationPiece {
  uint32_t size = 0;
  bool placed = false;
  DwarfPlace place;
};

// A piece that is a value rather than a place (a constant's bytes): its value is the offset of
// the bytes kept by KeepConstantValue.
constexpr uint16_t kPlaceValueBytes = 9;

// A variable's location: a place, or (kind kLocationInPieces) its object's parts one after the
// other, in pieces until the reader keeps them (KeepLocationPieces) and then by the id of the
// kept set in baseRegister.
constexpr uint16_t kLocationInPieces = 7;
struct DwarfLocation : DwarfPlace {
  std::vector<LocationPiece> pieces;
};

// Evaluates a location expression into `out` (which keeps what the expression does not set).
// False on an operation outside the accepted set or an operand cut short.
bool ReadLocationExpression(const uint8_t* expression, uint32_t length, DwarfLocation& out);

// A function's frame base when it is a register plus an offset; DW_OP_fbreg locations are
// then turned into locations based on that register.
struct FrameBase {
  bool known = false;
  uint32_t baseRegister = 0;  // register number + 1
  int32_t offset = 0;
};
FrameBase FrameBaseFromLocation(const DwarfLocation& location);
// A DW_OP_fbreg location rebased on the frame base; others are returned unchanged.
DwarfLocation ApplyFrameBase(const DwarfLocation& location, const FrameBase& base);

// One entry of a location list, with absolute addresses.
struct LocationListEntry {
  uint32_t begin = 0;  // first address covered
  uint32_t end = 0;    // first address after
  DwarfLocation location;
};

// Reads the list at `offset` of the location-list section; entries are relative to `unitBase`.
// An entry whose expression cannot be read is left out. False when the list runs past the
// section.
bool ReadLocationList(const uint8_t* section, uint32_t size, uint32_t offset, uint32_t unitBase,
                      std::vector<LocationListEntry>& out);

// ---- Pieces kept for the variables made of them ----

// Keeps the pieces of location (which must be in pieces) and makes the location refer to them.
void KeepLocationPieces(DwarfLocation& location);
// The kept set of that id; nullptr (and count 0) when there is none.
const LocationPiece* FindLocationPieces(uint32_t id, uint32_t* count);
// Keeps a constant's bytes (in target order) as a set of one piece that holds them; its id.
uint32_t KeepConstantValue(const uint8_t* bytes, uint32_t size);
// Byte `at` of the kept constant bytes.
uint8_t KeptValueByte(uint32_t at);

// ---- Location lists kept with their variables ----
// The reader keeps the list of each variable whose location is a list, keyed to its scope
// record, so that a variable is read where it lives at the frame's program counter.

// Also forgets the kept pieces.
void ClearVariableLocationLists();
// Keeps `entries` for the scope record `scopeRecord` (0-based).
void KeepVariableLocationList(uint32_t scopeRecord, const std::vector<LocationListEntry>& entries);

enum class VariableLocationAt : uint8_t {
  kNoList,        // the record's own location holds at every address
  kFound,         // `out` is the location at the address
  kNotAvailable,  // the variable has a list but no entry covers the address
};
// The location of the variable of scope record `scopeRecord` at `pc`. For an outer frame, pass
// its return address minus 1, which lies inside the call.
VariableLocationAt FindVariableLocationAt(uint32_t scopeRecord, uint32_t pc, DwarfLocation& out);
