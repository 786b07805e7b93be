#include "debuginfo/readers/dwarf2_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "debuginfo/readers/dwarf2_forms.h"
#include "debuginfo/readers/dwarf2_line.h"
#include "debuginfo/readers/dwarf2_location.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/loader_window.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/readers/reader_building.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"

static_assert(kLocationInPieces == kScopePieces);

namespace {

constexpr int kOk = 0;
constexpr size_t kMaxOpenEntries = 128;
constexpr uint32_t kVoidType = kBaseMarker | kBaseVoid;
constexpr uint32_t kIncompleteStructType = kBaseMarker | kBaseUInt;

// The global symbol of the entry's name at its address gets the type, not another symbol there
// (a linker's section-start label, say); a name with no such symbol falls back to the address.
uint32_t SetGlobalType(uint32_t type, uint32_t address, const std::string& name) {
  uint32_t n = name.empty() ? 0 : FindSymbolByName(name.c_str(), 0);
  SymbolRecord* s = n ? GetSymbolRecord(n - 1) : nullptr;
  if (!s || s->address != address) return SetSymbolType(type, address, nullptr);
  s->type = type;
  return type;
}

// ---- One entry's attributes ----

// A location given as an expression, or as the offset of a location list.
struct LocationAttribute {
  bool has = false;
  bool readable = true;  // false: an expression this reader cannot evaluate (no place known)
  DwarfLocation expression;
  Optional32 list;
  void Read(const DwarfValue& v) {
    if (v.kind == DwarfValue::kBlock) {
      has = true;
      readable = ReadLocationExpression(v.block, v.length, expression);
    }
    if (v.kind == DwarfValue::kNumber) {
      has = true;
      list.Set(v.number);
    }
  }
};

struct EntryAttributes {
  Optional32 name;  // set when the entry has a name; the text is in nameText
  std::string nameText;
  std::string compDir;
  bool hasCompDir = false;
  Optional32 lowPc, highPc;
  LocationAttribute location;
  Optional32 memberOffset;
  bool memberUnplaced = false;
  LocationAttribute frameBase;
  Optional32 type, abstractOrigin, completes;  // unit-relative entry offsets
  Optional32 byteSize, upperBound, count, bitSize, bitOffset, constValue, encoding;
  Optional32 virtuality, stmtList, inlined;
  bool external = false;
  bool declaration = false;
  bool constant = false;  // DW_AT_const_value in any form (constValue: its low 32 bits)
  std::vector<uint8_t> constBytes;  // the constant's bytes in target order
};

// ---- Entries whose children are open ----

enum class Building : uint8_t { kNothing, kProcedure, kStructure, kEnumeration, kArray };

struct OpenEntry {
  uint32_t tag = kTagNone;
  bool skipped = false;      // the entry and everything under it add nothing
  bool closesBlock = false;  // a nested block record that an end record closes
  bool isFunction = false;   // a subprogram with an address range (frame base scope)
  bool abstractFunction = false;  // a subprogram without code: its variables go to its instances
  uint32_t blockLow = 0, blockHigh = 0;  // the range of its block as written (closesBlock, isFunction)
  uint32_t offset = 0;       // of the entry in the unit
  FrameBase frameBase;
  Building building = Building::kNothing;
  uint32_t typeIndex = 0;    // where the built string is stored
  std::string text;          // the type string being built
  size_t countAt = 0;        // member or parameter count in text
  uint32_t count = 0;
  uint32_t elementType = 0;  // arrays
  std::vector<uint32_t> bounds;
};

// What a declaration, or the abstract entry of an inline function, gives the entries that refer
// to it through DW_AT_specification or DW_AT_abstract_origin.
struct Declaration {
  std::string name;
  Optional32 type;
  bool external = false;
};

// Where a function with an abstract entry has code of its own: an inlined instance or an
// out-of-line copy.
struct ConcreteInstance {
  uint32_t origin;  // unit offset of the abstract entry
  uint32_t low, high;
};

struct UnitState {
  uint32_t sectionOffset = 0;  // of the unit header in .debug_info
  uint32_t length = 0;         // bytes after the unit header's length field, header included
  uint32_t base = 0;           // low_pc of the unit (location lists are relative to it)
  uint32_t unitRecord = 0;     // 0-based scope record of the unit
  bool unitHasOwnRange = false;
  bool entered = false;        // an entry has been acted on: the unit has added to the store
};

class Dwarf2InfoReader {
 public:
  int Run();

 private:
  int ReadUnit(uint32_t unitOffset, uint32_t& next);
  int ReadEntry(DwarfCursor& c, uint32_t entryOffset);
  bool ReadAttributes(DwarfCursor& c, const AbbrevDeclaration& decl, EntryAttributes& a);
  bool StoreAttribute(uint32_t attribute, const DwarfValue& v, EntryAttributes& a);
  bool Reference(const DwarfValue& v, Optional32& out);
  int ActOnEntry(uint32_t tag, bool hasChildren, uint32_t entryOffset, EntryAttributes& a);
  int CloseEntry();
  int AddInstanceStatics();
  const OpenEntry* EnclosingAbstractFunction() const;

