/*
 * Turns ".vdebug" records into scope records, symbol types and type strings, and a section of
 * fixed-size line entries into the lines of each unit's module. ReadVdebug walks the records in
 * order: ReadRecord decodes one, then Act or, in a structure's second pass, PassTwo handles it and
 * may move the position of the next record forwards or back. Types refer to each other by record
 * offset, which a table maps to type indexes, so a reference may come before its target. ReadVline
 * looks up units and blocks among the scope records, so those must be stored before it runs.
 */
#include "debuginfo/readers/vdebug_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/readers/dwarf1_reader.h"
#include "debuginfo/readers/dwarf2_forms.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/loader_window.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/reader_building.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "target/memory/memory_access.h"

namespace {

constexpr int kOk = 0;
constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kRecordAlignment = 16;
// A higher code is a format error, because ValueSize would have no reliable size to step over it
// with.
constexpr uint32_t kLastCode = 49;
constexpr size_t kMaxOpenBlocks = 256;
constexpr size_t kMaxOpenTypes = 32;
constexpr uint32_t kLineEntrySize = 16;

enum VdebugTag : uint16_t {
  kTagStructure = 1, kTagArray = 2, kTagEnumerator = 4, kTagBlockEnd = 5, kTagFunctionEnd = 7,
  kTagTypeEnd = 8, kTagEnumeration = 9, kTagParameter = 10, kTagProcedureType = 11, kTagGlobalFunction = 12,
  kTagGlobalVariable = 13, kTagStaticFunction = 17, kTagBlockBegin = 19, kTagVariable = 20,
  kTagMember = 21, kTagSourceFile = 22, kTagAlias = 23, kTagFunctionRange = 26,
};

enum VdebugCode : uint16_t {
  kCodeName = 2, kCodeSize = 5, kCodeSizeToo = 29, kCodeFundamental = 20, kCodeEndForSize = 21,
  kCodeStatic = 23, kCodeFrame = 24, kCodeRegister = 25, kCodeBitOffset = 38, kCodeBitWidth = 39,
  kCodePointer = 43, kCodeType = 44,
};

// Bytes that follow an attribute code. Codes the reader has no use for need the right size too,
// since the next attribute is found only by stepping over this one.
uint32_t ValueSize(uint16_t code) {
  switch (code) {
    case 0: return 0;
    case 1: case 3: case 8: case 9: case 18: case 20: case 22: case 33: case 38: case 39: case 42: case 43:
    case 45: return 2;
    case 24: return 6;
    default: return 4;
  }
}

// One decoded record. The offset identifies it as a type, and end is the offset of the record
// after it. Attributes that are absent keep their defaults, so a missing start or size counts as
// 0.
struct VdebugRecord {
  uint16_t tag = 0;
  uint32_t offset = 0, end = 0;
  Optional32 name, start, endAddress, size, endForSize, fundamental, typeOffset, bitOffset, bitWidth;
  bool pointer = false;
  uint16_t kind = 0;  // of the location: 3, 4, 5; 0 none
  uint32_t value = 0;
  uint32_t baseRegister = 0;
  uint32_t Size() const {
    // An end address wins over a stored size: start 0x100 and end 0x140 give 0x40.
    if (endForSize.has) return endForSize.value - start.value;
    return size.value;
  }
};

// A structure or enumeration whose members are being read.
struct OpenType {
  bool isEnum = false;
  // In pass 1 the members' type leaves are collected, in pass 2 their names and places; the string
  // needs all types before the first name. Enumerations stay in pass 1.
  int pass = 1;
  uint32_t typeIndex = 0;
  uint32_t firstMember = 0;  // offset of the record after the type's
  std::string text;
  // Positions in text: the two-byte member count to be filled in at the end, and the first of the
  // type leaves, which take 5 bytes each.
  size_t countAt = 0, typesAt = 0;
  // Types appended in pass 1 and names appended in pass 2; EndType brings the two into agreement.
  uint32_t count = 0, named = 0;
};

// Holds the state of one walk over the section. Handlers that take next receive the offset of the
// following record and may change it, to skip records or to go back for a structure's second pass.
class VdebugReader {
 public:
  int Run();