  int CompileUnit(EntryAttributes& a);
  int Subprogram(uint32_t tag, OpenEntry& open, uint32_t entryOffset, EntryAttributes& a);
  int Variable(uint32_t tag, uint32_t entryOffset, EntryAttributes& a);
  int Member(EntryAttributes& a);
  int Constant(const OpenEntry* parent, const std::string& name, uint32_t type, const EntryAttributes& a);
  int BaseType(uint32_t entryOffset, const EntryAttributes& a);
  void BeginProcedureType(OpenEntry& open, uint32_t entryOffset, const EntryAttributes& a);

  uint32_t IndexOf(uint32_t entryOffset);
  uint32_t TypeOf(const Optional32& ref, uint32_t none);
  int StoreType(uint32_t index, const std::string& text);
  OpenEntry* Parent();
  const FrameBase* EnclosingFrameBase() const;
  bool InsideSkipped() const { return !open_.empty() && open_.back().skipped; }
  int AddBlock(OpenEntry& open, uint32_t low, uint32_t high);
  int CloseBlockChain(uint32_t atRecord);
  int AddEndRecord();
  int GrowUnitRange(uint32_t from, uint32_t to);
  void WidenLoadedCode(uint32_t from, uint32_t to);
  void InheritFromOrigin(EntryAttributes& a);
  void NoteDeclaration(uint32_t entryOffset, const EntryAttributes& a);
  bool ReadFrameBase(const EntryAttributes& a, uint32_t bodyEnd, FrameBase& out);
  // The location list at offset into list_; false when it cannot be read.
  bool ReadListAt(uint32_t offset) {
    return ReadLocationList(locationSection_.data(), static_cast<uint32_t>(locationSection_.size()),
                            offset, unit_.base, list_);
  }
  std::string StripUnderscore(const std::string& s) const;

  std::vector<uint8_t> abbrevSection_;
  std::vector<uint8_t> locationSection_;
  AbbrevTable abbrevs_;
  UnitState unit_;
  std::vector<OpenEntry> open_;
  std::unordered_map<uint32_t, Declaration> declarations_;
  std::vector<LocationListEntry> list_;
  // Statics of the unit's abstract functions by the entry's offset, and the places they are
  // instantiated; both are known only at the unit's end.
  std::unordered_map<uint32_t, std::vector<ScopeRecord>> abstractStatics_;
  std::vector<ConcreteInstance> instances_;
  uint32_t firstProgramType_ = kFirstTableType;
  bool xc_ = false, xg_ = false;
  uint32_t readUnits_ = 0, skippedUnits_ = 0;
};

// ---- Small helpers ----


// ---- Attributes ----

// A constant's value: a number (8 bytes, sign-extended from DW_FORM_sdata, so that an 8-byte
// variable gets them all), or the bytes of a block or of DW_FORM_data8.
void ReadConstantValue(const DwarfValue& v, EntryAttributes& a) {
  if (v.kind == DwarfValue::kNumber) {
    a.constValue.Set(v.number);
    const uint64_t wide = v.isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v.number)))
                                     : uint64_t{v.number};
    for (int i = 0; i < 8; ++i) a.constBytes.push_back(static_cast<uint8_t>(wide >> (8 * i)));
  } else if (v.kind == DwarfValue::kBlock || v.kind == DwarfValue::kData8) {
    uint32_t value = 0;
    for (uint32_t i = std::min<uint32_t>(v.length, 4); i-- > 0;) value = value << 8 | v.block[i];
    a.constValue.Set(value);
    a.constBytes.assign(v.block, v.block + v.length);
  }
}

// False for a unit-relative reference outside the unit. A DW_FORM_ref_addr into another unit
// has no loader-table slot here: the attribute is left unset.
bool Dwarf2InfoReader::Reference(const DwarfValue& v, Optional32& out) {
  if (v.kind == DwarfValue::kUnitReference) {
    if (v.number >= unit_.length + 4) return false;
    out.Set(v.number);
  } else if (v.kind == DwarfValue::kReference && v.number >= unit_.sectionOffset &&
             v.number - unit_.sectionOffset < unit_.length + 4) {
    out.Set(v.number - unit_.sectionOffset);
  }
  return true;
}

bool Dwarf2InfoReader::StoreAttribute(uint32_t attribute, const DwarfValue& v, EntryAttributes& a) {
  auto text = [&](std::string& out) {
    if (v.kind == DwarfValue::kString) out.assign(reinterpret_cast<const char*>(v.block));
    else if (v.kind == DwarfValue::kStringOffset) out.assign(ReadStringTableEntry(v.number));
    else return false;
    return true;
  };
  auto number = [&](Optional32& out) {
    if (v.kind == DwarfValue::kNumber) out.Set(v.number);
  };
  auto reference = [&](Optional32& out) { return Reference(v, out); };
  switch (attribute) {
    case kAtName:
      if (text(a.nameText)) a.name.Set(1);
      break;
    case kAtCompDir: a.hasCompDir = text(a.compDir); break;
    case kAtLowPc: number(a.lowPc); break;
    case kAtHighPc: number(a.highPc); break;
    case kAtLocation: a.location.Read(v); break;
    case kAtDataMemberLocation:
      if (v.kind == DwarfValue::kBlock) {
        // An offset the reader cannot compute leaves the member without a place.
        DwarfLocation l;
        if (ReadLocationExpression(v.block, v.length, l)) a.memberOffset.Set(l.value);
        else a.memberUnplaced = true;
      } else {
        number(a.memberOffset);
      }
      break;
    case kAtFrameBase: a.frameBase.Read(v); break;
    case kAtVtableElemLocation:
      if (v.kind == DwarfValue::kBlock) {
        DwarfLocation ignored;
        if (!ReadLocationExpression(v.block, v.length, ignored)) return false;
      }
      break;
    case kAtType: return reference(a.type);
    case kAtAbstractOrigin: return reference(a.abstractOrigin);
    case kAtSpecification: return reference(a.completes);
    case kAtByteSize: number(a.byteSize); break;
    case kAtUpperBound: number(a.upperBound); break;
    case kAtCount: number(a.count); break;
    case kAtBitSize: number(a.bitSize); break;
    case kAtBitOffset: number(a.bitOffset); break;
    case kAtConstValue:
      a.constant = true;
      ReadConstantValue(v, a);
      break;
    case kAtEncoding: number(a.encoding); break;
    case kAtExternal: a.external = v.kind == DwarfValue::kNumber && v.number != 0; break;
    case kAtDeclaration: a.declaration = v.kind == DwarfValue::kNumber && v.number != 0; break;
    case kAtVirtuality: number(a.virtuality); break;
    case kAtStmtList: number(a.stmtList); break;
    case kAtInline: number(a.inlined); break;
    default: break;  // read past by its form
  }
  return true;
}

bool Dwarf2InfoReader::ReadAttributes(DwarfCursor& c, const AbbrevDeclaration& decl,
                                      EntryAttributes& a) {
  const AbbrevSpec* spec = abbrevs_.Specs(decl);
  for (uint32_t i = 0; i < decl.specCount; ++i) {
    DwarfValue v;
    if (!ReadDwarfValue(c, spec[i].form, v) || c.failed) return false;
    if (!StoreAttribute(spec[i].attribute, v, a)) return false;
  }
  return true;
}

// ---- Type indexes ----

// The type index of the entry at a unit offset; a reference to an entry not read yet gives it
// the next free index at once, so forward references cost no second pass.
uint32_t Dwarf2InfoReader::IndexOf(uint32_t entryOffset) {
  uint32_t* slot = GetLoaderTableEntry(entryOffset);
  if (!slot) return kTypeNone;
  if (*slot == 0) *slot = kFirstTableType + gTypeCount++;
  return *slot;
}

uint32_t Dwarf2InfoReader::TypeOf(const Optional32& ref, uint32_t none) {
  return ref.has ? IndexOf(ref.value) : none;
}

int Dwarf2InfoReader::StoreType(uint32_t index, const std::string& text) {
  if (index < kFirstTableType) return kOk;  // an entry outside the loader table
  const uint8_t* start = reinterpret_cast<const uint8_t*>(text.data());
  return StoreTypeRecord(index - kFirstTableType, start + text.size(), start, 0) ? kReadStoreFull
                                                                                   : kOk;
}

OpenEntry* Dwarf2InfoReader::Parent() { return open_.empty() ? nullptr : &open_.back(); }

// The abstract function whose own variable the entry being read is, if any.
const OpenEntry* Dwarf2InfoReader::EnclosingAbstractFunction() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->abstractFunction) return &*it;
    if (it->tag == kTagSubprogram || it->tag == kTagInlinedSubroutine) return nullptr;
  }
  return nullptr;
}

const FrameBase* Dwarf2InfoReader::EnclosingFrameBase() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (it->isFunction) return &it->frameBase;
  return nullptr;
}

std::string Dwarf2InfoReader::StripUnderscore(const std::string& s) const {
  return !s.empty() && s[0] == '_' ? s.substr(1) : s;
}

// A definition takes the name, type and external flag of the declaration it completes, and an
// inlined or out-of-line instance those of its abstract entry; its own type stays when it has one.
void Dwarf2InfoReader::InheritFromOrigin(EntryAttributes& a) {
  const Optional32& origin = a.completes.has ? a.completes : a.abstractOrigin;
  if (!origin.has) return;
  auto it = declarations_.find(origin.value);
  if (it == declarations_.end()) return;
  if (!a.name.has && !it->second.name.empty()) {
    a.nameText = it->second.name;
    a.name.Set(1);
  }
  if (!a.type.has) a.type = it->second.type;
  a.external = a.external || it->second.external;
}

void Dwarf2InfoReader::NoteDeclaration(uint32_t entryOffset, const EntryAttributes& a) {
  if (a.name.has) declarations_[entryOffset] = {a.nameText, a.type, a.external};
}

// ---- Scope records ----

int Dwarf2InfoReader::CloseBlockChain(uint32_t atRecord) {
  if (gLastBlockRecord != 0) {
    if (ScopeRecord* block = GetScopeRecord(gLastBlockRecord - 1)) block->link = atRecord;
    gLastBlockRecord = 0;
  }
  return kOk;
}

int Dwarf2InfoReader::AddEndRecord() {
  uint32_t at = gScopeCount;
  ScopeRecord end{};
  end.kind = kScopeEnd;
  if (AddScopeRecord(end)) return kReadStoreFull;
  return CloseBlockChain(at);
}