 private:
  int ReadRecord(uint32_t offset, uint32_t& next);
  int ReadVdebugAttributes(DwarfCursor& c, VdebugRecord& r);
  int TypeOf(const VdebugRecord& r, uint32_t& type);
  int IndexOf(uint32_t offset, uint32_t& out);
  std::string Name(const VdebugRecord& r);
  int Act(const VdebugRecord& r, uint32_t& next);
  int SourceFile(const VdebugRecord& r);
  int Function(const VdebugRecord& r);
  int Variable(const VdebugRecord& r);
  int BlockBegin(const VdebugRecord& r, uint32_t& next);
  int BeginType(const VdebugRecord& r, bool isEnum);
  int Member(const VdebugRecord& r);
  int EndType(uint32_t& next);
  int PassTwo(const VdebugRecord& r, uint32_t& next);
  int SkipNestedType(uint32_t offset, uint32_t& next);
  int StoreAt(const VdebugRecord& r, const std::string& text);
  int ParametersToPointers();

  std::vector<uint8_t> section_;
  // The 0-based number of the current unit's scope record, meaningful only while unitOpen_ is set.
  uint32_t unitRecord_ = 0;
  bool unitOpen_ = false;
  // functionBlock_ and functionType_ belong to the function begun last; parameters_ restarts with
  // it and goes into its type when it ends.
  uint32_t functionLevel_ = 0, functionBlock_ = 0, functionType_ = 0, parameters_ = 0;
  // Counts the function's own block as level 1, which has no entry in blocks_.
  uint32_t blockLevel_ = 0;
  std::vector<uint32_t> blocks_;  // open nested blocks
  std::vector<OpenType> types_;
  uint32_t namesSize_ = 0;
  bool badName_ = false;  // a name offset past ".vdbstrtab"
  // Parameters' scope records: an array type becomes a pointer once every type is known.
  std::vector<uint32_t> parameterRecords_;
};

// ---- Records ----

int VdebugReader::ReadVdebugAttributes(DwarfCursor& c, VdebugRecord& r) {
  while (!c.AtEnd()) {
    uint16_t code = c.U16();
    if (code > kLastCode) return kReadBadFormat;
    const uint8_t* p = c.Take(ValueSize(code));
    if (c.failed) return kReadBadFormat;
    // A 6-byte value leaves v at 0; the frame case below takes it apart from p.
    uint32_t v = ValueSize(code) == 2 ? GetLittle(p, 2) : ValueSize(code) == 4 ? GetLittle(p, 4) : 0;
    switch (code) {
      case kCodeName: r.name.Set(v); break;
      // Several codes share one slot, so a later one in the same record replaces an earlier one.
      // The slot also carries a member's offset and an enumerator's value.
      case 4: case 6: case 7: case 27: case 28: r.start.Set(v); break;
      case 15: case 16: case 31: case 40: r.endAddress.Set(v); break;
      // Only the low 16 bits of the size count: 0x00020010 is read as 0x10.
      case kCodeSize: case kCodeSizeToo: r.size.Set(v & 0xFFFF); break;
      case kCodeEndForSize: r.endForSize.Set(v); break;
      case kCodeFundamental: r.fundamental.Set(v); break;
      case kCodeType: r.typeOffset.Set(v); break;
      case kCodePointer: r.pointer = v == 1; break;
      case kCodeStatic:
        r.kind = kScopeStatic;
        r.value = v;
        break;
      case kCodeFrame:
        r.kind = kScopeFrame;
        // Of the six bytes, the second is the register number and the last four are the offset;
        // the first is not used.
        r.baseRegister = p[1];
        r.value = GetLittle(p + 2, 4);
        break;
      case kCodeRegister:
        r.kind = kScopeRegister;
        r.value = v;
        break;
      case kCodeBitOffset: r.bitOffset.Set(v); break;
      case kCodeBitWidth: r.bitWidth.Set(v); break;
      default: break;  // stepped over by its size
    }
  }
  return kOk;
}

// The type index of the record at an offset of ".vdebug"; a record not read yet gets the next
// free index at once.
int VdebugReader::IndexOf(uint32_t offset, uint32_t& out) {
  uint32_t* slot = offset < section_.size() ? GetLoaderTableEntry(offset) : nullptr;
  if (!slot) return kReadBadFormat;
  // A slot of 0 means no index yet. The record finds the same index here when its own turn comes,
  // so types can refer forwards or to themselves.
  if (*slot == 0) *slot = NewTypeIndex();
  out = *slot;
  return kOk;
}

// A reference to another record goes before a fundamental type, and a record with neither has type
// 0. The pointer mark is applied last, wrapping whichever type was found in a new pointer type.
int VdebugReader::TypeOf(const VdebugRecord& r, uint32_t& type) {
  type = 0;
  if (r.typeOffset.has) {
    if (int e = IndexOf(r.typeOffset.value, type)) return e;
  } else if (r.fundamental.has) {
    type = r.fundamental.value == 25 ? kBaseMarker | kBaseUChar : Dwarf1FundamentalType(r.fundamental.value);
  }
  if (r.pointer) {
    type = AddPointerTypeChain(1, type);
    // An index below the table is what AddPointerTypeChain returns when the store is full.
    if (type < kFirstTableType) return kReadStoreFull;
  }
  return kOk;
}

std::string VdebugReader::Name(const VdebugRecord& r) {
  if (!r.name.has) return std::string();
  if (r.name.value >= namesSize_) {
    // The caller goes on with an empty name; ReadRecord checks the flag after the record is
    // handled and turns it into a format error.
    badName_ = true;
    return std::string();
  }
  return ReadStringTableEntry(r.name.value);
}

// Stores the string under the index that earlier references to this record may already have used.
int VdebugReader::StoreAt(const VdebugRecord& r, const std::string& text) {
  uint32_t index = 0;
  if (int e = IndexOf(r.offset, index)) return e;
  return StoreTypeString(index, text);
}

// ---- Units, functions, blocks and variables ----

int VdebugReader::SourceFile(const VdebugRecord& r) {
  std::string name = Name(r);
  const char* part = GetFileNamePart(name.c_str());
  uint32_t nameId = *part ? InternName(part) : 0;
  unitRecord_ = gScopeCount;
  // A unit without a name is allowed and keeps name 0; 0 for a name that is there means the store
  // is full.
  if ((*part && nameId == 0) || AddScopeRecord(ScopeRecord{kScopeUnit, 0, 0, 0, 0, nameId, 0})) return kReadStoreFull;
  unitOpen_ = true;
  // Levels left open by the previous unit do not carry over.
  functionLevel_ = blockLevel_ = 0;
  blocks_.clear();
  return kOk;
}

int VdebugReader::Function(const VdebugRecord& r) {
  uint32_t result = 0;
  if (int e = TypeOf(r, result)) return e;
  std::string t{static_cast<char>(kTypeProcedure), static_cast<char>(kLeafProcArgs)};
  AppendTypeLeaf(t, kLeafType, result);
  t += 'd';
  // A placeholder for the parameter count, which PatchProcedureCount writes at the function's end,
  // once the parameters have been read.
  t += '\0';
  functionType_ = NewTypeIndex();
  if (StoreTypeString(functionType_, t)) return kReadStoreFull;
  uint32_t start = r.start.value, size = r.Size();
  std::string name = Name(r);
  // A static function becomes a scope record with its address, while a global one gives its type
  // to the symbol of that name.
  if (r.tag == kTagStaticFunction) {
    uint32_t at = gScopeCount;
    if (AddNamedScopeRecord(kScopeStatic, functionType_, start, WithoutUnderscore(name).c_str())) return kReadStoreFull;
    // The static's record comes after the previous function's variables, so the open block chain
    // must end there.
    CloseBlockChain(at);
  } else if (!name.empty()) {
    SetSymbolType(functionType_, start, name.c_str());
  }
  functionBlock_ = gScopeCount;
  if (AddScopeRecord(ScopeRecord{kScopeBlock, start, 0, size, 0, 0, 0})) return kReadStoreFull;
  // An empty or wrapping range becomes empty: 0xFFFFFFF0 + 0x20 wraps to 0x10, so end equals
  // start, and the two range calls below ignore it.
  uint32_t end = start + size > start ? start + size : start;
  if (unitOpen_ && GrowScopeRange(unitRecord_, start, end)) return kReadStoreFull;
  WidenLoadedCode(start, end);
  ++functionLevel_;
  blockLevel_ = 0;
  blocks_.clear();
  parameters_ = 0;
  return kOk;
}

int VdebugReader::BlockBegin(const VdebugRecord& r, uint32_t& next) {
  // A block whose end comes next holds nothing: both records are passed over.
  if (section_.size() - next >= 2 && GetLittle(section_.data() + next, 2) == kTagBlockEnd) {
    // A header that does not fit counts as length 0 and fails the check below.
    uint32_t length = section_.size() - next >= kHeaderSize ? GetLittle(section_.data() + next + 2, 4) & 0xFFFF : 0;
    if (length < kHeaderSize || length > section_.size() - next) return kReadBadFormat;
    // blockLevel_ has not been raised yet, so passing over the end record as well keeps the levels
    // balanced.
    next += length;
    return kOk;
  }
  // The first level is the function's own block.
  if (++blockLevel_ == 1) return kOk;
  if (blocks_.size() >= kMaxOpenBlocks) return kReadBadFormat;
  blocks_.push_back(gScopeCount);
  // The size stays 0 until the matching end record supplies the block's final address and size.
  return AddScopeRecord(ScopeRecord{kScopeBlock, r.start.value, 0, 0, 0, 0, 0}) ? kReadStoreFull : kOk;
}

int VdebugReader::Variable(const VdebugRecord& r) {
  if (r.kind == 0) return kOk;  // no location
  uint32_t type = 0;
  if (int e = TypeOf(r, type)) return e;
  std::string name = Name(r);
  if (r.tag == kTagGlobalVariable) {
    // A global without a static address passes 0xFFFFFFFF in place of one.
    if (!name.empty()) SetSymbolType(type, r.kind == kScopeStatic ? r.value : 0xFFFFFFFF, name.c_str());
    return kOk;
  }
  ScopeRecord s{r.kind, r.value, type, 0, 0, 0, 0};
  // Counted before the name is looked at, so an unnamed parameter still adds to the function's
  // count though it gets no scope record.
  if (r.tag == kTagParameter && functionLevel_ > 0) ++parameters_;
  if (r.tag == kTagVariable && functionLevel_ == 0) {
    // Without an end record here, a variable of the file would follow the last function's
    // variables as if it were one of them.
    if (gLastBlockRecord != 0 && AddEndRecord()) return kReadStoreFull;
    // A file's variable relative to a register: its address is offset by the register's value.
    if (s.kind == kScopeFrame) {
      s.kind = kScopeStatic;
      s.baseRegister = r.baseRegister;
    }
  }
  if (s.kind == kScopeFrame) s.baseRegister = 0;
  name = WithoutUnderscore(name);
  if (name.empty()) return kOk;
  s.name = InternName(name.c_str());
  // Kept as a record number, taken just before the add, for ParametersToPointers to use after the
  // walk.
  if (r.tag == kTagParameter) parameterRecords_.push_back(gScopeCount);
  return s.name == 0 || AddScopeRecord(s) ? kReadStoreFull : kOk;
}

// An array parameter is a pointer to its element; its array type may be described after it.
int VdebugReader::ParametersToPointers() {
  for (uint32_t n : parameterRecords_) {
    ScopeRecord* s = GetScopeRecord(n);
    uint32_t length = 0, size = 0;
    const uint8_t* t = s ? GetTypeString(s->type, &length) : nullptr;
    uint16_t at = t && length && t[0] == kTypeArray ? ReadTypeSizeLeaf(t, length, &size) : 0;
    // What follows the size must be a whole type leaf, one byte and a 4-byte index; any other type
    // is left alone.
    if (!at || at + 5u > length || t[at] != kLeafType) continue;
    std::string pointer{static_cast<char>(kTypePointer), static_cast<char>(kPointerLetter4)};
    // The element's leaf is copied as it stands, so an array of type T becomes a pointer to T. The
    // array type itself is not changed, and variables that share it remain arrays.
    pointer.append(reinterpret_cast<const char*>(t + at), 5);
    uint32_t index = NewTypeIndex();
    if (StoreTypeString(index, pointer)) return kReadStoreFull;
    GetScopeRecord(n)->type = index;
  }
  return kOk;
}

// ---- Structures and enumerations ----

int VdebugReader::BeginType(const VdebugRecord& r, bool isEnum) {
  if (types_.size() >= kMaxOpenTypes) return kReadBadFormat;
  OpenType type;
  type.isEnum = isEnum;
  // EndType returns to this offset to read the members a second time.
  type.firstMember = r.end;
  // The index comes first, so that members can point back to the type while its string is still
  // being built.
  if (int e = IndexOf(r.offset, type.typeIndex)) return e;
  std::string& t = type.text;
  if (isEnum) {
    AppendEnumHead(t, r.Size());
  } else {
    t.push_back(static_cast<char>(kTypeStruct));
    AppendSizeLeaf(t, r.Size());
    t.push_back(static_cast<char>(kLeafSize16));
    type.countAt = t.size();
    // Room for the member count, which is known only after both passes.
    t.append(2, '\0');
  }
  AppendNameLeaf(t, WithoutUnderscore(Name(r)));
  type.typesAt = t.size();
  types_.push_back(std::move(type));
  return kOk;
}

int VdebugReader::Member(const VdebugRecord& r) {
  if (types_.empty()) return kOk;
  OpenType& type = types_.back();
  // A string that has reached the limit takes no more members; the type is still stored with those
  // it has.
  if (type.text.size() >= kMaxBuiltTypeString) return kOk;
  if (type.isEnum) {
    if (r.tag != kTagEnumerator) return kOk;
    // An enumerator's value arrives in the start slot.
    AppendEnumerator(type.text, WithoutUnderscore(Name(r)), r.start.value);
    return kOk;
  }
  if (r.tag != kTagMember) return kOk;
  uint32_t memberType = 0;
  if (int e = TypeOf(r, memberType)) return e;
  AppendTypeLeaf(type.text, kLeafType, memberType);
  // Only members whose type leaf went in are counted, which limits how many names pass 2 may add.
  ++type.count;
  return kOk;
}

// A structure's second pass: its members' names and places, its nested types passed over.
int VdebugReader::PassTwo(const VdebugRecord& r, uint32_t& next) {
  // Nested types were read and stored in pass 1; handling them again would store them twice and
  // mix their members with this structure's.
  if (r.tag == kTagStructure || r.tag == kTagEnumeration) return SkipNestedType(r.end, next);
  if (r.tag == kTagTypeEnd) return EndType(next);
  OpenType& type = types_.back();
  std::string& t = type.text;
  std::string name = WithoutUnderscore(Name(r));
  // The 16 bytes leave room for the leaves around the name. No name is added beyond the number of
  // types.
  if (r.tag != kTagMember || type.named >= type.count || t.size() + name.size() + 16 >= kMaxBuiltTypeString) return kOk;
  AppendNameLeaf(t, name);
  if (r.bitWidth.has && r.bitWidth.value != 0) {
    uint32_t bitOffset = r.bitOffset.value;
    if (r.bitWidth.value > 32) return kReadBadFormat;
    t.push_back(static_cast<char>(kLeafBitField));
    // The bit offset alone places the field: 37 gives byte offset 37 / 32 * 4 = 4 and position 37
    // % 32 = 5. The byte offset is left out when it is 0.
    if (bitOffset >= 32) AppendTypeLeaf(t, kLeafNumber32, bitOffset / 32 * 4);
    t.push_back(static_cast<char>(r.bitWidth.value));
    t.push_back(static_cast<char>(bitOffset % 32));
  } else {
    AppendNumberLeaf(t, r.start.value);
  }
  ++type.named;
  return kOk;
}

// From the record after a nested type's to the record after its end.
int VdebugReader::SkipNestedType(uint32_t offset, uint32_t& next) {
  // Structures and enumerations share one end tag, so both raise the depth: a type inside the
  // nested one takes it to 2, and its end back to 1.
  for (uint32_t depth = 1; depth > 0;) {
    if (section_.size() - offset < kHeaderSize) return kReadBadFormat;
    uint16_t tag = static_cast<uint16_t>(GetLittle(section_.data() + offset, 2));
    uint32_t length = GetLittle(section_.data() + offset + 2, 4) & 0xFFFF;
    // A length below the header's would stop the loop from moving on, and one past the section
    // would make the next read leave it.
    if (length < kHeaderSize || length > section_.size() - offset) return kReadBadFormat;
    if (tag == kTagStructure || tag == kTagEnumeration) ++depth;
    if (tag == kTagTypeEnd) --depth;
    offset += length;
  }
  next = offset;
  return kOk;
}

int VdebugReader::EndType(uint32_t& next) {
  if (types_.empty()) return kOk;
  OpenType& type = types_.back();
  // The first time a structure's end is met, the walk goes back to its first member; the second
  // time, the string is completed and stored. Other structures nested inside have had both their
  // passes by then.
  if (!type.isEnum && type.pass == 1) {
    type.pass = 2;
    next = type.firstMember;
    return kOk;
  }
  // With 10 types, 8 names and typesAt 20, the 10 bytes from position 60 are removed. The count
  // then written, low byte first, is 8.
  if (!type.isEnum) {
    // Members whose names found no room leave their types behind.
    type.text.erase(type.typesAt + 5 * type.named, 5 * (type.count - type.named));
    type.text[type.countAt] = static_cast<char>(type.named & 0xFF);
    type.text[type.countAt + 1] = static_cast<char>(type.named >> 8);
  }
  int e = StoreTypeString(type.typeIndex, type.text);
  types_.pop_back();
  return e;
}

int VdebugReader::Act(const VdebugRecord& r, uint32_t& next) {
  uint32_t type = 0;
  std::string t;
  switch (r.tag) {
    case kTagSourceFile: return SourceFile(r);
    case kTagStaticFunction:
    case kTagGlobalFunction: return Function(r);
    case kTagFunctionEnd:
      if (functionLevel_ == 0) return kOk;
      --functionLevel_;
      // The type was stored when the function began, so the count is written into the stored
      // string.
      PatchProcedureCount(functionType_, parameters_);
      return kOk;
    case kTagBlockBegin: return BlockBegin(r, next);
    case kTagBlockEnd:
      if (blockLevel_ == 0) return kOk;
      // Level 1 is the function's own block, whose range came from the function record; only
      // deeper levels have a record in blocks_ to complete.
      if (--blockLevel_ > 0 && !blocks_.empty()) {
        if (ScopeRecord* b = GetScopeRecord(blocks_.back())) {
          b->value = r.start.value;
          b->size = r.Size();
        }
        blocks_.pop_back();
      }
      return kOk;
    case kTagFunctionRange:
      if (functionLevel_ == 0) return kOk;
      // Further code of a function that is not in one piece is merged into its block's range; the
      // end may come from either of two attributes.
      return GrowScopeRange(functionBlock_, r.start.value, r.endForSize.has ? r.endForSize.value : r.endAddress.value);
    case kTagParameter:
    case kTagGlobalVariable:
    case kTagVariable: return Variable(r);
    case kTagStructure: return BeginType(r, false);
    case kTagEnumeration: return BeginType(r, true);
    case kTagMember:
    case kTagEnumerator: return Member(r);
    case kTagTypeEnd: return EndType(next);
    case kTagArray:
      if (int e = TypeOf(r, type)) return e;
      t.push_back(static_cast<char>(kTypeArray));
      AppendSizeLeaf(t, r.Size());
      AppendTypeLeaf(t, kLeafType, type);
      return StoreAt(r, t);
    case kTagProcedureType:
    case kTagAlias:
      if (int e = TypeOf(r, type)) return e;
      // No 'd' and count follow here, unlike a function's own type. An alias has no head at all:
      // its string is just the leaf of the type it stands for.
      if (r.tag == kTagProcedureType) t = {static_cast<char>(kTypeProcedure), static_cast<char>(kLeafProcArgs)};
      AppendTypeLeaf(t, kLeafType, type);
      return StoreAt(r, t);
    default:
      return kOk;  // skipped by its length
  }
}

int VdebugReader::ReadRecord(uint32_t offset, uint32_t& next) {
  if (section_.size() - offset < kHeaderSize) return kReadBadFormat;
  DwarfCursor c(section_.data() + offset, section_.data() + section_.size());
  VdebugRecord r;
  r.offset = offset;
  r.tag = c.U16();
  // The length includes the 6-byte header, and only its low 16 bits are used.
  uint32_t length = c.U32() & 0xFFFF;
  if (length < kHeaderSize || length > section_.size() - offset) return kReadBadFormat;
  r.end = next = offset + length;
  // Narrowed from the section to the record, so that a damaged attribute fails instead of reading
  // into the next record.
  c.end = section_.data() + r.end;
  if (int e = ReadVdebugAttributes(c, r)) return e;
  // The innermost open type decides: a nested type in its first pass goes through Act.
  int e = !types_.empty() && types_.back().pass == 2 ? PassTwo(r, next) : Act(r, next);
  return e == kOk && badName_ ? kReadBadFormat : e;
}

int VdebugReader::Run() {
  const ElfDebugSections& s = gElfSections;
  if (s.entries.size == 0 || s.debugNames.size == 0) return kOk;
  if (!ReadSectionBytes(s.entries, section_)) return kReadBadFormat;
  // One slot for each 16 bytes of the section, and one more for a remainder.
  if (AllocLoaderTable(s.entries.size / kRecordAlignment + 1, kScaleVdebug)) return kReadStoreFull;
  SetStringTable(s.debugNames.offset, s.debugNames.size);
  namesSize_ = s.debugNames.size;
  // next is set by ReadRecord and may lie before offset when a structure starts its second pass.
  // The first error ends the walk.
  for (uint32_t offset = 0, next = 0; offset < section_.size(); offset = next)
    if (int e = ReadRecord(offset, next)) return e;
  return ParametersToPointers();
}

}  // namespace