// A block record for the entry's range [low, high), which the entry keeps as written. A nested
// block (a lexical block, an inlined copy) counts only inside the block that encloses it: its
// record keeps what of its range lies in that block's range as written.
int Dwarf2InfoReader::AddBlock(OpenEntry& open, uint32_t low, uint32_t high) {
  open.blockLow = low;
  open.blockHigh = high;
  for (auto outer = open_.rbegin(); open.tag != kTagSubprogram && outer != open_.rend(); ++outer) {
    if (!outer->closesBlock && !outer->isFunction) continue;
    low = std::max(low, outer->blockLow);
    high = std::max(low, std::min(high, outer->blockHigh));
    break;
  }
  ScopeRecord b{};
  b.kind = kScopeBlock;
  b.value = low;
  b.size = high - low;
  return AddScopeRecord(b) ? kReadStoreFull : kOk;
}

// The readers leave the loaded code range's end in its size word until the load ends.
void Dwarf2InfoReader::WidenLoadedCode(uint32_t from, uint32_t to) {
  if (from >= to) return;
  if (gLoadedCodeStart == 0 || from < gLoadedCodeStart) gLoadedCodeStart = from;
  if (to > gLoadedCodeSize) gLoadedCodeSize = to;
}

// A unit grows by its functions: a unit without a range of its own, and one whose range leaves
// out a function placed in another section (GCC's .text.startup for main at -O2).
int Dwarf2InfoReader::GrowUnitRange(uint32_t from, uint32_t to) {
  if (from >= to) return kOk;
  ScopeRecord* u = GetScopeRecord(unit_.unitRecord);
  if (u && !(unit_.unitHasOwnRange && AddressInRange(from, u->value, u->size) &&
             AddressInRange(to - 1, u->value, u->size))) {
    uint32_t start = u->value, size = u->size;
    if (AddAddressRange(&start, &size, from, to) == 3) return kReadStoreFull;
    u = GetScopeRecord(unit_.unitRecord);
    u->value = start;
    u->size = size;
  }
  WidenLoadedCode(from, to);
  return kOk;
}

// ---- Tags ----

// "u" 0x80, the result type (void when there is none), "d" and the parameter count, which the
// entry's children fill in.
void Dwarf2InfoReader::BeginProcedureType(OpenEntry& open, uint32_t entryOffset, const EntryAttributes& a) {
  std::string& t = open.text;
  t.push_back(static_cast<char>(kTypeProcedure));
  t.push_back(static_cast<char>(kLeafProcArgs));
  AppendTypeLeaf(t, kLeafType, TypeOf(a.type, kVoidType));
  t.push_back('d');
  open.countAt = t.size();
  t.push_back(0);
  open.building = Building::kProcedure;
  open.typeIndex = IndexOf(entryOffset);
}

int Dwarf2InfoReader::CompileUnit(EntryAttributes& a) {
  unit_.unitRecord = gScopeCount;
  unit_.base = a.lowPc.has ? a.lowPc.value : 0;
  ScopeRecord r{};
  r.kind = kScopeUnit;
  r.name = InternName(a.nameText.c_str());
  if (r.name == 0) return kReadStoreFull;
  unit_.unitHasOwnRange = a.lowPc.has && a.highPc.has && a.highPc.value > a.lowPc.value;
  if (unit_.unitHasOwnRange) {
    r.value = a.lowPc.value;
    r.size = a.highPc.value - a.lowPc.value;
  }
  if (AddScopeRecord(r)) return kReadStoreFull;
  if (unit_.unitHasOwnRange) WidenLoadedCode(a.lowPc.value, a.highPc.value);
  if (a.stmtList.has && a.hasCompDir) NoteCompilationDirectory(a.stmtList.value, a.compDir.c_str());
  return kOk;
}

// The frame base of a function when it is a register plus an offset. A location list gives the
// entry that covers the body's last instruction (after the prologue), else its last entry.
bool Dwarf2InfoReader::ReadFrameBase(const EntryAttributes& a, uint32_t bodyEnd, FrameBase& out) {
  out = FrameBase{};
  if (!a.frameBase.has) return true;
  if (!a.frameBase.list.has) {
    if (a.frameBase.readable) out = FrameBaseFromLocation(a.frameBase.expression);
    return true;
  }
  if (!ReadListAt(a.frameBase.list.value)) return false;
  if (list_.empty()) return true;
  const LocationListEntry* chosen = &list_.back();
  for (const LocationListEntry& e : list_)
    if (bodyEnd > e.begin && bodyEnd - 1 < e.end) chosen = &e;
  out = FrameBaseFromLocation(chosen->location);
  return true;
}

int Dwarf2InfoReader::Subprogram(uint32_t tag, OpenEntry& open, uint32_t entryOffset,
                                 EntryAttributes& a) {
  bool hasRange = a.lowPc.has && a.highPc.has;
  if (tag == kTagInlinedSubroutine) {
    // An inlined instance is no function of its own: at most a block inside its caller.
    if (!hasRange || a.highPc.value <= a.lowPc.value) {
      open.skipped = true;
      return kOk;
    }
    if (int r = AddBlock(open, a.lowPc.value, a.highPc.value)) return r;
    open.closesBlock = true;
    const ScopeRecord* block = GetScopeRecord(gScopeCount - 1);
    if (a.abstractOrigin.has) instances_.push_back({a.abstractOrigin.value, block->value, block->value + block->size});
    return kOk;
  }
  if (xg_ && hasRange && a.lowPc.value == 0) {
    open.skipped = true;
    return kOk;
  }
  InheritFromOrigin(a);
  uint32_t own = IndexOf(entryOffset);
  BeginProcedureType(open, entryOffset, a);
  std::string& t = open.text;
  std::string name = gUnderscoreMode ? a.nameText : StripUnderscore(a.nameText);
  if (!hasRange && a.inlined.has) {
    uint32_t id = InternName(name.c_str());
    if (id == 0) return kReadStoreFull;
    AppendTypeLeaf(t, kLeafTypedefName, id);
  }
  if (!hasRange) {
    NoteDeclaration(entryOffset, a);
    open.abstractFunction = true;
    return kOk;
  }

  uint32_t low = a.lowPc.value, high = std::max(a.highPc.value, a.lowPc.value);
  if (xc_) {
    if (!name.empty() && AddSymbol(name.c_str(), low, own)) return kReadStoreFull;
  } else if (SetGlobalType(own, low, name) == 0 && !name.empty()) {
    uint32_t at = gScopeCount;
    if (AddNamedScopeRecord(kScopeStatic, own, low, name.c_str())) return kReadStoreFull;
    CloseBlockChain(at);
  }
  if (AddBlock(open, low, high)) return kReadStoreFull;
  open.isFunction = true;
  if (a.abstractOrigin.has && high > low) instances_.push_back({a.abstractOrigin.value, low, high});
  if (!ReadFrameBase(a, high, open.frameBase)) return kReadBadFormat;
  return GrowUnitRange(low, high);
}

int Dwarf2InfoReader::Variable(uint32_t tag, uint32_t entryOffset, EntryAttributes& a) {
  OpenEntry* parent = Parent();
  if (tag == kTagFormalParameter && parent && parent->building == Building::kProcedure)
    ++parent->count;
  InheritFromOrigin(a);
  bool named = a.name.has;
  Optional32 typeRef = a.type;
  // An origin not read yet: its own type entry carries its type and name ("%%S" shows it).
  if (!typeRef.has && (a.abstractOrigin.has || a.completes.has))
    typeRef = a.abstractOrigin.has ? a.abstractOrigin : a.completes;
  if (!typeRef.has) return kOk;
  uint32_t type = IndexOf(typeRef.value);
  std::string name = a.nameText;
  if (!named && (a.abstractOrigin.has || a.completes.has)) name = "%%S";
  if (!a.location.has) NoteDeclaration(entryOffset, a);
  if (!a.location.has && a.constant && !a.declaration) return Constant(parent, name, type, a);

  if (!a.location.has) {
    std::string t;
    AppendTypeLeaf(t, kLeafType, type);
    if (named) {
      uint32_t id = InternName(name.c_str());
      if (id == 0) return kReadStoreFull;
      AppendTypeLeaf(t, kLeafTypedefName, id);
    }
    return StoreType(IndexOf(entryOffset), t);
  }
  // A place this reader cannot compute leaves the variable out: it is not found.
  if (InsideSkipped() || !a.location.readable) return kOk;

  DwarfLocation location = a.location.expression;
  bool hasList = false;
  if (a.location.list.has) {
    if (!ReadListAt(a.location.list.value)) return kReadBadFormat;
    if (list_.empty()) return kOk;  // nowhere at all
    hasList = true;
  }
  const FrameBase* frame = EnclosingFrameBase();
  if (hasList) {
    for (LocationListEntry& e : list_) {
      if (frame) e.location = ApplyFrameBase(e.location, *frame);
      if (e.location.kind == kScopePieces) KeepLocationPieces(e.location);
    }
    location = list_.front().location;
  } else {
    if (frame) location = ApplyFrameBase(location, *frame);
    if (location.kind == kScopePieces) KeepLocationPieces(location);
  }
  // Pieces belong to a function's variables; a file's static in pieces has no place here.
  if (location.kind == kScopePieces && !frame) return kOk;

  if (a.external && location.kind == kScopeStatic) {
    // A nameless one (a compiler's own object) has no symbol to add.
    if (xc_) return !name.empty() && AddSymbol(name.c_str(), location.value, type) ? kReadStoreFull : kOk;
    SetGlobalType(type, location.value, name);
    return kOk;
  }
  if (xc_ && name.compare(0, 3, "__T") == 0) return kOk;
  // A file's static after a function closes that function's block chain first.
  bool atUnitLevel = parent && parent->tag == kTagCompileUnit;
  if (location.kind == kScopeStatic && atUnitLevel && gLastBlockRecord != 0 && AddEndRecord())
    return kReadStoreFull;
  ScopeRecord r{};
  r.kind = location.kind;
  r.value = location.value;
  r.type = type;
  r.baseRegister = location.baseRegister;
  r.name = InternName(name.c_str());
  if (r.name == 0) return kReadStoreFull;
  if (const OpenEntry* abstract = EnclosingAbstractFunction()) {
    // Only a static has a place without an instance; it is seen where the function has code.
    if (r.kind == kScopeStatic && !hasList) abstractStatics_[abstract->offset].push_back(r);
    return kOk;
  }
  uint32_t record = gScopeCount;
  if (AddScopeRecord(r)) return kReadStoreFull;
  if (hasList) KeepVariableLocationList(record, list_);
  return kOk;
}