int ReadVdebug() { return VdebugReader().Run(); }

int ReadVline() {
  const ElfFileSection& lines = gElfSections.lines;
  if (lines.size == 0) return kOk;
  if (lines.size % kLineEntrySize != 0) return kReadBadFormat;
  std::vector<uint8_t> section;
  if (!ReadSectionBytes(lines, section)) return kReadBadFormat;
  uint32_t unit = 0;  // 1-based record of the unit whose module is being filled
  uint32_t base = 0;
  bool atBlockStart = false;
  uint32_t blockStart = 0;
  for (uint32_t at = 0; at < section.size(); at += kLineEntrySize) {
    const uint8_t* e = section.data() + at;
    // Line, address and offset take 12 of the 16 bytes; the rest is not read. A line of 0 makes
    // the entry a marker.
    uint32_t line = GetLittle(e, 4), address = GetLittle(e + 4, 4), offset = GetLittle(e + 8, 4);
    if (line != 0) {
      if (unit == 0) continue;  // before any marker: no module to fill
      // After a marker at 0x1000, offset 0x24 means address 0x1024. The first line after a marker
      // takes the start of the enclosing block instead, if one was found.
      AddLineEntry(line, atBlockStart ? blockStart : base + offset);
      atBlockStart = false;
      continue;
    }
    // A marker: the code position the next entries count from.
    if (address == 1) continue;
    const ScopeRecord* u = unit ? GetScopeRecord(unit - 1) : nullptr;
    // A module is begun only when the address leaves the current unit's range, so successive
    // markers within a unit fill the same module.
    if (!u || !AddressInRange(address, u->value, u->size)) {
      unit = FindScopeOfKind(0, kScopeUnit, address);
      if (unit == 0) return kReadBadFormat;
      char name[256];
      GetNameText(GetScopeRecord(unit - 1)->name, name, sizeof name);
      if (BeginModule(name, nullptr)) return kReadStoreFull;
      gCodeViewKind = kViewKindSource;
    }
    base = address;
    // The 1-based number of the unit is also the 0-based number of the record after it, where the
    // search starts; static records there are passed over.
    uint32_t first = unit;
    while (first < gScopeCount && GetScopeRecord(first)->kind == kScopeStatic) ++first;
    uint32_t block = FindScopeOfKind(first, kScopeBlock, address);
    atBlockStart = block != 0;
    if (block) blockStart = GetScopeRecord(block - 1)->value;
  }
  EndModule();
  return kOk;
}