// A variable the compiler gave as a value: a record of its own in the scope that declares it, so
// that no outer variable of the same name stands in for it. Its low 32 bits are the record's
// value, its bytes are kept as a piece (a value in a form this reader has no use for is a
// variable without a place).
int Dwarf2InfoReader::Constant(const OpenEntry* parent, const std::string& name, uint32_t type,
                               const EntryAttributes& a) {
  bool atUnitLevel = parent && parent->tag == kTagCompileUnit;
  // Such a variable of an abstract function is given again, with its value, by each instance.
  if (InsideSkipped() || EnclosingAbstractFunction() || (atUnitLevel && !a.constValue.has)) return kOk;
  if (atUnitLevel && gLastBlockRecord != 0 && AddEndRecord()) return kReadStoreFull;
  ScopeRecord r{};
  r.kind = a.constValue.has ? kScopeConstant : kScopePieces;
  r.value = a.constValue.value;
  if (!a.constBytes.empty())
    r.baseRegister = KeepConstantValue(a.constBytes.data(), static_cast<uint32_t>(a.constBytes.size()));
  r.type = type;
  r.name = InternName(name.c_str());
  if (r.name == 0) return kReadStoreFull;
  return AddScopeRecord(r) ? kReadStoreFull : kOk;
}

int Dwarf2InfoReader::Member(EntryAttributes& a) {
  OpenEntry* parent = Parent();
  if (!parent || parent->building != Building::kStructure) return kOk;
  std::string& t = parent->text;
  if (t.size() >= kMaxBuiltTypeString) return kOk;
  uint32_t offset = a.memberOffset.has ? a.memberOffset.value : 0;
  AppendTypeLeaf(t, kLeafType, TypeOf(a.type, kTypeNone));
  AppendNameLeaf(t, a.nameText);
  if (a.memberUnplaced) AppendUnplacedMember(t);
  else AppendMemberPlace(t, offset, a.bitOffset.has ? &a.bitOffset.value : nullptr, a.bitSize.value,
                         a.byteSize.has ? a.byteSize.value : 0);
  ++parent->count;
  return kOk;
}

int Dwarf2InfoReader::BaseType(uint32_t entryOffset, const EntryAttributes& a) {
  uint32_t size = a.byteSize.value;
  uint32_t base = 0;
  switch (a.encoding.value) {
    case 0: base = kBaseMarker | kBaseVoid; break;
    case 1: case 3: base = 0; break;  // address, complex float
    case 2: base = kBaseMarker | kBaseBool; break;
    case 4: base = kBaseMarker | (size == 4 ? kBaseFloat : kBaseDouble); break;
    case 5:
      base = kBaseMarker | (size == 2 ? kBaseShort : size == 4 ? kBaseInt : size == 8 ? kBaseLong64 : 0);
      if (base == kBaseMarker) base = kBaseChar;  // other sizes: the unmarked char
      break;
    case 6: base = kBaseMarker | kBaseChar; break;
    case 7:
      base = size == 2 ? kBaseMarker | kBaseUShort : size == 4 ? kBaseMarker | kBaseUInt
           : size == 8 ? kBaseMarker | kBaseULong64 : uint32_t{kBaseUChar};
      break;
    case 8: base = kBaseMarker | kBaseUChar; break;
    default: return kReadBadFormat;
  }
  std::string t;
  AppendTypeLeaf(t, kLeafType, base);
  return StoreType(IndexOf(entryOffset), t);
}

int Dwarf2InfoReader::ActOnEntry(uint32_t tag, bool hasChildren, uint32_t entryOffset,
                                 EntryAttributes& a) {
  OpenEntry open;
  open.tag = tag;
  open.offset = entryOffset;
  open.skipped = InsideSkipped();
  int r = kOk;
  OpenEntry* parent = Parent();
  if (open.skipped) {
    // Still give declared types their strings: other entries may refer to them.
    if (tag == kTagVariable || tag == kTagFormalParameter) r = Variable(tag, entryOffset, a);
  } else {
    switch (tag) {
      case kTagCompileUnit:
        r = CompileUnit(a);
        break;
      case kTagSubprogram:
      case kTagInlinedSubroutine:
        r = Subprogram(tag, open, entryOffset, a);
        break;
      case kTagLexicalBlock:
        if (parent && a.lowPc.has) {
          if (AddBlock(open, a.lowPc.value, std::max(a.highPc.value, a.lowPc.value))) return kReadStoreFull;
          open.closesBlock = true;
        }
        break;
      case kTagVariable:
      case kTagFormalParameter:
        r = Variable(tag, entryOffset, a);
        break;
      case kTagBaseType:
        r = BaseType(entryOffset, a);
        break;
      case kTagPointerType:
      case kTagReferenceType: {
        std::string t{static_cast<char>(kTypePointer),
                      static_cast<char>(tag == kTagPointerType ? kPointerLetter4 : kReferenceLetter)};
        AppendTypeLeaf(t, kLeafType, TypeOf(a.type, kVoidType));
        r = StoreType(IndexOf(entryOffset), t);
        break;
      }
      case kTagTypedef:
      case kTagConstType:
      case kTagVolatileType: {
        std::string t;
        AppendTypeLeaf(t, kLeafType, TypeOf(a.type, tag == kTagTypedef ? kTypeUntypedIndex : kVoidType));
        r = StoreType(IndexOf(entryOffset), t);
        break;
      }
      case kTagStructureType:
      case kTagUnionType:
      case kTagClassType:
        if (hasChildren && a.byteSize.has) {
          std::string& t = open.text;
          t.push_back(static_cast<char>(tag == kTagClassType ? kTypeClass : kTypeStruct));
          AppendSizeLeaf(t, a.byteSize.value);
          t.push_back(static_cast<char>(kLeafSize16));
          open.countAt = t.size();
          t.append(2, '\0');
          AppendNameLeaf(t, a.nameText);
          open.building = Building::kStructure;
          open.typeIndex = IndexOf(entryOffset);
        } else {
          std::string t;
          AppendTypeLeaf(t, kLeafType, kIncompleteStructType);
          r = StoreType(IndexOf(entryOffset), t);
        }
        break;
      case kTagMember:
        r = Member(a);
        break;
      case kTagInheritance:
        if (!a.virtuality.has && parent && parent->building == Building::kStructure &&
            parent->text.size() < kMaxBuiltTypeString) {
          AppendTypeLeaf(parent->text, kLeafBaseClass, TypeOf(a.type, kTypeNone));
          AppendNameLeaf(parent->text, "");
          AppendNumberLeaf(parent->text, a.memberOffset.value);
          ++parent->count;
        }
        break;
      case kTagEnumerationType: {
        std::string& t = open.text;
        AppendEnumHead(t, a.byteSize.value);
        AppendNameLeaf(t, StripUnderscore(a.nameText));
        open.typeIndex = IndexOf(entryOffset);
        if (hasChildren) open.building = Building::kEnumeration;
        else r = StoreType(open.typeIndex, t);
        break;
      }
      case kTagEnumerator:
        if (parent && parent->building == Building::kEnumeration &&
            parent->text.size() < kMaxBuiltTypeString) {
          AppendEnumerator(parent->text, StripUnderscore(a.nameText), a.constValue.value);
        }
        break;
      case kTagArrayType:
        open.elementType = TypeOf(a.type, kTypeNone);
        open.typeIndex = IndexOf(entryOffset);
        open.building = Building::kArray;
        break;
      case kTagSubrangeType:
        if (parent && parent->building == Building::kArray) {
          // Without a bound (a flexible array member, extern int a[]) the count is 0.
          uint32_t count = a.upperBound.has ? a.upperBound.value + 1 : a.count.has ? a.count.value : 0;
          parent->bounds.push_back(count);
        }
        break;
      case kTagSubroutineType:
        BeginProcedureType(open, entryOffset, a);
        break;
      default:
        break;  // labels, unspecified parameters and tags this reader has no use for
    }
  }
  if (r != kOk) return r;
  if (hasChildren) {
    if (open_.size() >= kMaxOpenEntries) return kReadBadFormat;
    open_.push_back(std::move(open));
    return kOk;
  }
  open_.push_back(std::move(open));
  return CloseEntry();
}

// The children of the innermost open entry have ended: what it built is stored.
int Dwarf2InfoReader::CloseEntry() {
  if (open_.empty()) return kReadBadFormat;
  OpenEntry e = std::move(open_.back());
  open_.pop_back();
  if (e.skipped) return kOk;
  int r = kOk;
  switch (e.building) {
    case Building::kProcedure:
      e.text[e.countAt] = static_cast<char>(std::min<uint32_t>(e.count, 255));
      r = StoreType(e.typeIndex, e.text);
      break;
    case Building::kStructure:
      e.text[e.countAt] = static_cast<char>(e.count & 0xFF);
      e.text[e.countAt + 1] = static_cast<char>(e.count >> 8);
      r = StoreType(e.typeIndex, e.text);
      break;
    case Building::kEnumeration:
      r = StoreType(e.typeIndex, e.text);
      break;
    case Building::kArray: {
      // One string per dimension, innermost first; the outermost takes the array's index.
      if (e.bounds.empty()) e.bounds.push_back(0);
      uint32_t inner = e.elementType;
      for (size_t i = e.bounds.size(); i-- > 0;) {
        std::string t{static_cast<char>(kTypeArray)};
        AppendSizeLeaf(t, e.bounds[i]);
        AppendTypeLeaf(t, kLeafType, inner);
        uint32_t index = i == 0 ? e.typeIndex : kFirstTableType + gTypeCount++;
        if ((r = StoreType(index, t)) != kOk) break;
        inner = index;
      }
      break;
    }
    case Building::kNothing:
      break;
  }
  if (r == kOk && e.closesBlock) r = AddEndRecord();
  return r;
}

// Each instance of an abstract function with statics gets a block of its range holding them,
// after the unit's other records: the innermost scope there, inside the instance's own blocks.
int Dwarf2InfoReader::AddInstanceStatics() {
  for (const ConcreteInstance& instance : instances_) {
    auto statics = abstractStatics_.find(instance.origin);
    if (statics == abstractStatics_.end()) continue;
    ScopeRecord b{};
    b.kind = kScopeBlock;
    b.value = instance.low;
    b.size = instance.high - instance.low;
    if (AddScopeRecord(b)) return kReadStoreFull;
    for (const ScopeRecord& r : statics->second)
      if (AddScopeRecord(r)) return kReadStoreFull;
    if (AddEndRecord()) return kReadStoreFull;
  }
  return kOk;
}

// ---- Entries and units ----

int Dwarf2InfoReader::ReadEntry(DwarfCursor& c, uint32_t entryOffset) {
  uint32_t code = ReadUleb128(c);
  if (c.failed) return kReadBadFormat;
  if (code == 0) return open_.empty() ? kOk : CloseEntry();  // padding after the unit's entry
  if (code == kCommonTypeCode) {
    uint32_t index = c.U32();
    if (c.failed || index > firstProgramType_) return kReadBadFormat;
    if (!open_.empty() && open_.back().building != Building::kNothing &&
        open_.back().text.size() < kMaxBuiltTypeString)
      AppendTypeLeaf(open_.back().text, kLeafType, index);
    return kOk;
  }
  const AbbrevDeclaration* decl = abbrevs_.Find(code);
  if (!decl) return kReadBadFormat;
  EntryAttributes a;
  if (!ReadAttributes(c, *decl, a)) return kReadBadFormat;
  uint32_t tag = decl->tag;
  // The unit entry comes first and only once; nothing stands outside it.
  if ((tag == kTagCompileUnit) != open_.empty()) return kReadBadFormat;
  unit_.entered = true;
  return ActOnEntry(tag, decl->hasChildren, entryOffset, a);
}

int Dwarf2InfoReader::ReadUnit(uint32_t unitOffset, uint32_t& next) {
  const ElfFileSection& info = gElfSections.entries;
  constexpr uint32_t kHeaderSize = 11;
  if (info.size - unitOffset < kHeaderSize) return kReadBadFormat;
  uint32_t fileOffset = info.offset + unitOffset;
  if (LoaderWindowOffset() != fileOffset) SeekLoaderWindow(fileOffset);
  RefillLoaderWindow();
  DwarfCursor h(gLoaderWindow.cursor, gLoaderWindow.cursor + std::min(LoaderWindowRemaining(), kHeaderSize));
  uint32_t length = h.U32();
  uint16_t version = h.U16();
  uint32_t abbrevOffset = h.U32();
  uint8_t addressSize = h.U8();
  // Without a length inside the section (64-bit units too) no unit after it can be found.
  if (h.failed || length > info.size - unitOffset - 4 || length < kHeaderSize - 4)
    return kReadBadFormat;
  next = unitOffset + 4 + length;
  // A unit of a later version (a start-up file assembled with --gdwarf-5), of addresses other
  // than 32 bits or without its abbreviations costs only itself.
  if ((version != 2 && version != 3) || addressSize != 4 ||
      !abbrevs_.Index(abbrevSection_.data(), static_cast<uint32_t>(abbrevSection_.size()),
                      abbrevOffset, xc_)) {
    ++skippedUnits_;
    return kOk;
  }
  unit_ = UnitState{};
  unit_.sectionOffset = unitOffset;
  unit_.length = length;
  gLoaderTableBase = 0;
  if (AllocLoaderTable(length + 4, kScaleUnit)) return kReadStoreFull;
  declarations_.clear();
  open_.clear();
  abstractStatics_.clear();
  instances_.clear();
  gLoaderWindow.cursor = const_cast<uint8_t*>(h.pos);

  uint32_t unitEnd = fileOffset + 4 + length;
  for (;;) {
    uint32_t at = LoaderWindowOffset();
    if (at >= unitEnd) break;
    RefillLoaderWindow();
    DwarfCursor c(gLoaderWindow.cursor,
                  gLoaderWindow.cursor + std::min(LoaderWindowRemaining(), unitEnd - at));
    if (c.AtEnd()) return kReadBadFormat;
    int r = ReadEntry(c, at - fileOffset);
    // Abbreviations that do not fit the unit's first entry (an offset into the middle of
    // another unit's) have let nothing of it in: it costs only itself, as above.
    if (r == kReadBadFormat && !unit_.entered) {
      ++skippedUnits_;
      return kOk;
    }
    if (r != kOk) return r;
    gLoaderWindow.cursor = const_cast<uint8_t*>(c.pos);
  }
  // Entries whose children were never closed by the unit's end add what they built.
  while (!open_.empty()) {
    int r = CloseEntry();
    if (r != kOk) return r;
  }
  if (int r = AddInstanceStatics(); r != kOk) return r;
  ++readUnits_;
  return kOk;
}

int Dwarf2InfoReader::Run() {
  const ElfDebugSections& s = gElfSections;
  if (s.entries.size == 0) return kOk;
  xc_ = ObjectFormat == kFormatXC;
  xg_ = ObjectFormat == kFormatXG;
  firstProgramType_ = kFirstTableType + gTypeCount;  // the common types come first
  if (!ReadSectionBytes(s.abbreviations, abbrevSection_) || !ReadSectionBytes(s.locations, locationSection_))
    return kReadBadFormat;
  SetStringTable(s.strings.offset, s.strings.size);
  AllocLoaderWindow();
  SeekLoaderWindow(s.entries.offset);
  for (uint32_t offset = 0; offset < s.entries.size;) {
    int r = ReadUnit(offset, offset);
    if (r != kOk) return r;
  }
  // Not one unit this reader can read: the program was built for another one.
  return skippedUnits_ != 0 && readUnits_ == 0 ? kReadBadFormat : kOk;
}

}  // namespace

int ReadDwarf2Info() {
  ClearCompilationDirectories();
  Dwarf2InfoReader reader;
  return reader.Run();
}
