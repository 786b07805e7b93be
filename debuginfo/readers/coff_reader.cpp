/*
 * Loads a COFF object: its section bytes go to the target and its symbols and line numbers become
 * scope records, type strings and module line entries. LoadCoffFile runs a fresh CoffReader, which
 * reads the file header, then the sections, then the symbol table. That order matters, because
 * symbols need the string table found by the header step and the line ranges gathered from the
 * sections. Symbols are handled one after another in file order, and unit, function, block depth
 * and open tags are carried between them as member state. A nonzero result from a step ends the
 * load and is passed up.
 */
#include "debuginfo/readers/coff_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/loader_window.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/readers/reader_building.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"

namespace {

constexpr int kOk = 0;
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSymbolSize = 18;
// The window holds 40 entries of 18 bytes, so a symbol with its auxiliary entries may take at most
// 40 entries; SymbolAt rejects a longer one.
constexpr uint32_t kSymbolGroup = 40;
constexpr uint32_t kLineEntrySize = 6;
constexpr uint32_t kLineGroup = 128;
constexpr uint32_t kMaxSections = 256;
constexpr uint32_t kMinOptionalHeader = 28;
constexpr uint32_t kMaxOptionalHeader = 4096;
// Sections with line numbers beyond this many are loaded without their range, so functions whose
// lines lie there get no line entries.
constexpr uint32_t kMaxLineRanges = 128;
// Deeper blocks are still counted in depth_ but get no scope record, which keeps opening and
// closing entries paired.
constexpr uint32_t kRecordedBlockDepth = 10;
constexpr size_t kMaxOpenTags = 32;

enum StorageClass : uint8_t {
  kClassAuto = 1, kClassExternal = 2, kClassStatic = 3, kClassRegister = 4, kClassStructMember = 8,
  kClassArgument = 9, kClassStructTag = 10, kClassUnionMember = 11, kClassUnionTag = 12,
  kClassTypedef = 13, kClassEnumTag = 15, kClassEnumMember = 16, kClassRegisterParameter = 17,
  kClassField = 18, kClassBlock = 100, kClassFunction = 101, kClassEndOfStruct = 102,
  kClassFile = 103,
};
enum BasicType : uint8_t { kBasicStruct = 8, kBasicUnion = 9, kBasicEnum = 10 };
enum DerivedType : uint8_t { kDerivedPointer = 1, kDerivedFunction = 2, kDerivedArray = 3 };

// COFF T_ values to type indexes and sizes (structures, unions and enumerations: their tags).
constexpr uint32_t kBasicTypes[16] = {
    0, kBaseMarker | kBaseInt, kBaseMarker | kBaseChar, kBaseMarker | kBaseShort,
    kBaseMarker | kBaseInt, kBaseMarker | kBaseInt, kBaseMarker | kBaseFloat, kBaseMarker | kBaseDouble,
    0, 0, 0, 0, kBaseMarker | kBaseUChar, kBaseMarker | kBaseUShort, kBaseMarker | kBaseUInt,
    kBaseMarker | kBaseUInt,
};
// Indexed like kBasicTypes. The zeros for structures, unions and enumerations make ConvertCoffType
// take the size from the tag or the auxiliary entry.
constexpr uint32_t kBasicSizes[16] = {0, 0, 1, 2, 4, 4, 4, 8, 0, 0, 0, 0, 1, 2, 4, 4};

// Reader flags.
constexpr uint16_t kSeenFile = 1;
// Set by the first function that has a size and kept for the rest of the load; until then Block
// skips block entries.
constexpr uint16_t kSeenFunction = 2;
// BeginModule has been called for the current unit, so EndUnit owes it an EndModule.
constexpr uint16_t kFileHasLines = 4;

uint32_t Le32(const uint8_t* p) { return GetLittle(p, 4); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(GetLittle(p, 2)); }

// A symbol entry together with its auxiliary entries.
struct CoffSymbol {
  uint32_t index = 0;
  // Points into the reader's symbol window, so it holds only until SymbolAt loads another group.
  const uint8_t* entry = nullptr;
  uint8_t auxCount = 0;

  uint32_t Value() const { return Le32(entry + 8); }
  int16_t Section() const { return static_cast<int16_t>(Le16(entry + 12)); }
  uint16_t Type() const { return Le16(entry + 14); }
  uint8_t Class() const { return entry[16]; }
  const uint8_t* Aux() const { return auxCount ? entry + kSymbolSize : nullptr; }
  // Fields of the first auxiliary entry (0 without one).
  uint32_t AuxTagIndex() const { return auxCount ? Le32(Aux()) : 0; }
  uint16_t AuxLine() const { return auxCount ? Le16(Aux() + 4) : 0; }
  uint16_t AuxSize() const { return auxCount ? Le16(Aux() + 6) : 0; }
  uint32_t AuxFunctionSize() const { return auxCount ? Le32(Aux() + 4) : 0; }
  uint32_t AuxLinePointer() const { return auxCount ? Le32(Aux() + 8) : 0; }
  uint32_t AuxEndIndex() const { return auxCount ? Le32(Aux() + 12) : 0; }
  // Array dimension n, outermost first. There is room for four; a higher n gives 0, which
  // ConvertCoffType treats as an array without a known size.
  uint16_t AuxDimension(uint32_t n) const { return auxCount && n < 4 ? Le16(Aux() + 8 + 2 * n) : 0; }
};

// A structure, union or enumeration whose member list is being read.
struct OpenTag {
  uint32_t typeIndex = 0;
  uint32_t firstMember = 0;  // symbol index
  bool isEnum = false;
  // The type string holds the member types first and the names after them, so a structure's
  // symbols are gone through twice.
  int pass = 1;              // structures: 1 member types, 2 member names
  std::string text;
  // Position in text of the two-byte member count, written as zero by BeginTag and filled in by
  // EndOfTag.
  size_t countAt = 0;
  size_t typesAt = 0;        // where the member types begin
  uint32_t count = 0;        // members whose types were added
  uint32_t named = 0;        // members whose names were added
};

// File offsets of one section's line entries, the end not included.
struct LineRange {
  uint32_t start, end;
};

class CoffReader {
 public:
  int Run(bool readDebugInfo);

 private:
  int ReadCoffHeader();
  int ReadCoffSection(uint32_t n);
  int ReadCoffSymbols();
  int ReadCoffLines(uint32_t startLine);
  int SymbolAt(uint32_t index, CoffSymbol& s);
  std::string GetCoffSymbolName(const CoffSymbol& s, bool keepUnderscore);
  std::string StringTableName(uint32_t offset);
  int ConvertCoffType(uint16_t type, const CoffSymbol& s, uint32_t& out);
  int TagIndex(uint32_t symbolIndex, uint32_t& out);
  // On entry next is the index after the symbol's auxiliary entries. A handler may move it ahead
  // to skip symbols, or back to read a structure's members again.
  int OnSymbol(const CoffSymbol& s, uint32_t& next);
  int OnTagPassTwo(const CoffSymbol& s, uint32_t& next);
  int BeginUnit(const CoffSymbol& s);
  void EndUnit();
  int GlobalOrStatic(const CoffSymbol& s);
  int Local(const CoffSymbol& s);
  int Block(const CoffSymbol& s, uint32_t& next);
  int BeginTag(const CoffSymbol& s, uint32_t next);
  int Member(const CoffSymbol& s);
  int EndOfTag(uint32_t& next);
  int Typedef(const CoffSymbol& s);
  int SkipTo(const CoffSymbol& s, uint32_t& next);
  void UpdateUnitRange();

  // File header.
  uint32_t sectionCount_ = 0, symbolOffset_ = 0, symbolCount_ = 0, optionalSize_ = 0;
  uint32_t stringTable_ = 0, stringTableSize_ = 0;
  bool badName_ = false;  // a name offset past the string table
  std::vector<LineRange> lineRanges_;

  // Symbol window: kSymbolGroup entries from first_.
  uint8_t window_[kSymbolGroup * kSymbolSize];
  uint32_t first_ = 0, windowCount_ = 0;

  uint16_t flags_ = 0;
  bool unitOpen_ = false;
  // Unlike this index, unitBefore_ is 1-based with 0 for none, as EndUnit's use of it shows.
  uint32_t unitRecord_ = 0;     // 0-based
  uint32_t unitBefore_ = 0;     // gLastUnitRecord before the unit record was added
  uint32_t unitEnd_ = 0;        // symbol index where the unit ends
  std::string unitName_;
  bool unitHasRange_ = false;
  uint32_t unitLow_ = 0, unitHigh_ = 0;
  uint32_t depth_ = 0;
  // Scope record of the open block at each depth, so that the closing entry can fill in its size.
  uint32_t blockRecord_[kRecordedBlockDepth] = {};
  // Set by GlobalOrStatic at the function's symbol and used by the .bf and .ef entries that follow
  // it; Local counts the arguments in between.
  uint32_t functionAddress_ = 0, functionType_ = 0, functionLines_ = 0, argumentCount_ = 0;
  // A stack: a tag defined inside another is finished and popped before the outer one's members go
  // on.
  std::vector<OpenTag> tags_;
  bool xg_ = false;
};

// ---- Headers and sections ----

int CoffReader::ReadCoffHeader() {
  uint8_t b[kFileHeaderSize];
  if (!ReadExactly(0, 0, b, sizeof b)) return kReadBadFormat;
  sectionCount_ = Le16(b + 2);
  symbolOffset_ = Le32(b + 8);
  symbolCount_ = Le32(b + 12);
  optionalSize_ = Le16(b + 16);
  // The upper limits also keep the 32-bit sums and products below from overflowing.
  if (sectionCount_ >= kMaxSections || optionalSize_ < kMinOptionalHeader || optionalSize_ >= kMaxOptionalHeader)
    return kReadBadFormat;
  // The optional header is skipped; the section headers follow it.
  if (!InsideFile(kFileHeaderSize + optionalSize_, sectionCount_ * kSectionHeaderSize)) return kReadBadFormat;
  if (symbolCount_ != 0) {
    // The count is compared by division first, since multiplying a huge count by 18 could wrap in
    // 32 bits and pass InsideFile with a small size.
    if (symbolCount_ > gLoaderFileSize / kSymbolSize || !InsideFile(symbolOffset_, symbolCount_ * kSymbolSize))
      return kReadBadFormat;
  }
  // The string table follows the symbols: its size word counts itself.
  stringTable_ = symbolOffset_ + symbolCount_ * kSymbolSize;
  uint8_t size[4];
  uint32_t tableSize = 0;
  // A size word that cannot be read is no error here: the table counts as empty, and the load
  // fails later only if a name refers to it.
  if (symbolCount_ != 0 && ReadExactly(0, stringTable_, size, sizeof size)) {
    tableSize = Le32(size);
    if (!InsideFile(stringTable_, tableSize)) return kReadBadFormat;
  }
  stringTableSize_ = tableSize;
  SetStringTable(stringTable_, tableSize);
  return kOk;
}

int CoffReader::ReadCoffSection(uint32_t n) {
  uint8_t b[kSectionHeaderSize];
  if (!ReadExactly(0, kFileHeaderSize + optionalSize_ + n * kSectionHeaderSize, b, sizeof b)) return kReadBadFormat;
  uint32_t physical = Le32(b + 8), virtualAddress = Le32(b + 12), size = Le32(b + 16);
  uint32_t data = Le32(b + 20), lines = Le32(b + 28), lineCount = Le16(b + 34);
  // A section without file data, such as uninitialized storage, has nothing to download.
  if (data != 0 && size != 0) {
    if (!InsideFile(data, size)) return kReadBadFormat;
    // The virtual address wins; the physical one serves when it is 0.
    if (gLoadVariant != kLoadDebugOnly) DownloadBytes(data, virtualAddress ? virtualAddress : physical, size);
  }
  if (lines != 0 && lineCount != 0 && lineRanges_.size() < kMaxLineRanges) {
    if (!InsideFile(lines, lineCount * kLineEntrySize)) return kReadBadFormat;
    lineRanges_.push_back({lines, lines + lineCount * kLineEntrySize});
  }
  return kOk;
}

// ---- Symbols ----

int CoffReader::SymbolAt(uint32_t index, CoffSymbol& s) {
  if (index >= symbolCount_) return kReadBadFormat;
  auto load = [&] {
    windowCount_ = std::min(kSymbolGroup, symbolCount_ - index);
    first_ = index;
    return ReadExactly(0, symbolOffset_ + index * kSymbolSize, window_, windowCount_ * kSymbolSize);
  };
  if (index < first_ || index >= first_ + windowCount_) {
    if (!load()) return kReadBadFormat;
  }
  const uint8_t* e = window_ + (index - first_) * kSymbolSize;
  uint8_t aux = e[17];
  // With entries 0 to 39 loaded, symbol 39 with one auxiliary entry would need entry 40, so the
  // window is loaded again starting at 39 and the symbol becomes its first entry.
  if (index + 1 + aux > first_ + windowCount_) {
    if (!load()) return kReadBadFormat;
    e = window_;
  }
  // A symbol and its auxiliary entries stay together in one group.
  if (1u + aux > windowCount_) return kReadBadFormat;
  s = CoffSymbol{index, e, aux};
  return kOk;
}

std::string CoffReader::StringTableName(uint32_t offset) {
  // The caller gets an empty name and goes on; ReadCoffSymbols checks badName_ after the symbol
  // and fails the load.
  if (offset >= stringTableSize_) {
    badName_ = true;
    return std::string();
  }
  return ReadStringTableEntry(offset);
}

std::string CoffReader::GetCoffSymbolName(const CoffSymbol& s, bool keepUnderscore) {
  std::string name;
  // Four zero bytes mean that the next four hold an offset into the string table. Otherwise the
  // name stands in the entry itself, up to 8 characters and without a terminator when it fills
  // them.
  if (Le32(s.entry) == 0) {
    name = StringTableName(Le32(s.entry + 4));
  } else {
    name.assign(reinterpret_cast<const char*>(s.entry), strnlen(reinterpret_cast<const char*>(s.entry), 8));
  }
  // Names with a leading dot count as no name; GlobalOrStatic drops an external symbol for that.
  if (!name.empty() && name[0] == '.') return std::string();
  return keepUnderscore ? name : WithoutUnderscore(name);
}

// The type index given to the tag at a symbol index; a slot still empty gets the next free
// index at once.
int CoffReader::TagIndex(uint32_t symbolIndex, uint32_t& out) {
  uint32_t* slot = symbolIndex < symbolCount_ ? GetLoaderTableEntry(symbolIndex) : nullptr;
  if (!slot) return kReadBadFormat;
  // A type may refer to a tag that is read later. Reserving the index here lets both use the same
  // one, whichever comes first.
  if (*slot == 0) *slot = NewTypeIndex();
  out = *slot;
  return kOk;
}

// Turns a COFF type word into a type index. The low 4 bits are the basic type, followed by six
// 2-bit groups with the outermost derivation lowest. For 0x74 the basic type is 4 (int), group 0
// an array and group 1 a pointer: the loop below builds the pointer first and then the array of
// it. An out of 0 with kOk means that the type has no usable size.
int CoffReader::ConvertCoffType(uint16_t type, const CoffSymbol& s, uint32_t& out) {
  uint32_t basic = type & 0xF;
  uint32_t t = kBasicTypes[basic];
  uint32_t size = kBasicSizes[basic];
  int groups[6];
  int innermost = -1, arrays = 0;
  uint32_t dimensions = 1;
  for (int g = 0; g < 6; ++g) {
    groups[g] = (type >> (4 + 2 * g)) & 3;
    if (groups[g] != 0) innermost = g;
    // A missing dimension counts as 1, so the product can serve as a divisor below.
    if (groups[g] == kDerivedArray) dimensions *= std::max<uint32_t>(s.AuxDimension(static_cast<uint32_t>(arrays++)), 1);
  }
  if (basic == kBasicStruct || basic == kBasicUnion || basic == kBasicEnum) {
    if (!s.Aux()) {
      // Without an auxiliary entry there is no tag to refer to, so the type falls back to a 4-byte
      // int.
      t = kBaseMarker | kBaseInt;
      size = 4;
    } else {
      if (int r = TagIndex(s.AuxTagIndex(), t)) return r;
      // Known once the tag is read; before that the auxiliary size covers the whole array.
      size = GetTypeSize(t);
      // For an array of 10 structures with an auxiliary size of 120 this gives 12 for one element.
      if (size == 0) size = s.AuxSize() / dimensions;
    }
  }
  // Works from the innermost derivation outwards, each new type string referring to the index made
  // before it. For int [2][3] the inner array takes 3 * 4 = 12 bytes and the outer one 2 * 12 =
  // 24.
  for (int g = innermost; g >= 0; --g) {
    std::string text;
    switch (groups[g]) {
      case kDerivedPointer:
        text = {static_cast<char>(kTypePointer), static_cast<char>(kPointerLetter4)};
        AppendTypeLeaf(text, kLeafType, t);
        size = 4;
        break;
      case kDerivedFunction:
        // The argument count is not known yet; Block hands it to PatchProcedureCount for this type
        // when the function ends.
        text = {static_cast<char>(kTypeProcedure), static_cast<char>(kLeafProcArgs)};
        AppendTypeLeaf(text, kLeafType, t);
        text += 'd';
        text += '\0';
        size = 0;
        break;
      case kDerivedArray: {
        // The dimension of this group: the array groups outside it come first in x_dimen.
        uint32_t outer = 0;
        for (int h = 0; h < g; ++h) outer += groups[h] == kDerivedArray;
        // Computed in 64 bits so that a size beyond 32 bits is noticed. Such an array, or one of
        // size 0, yields type 0 instead of an error.
        uint64_t total = uint64_t{size} * s.AuxDimension(outer);
        if (total == 0 || total > 0xFFFFFFFFu) {
          out = 0;
          return kOk;
        }
        size = static_cast<uint32_t>(total);
        text = {static_cast<char>(kTypeArray)};
        AppendSizeLeaf(text, size);
        AppendTypeLeaf(text, kLeafType, t);
        break;
      }
      default:
        continue;
    }
    t = NewTypeIndex();
    if (StoreTypeString(t, text)) return kReadStoreFull;
  }
  out = t;
  return kOk;
}

// ---- Units ----

void CoffReader::UpdateUnitRange() {
  ScopeRecord* u = GetScopeRecord(unitRecord_);
  if (!u) return;
  u->value = unitLow_;
  u->size = unitHigh_ > unitLow_ ? unitHigh_ - unitLow_ : 0;
}

// Starts the unit of a ".file" symbol. The previous unit is ended first, because both use the same
// unit members.
int CoffReader::BeginUnit(const CoffSymbol& s) {
  EndUnit();
  std::string name;
  if (const uint8_t* aux = s.Aux()) {
    // The file name is stored like a symbol name, but with room for 14 characters in the auxiliary
    // entry.
    if (Le32(aux) == 0) name = StringTableName(Le32(aux + 4));
    else name.assign(reinterpret_cast<const char*>(aux), strnlen(reinterpret_cast<const char*>(aux), 14));
  }
  unitName_ = name;
  unitBefore_ = gLastUnitRecord;
  unitRecord_ = gScopeCount;
  // The scope record gets the file-name part only; the full name stays in unitName_ for
  // BeginModule.
  const char* part = GetFileNamePart(name.c_str());
  uint32_t nameId = *part ? InternName(part) : 0;
  if ((*part && nameId == 0) || AddScopeRecord(ScopeRecord{kScopeUnit, 0, 0, 0, 0, nameId, 0}))
    return kReadStoreFull;
  // The value is the index of the next ".file"; the last one may point back to the first.
  unitEnd_ = s.Value() > s.index ? s.Value() : symbolCount_;
  unitOpen_ = true;
  unitHasRange_ = false;
  unitLow_ = unitHigh_ = 0;
  depth_ = 0;
  flags_ = static_cast<uint16_t>((flags_ | kSeenFile) & ~kFileHasLines);
  return kOk;
}

void CoffReader::EndUnit() {
  if (!unitOpen_) return;
  unitOpen_ = false;
  if (flags_ & kFileHasLines) EndModule();
  flags_ = static_cast<uint16_t>(flags_ & ~kFileHasLines);
  // A unit that got no record of its own is taken away again.
  if (gScopeCount == unitRecord_ + 1) {
    gScopeCount = unitRecord_;
    gLastUnitRecord = unitBefore_;
    if (ScopeRecord* before = unitBefore_ ? GetScopeRecord(unitBefore_ - 1) : nullptr) before->link = 0;
  }
}

// ---- Symbols by storage class ----

int CoffReader::GlobalOrStatic(const CoffSymbol& s) {
  uint32_t type = 0;
  if (int r = ConvertCoffType(s.Type(), s, type)) return r;
  bool isFunction = ((s.Type() >> 4) & 3) == kDerivedFunction;
  // A size in the auxiliary entry marks a function definition; a mere declaration must not replace
  // the function that the next .bf belongs to.
  if (isFunction && s.AuxFunctionSize() != 0) {
    functionAddress_ = s.Value();
    functionLines_ = s.AuxLinePointer();
    functionType_ = type;
    argumentCount_ = 0;
    flags_ |= kSeenFunction;
  }
  if (s.Class() == kClassExternal) {
    // An undefined symbol has no address of its own.
    std::string name = GetCoffSymbolName(s, true);
    if (s.Section() == 0 || name.empty()) return kOk;
    return AddSymbol(name.c_str(), s.Value(), type) ? kReadStoreFull : kOk;
  }
  // At depth 0 the static stands outside the functions, so the block chain still open is ended
  // before its record is added. In a block it normally stays within that block; under the XG
  // format one in section 3 ends the chain there too.
  if ((xg_ && s.Section() == 3) || depth_ == 0) {
    if (isFunction) CloseBlockChain(gScopeCount);
    else if (gLastBlockRecord != 0 && AddEndRecord()) return kReadStoreFull;
  }
  return AddNamedScopeRecord(kScopeStatic, type, s.Value(), GetCoffSymbolName(s, false).c_str()) ? kReadStoreFull : kOk;
}

int CoffReader::Local(const CoffSymbol& s) {
  uint8_t c = s.Class();
  // Counted before the tests below, so that an argument that gets no record still counts in the
  // procedure type.
  if (c == kClassArgument || c == kClassRegisterParameter) ++argumentCount_;
  if (depth_ == 0) return kOk;
  uint32_t type = 0;
  if (int r = ConvertCoffType(s.Type(), s, type)) return r;
  if (type == 0) return kOk;
  uint16_t kind = c == kClassRegister || c == kClassRegisterParameter ? kScopeRegister : kScopeFrame;
  return AddNamedScopeRecord(kind, type, s.Value(), GetCoffSymbolName(s, false).c_str()) ? kReadStoreFull : kOk;
}

// The symbols up to the entry's x_endndx are passed over; the index must lie ahead.
int CoffReader::SkipTo(const CoffSymbol& s, uint32_t& next) {
  if (!s.Aux()) return kOk;
  uint32_t end = s.AuxEndIndex();
  // An index that does not lie ahead would make ReadCoffSymbols go over the same symbols again
  // without end.
  if (end <= s.index || end > symbolCount_) return kReadBadFormat;
  next = end;
  return kOk;
}

// .bb and .bf open a block, .eb and .ef close the block at their depth.
int CoffReader::Block(const CoffSymbol& s, uint32_t& next) {
  bool function = s.Class() == kClassFunction;
  // The second letter of the entry's name tells opening from closing: .bb and .bf have 'b', .eb
  // and .ef have 'e'. Others are ignored.
  char second = static_cast<char>(s.entry[1]);
  if (second == 'b') {
    if ((flags_ & (kSeenFile | kSeenFunction)) != (kSeenFile | kSeenFunction)) return SkipTo(s, next);
    // A new function starts at depth 0 even if blocks of the one before were left open.
    if (function) depth_ = 0;
    // The .bf entry may lie behind the function's first instructions; the block must cover those
    // too.
    uint32_t start = function ? std::min(s.Value(), functionAddress_) : s.Value();
    if (depth_ < kRecordedBlockDepth) {
      blockRecord_[depth_] = gScopeCount;
      if (AddScopeRecord(ScopeRecord{kScopeBlock, start, 0, 0, 0, 0, 0})) return kReadStoreFull;
    }
    ++depth_;
    if (!function) return kOk;
    // The first function sets both ends of the unit's range to its start; a later one can only
    // lower the start here, and its .ef raises the end.
    if (!unitHasRange_ || start < unitLow_) {
      unitHigh_ = unitHasRange_ ? unitHigh_ : start;
      unitLow_ = start;
      unitHasRange_ = true;
      UpdateUnitRange();
    }
    if (gLoadedCodeStart == 0 || start < gLoadedCodeStart) gLoadedCodeStart = start;
    return ReadCoffLines(s.AuxLine());
  }
  if (second != 'e' || depth_ == 0) return kOk;
  // Lowered before use, so that the index is the one the matching opening entry stored its record
  // under.
  --depth_;
  // The closing address belongs to the block: a start of 0x100 and an .ef at 0x13F give a size of
  // 0x40.
  uint32_t end = s.Value() + 1;
  if (depth_ < kRecordedBlockDepth) {
    ScopeRecord* b = GetScopeRecord(blockRecord_[depth_]);
    if (b) b->size = end > b->value ? end - b->value : 0;
  }
  if (!function) return kOk;
  if (unitHasRange_ && end > unitHigh_) {
    unitHigh_ = end;
    UpdateUnitRange();
  }
  if (end > gLoadedCodeSize) gLoadedCodeSize = end;
  PatchProcedureCount(functionType_, argumentCount_);
  return kOk;
}

// Opens a tag and writes the head of its type string. The members that follow are added by Member
// until the end-of-structure entry.
int CoffReader::BeginTag(const CoffSymbol& s, uint32_t next) {
  if (tags_.size() >= kMaxOpenTags) return kReadBadFormat;
  OpenTag tag;
  if (int r = TagIndex(s.index, tag.typeIndex)) return r;
  tag.firstMember = next;
  tag.isEnum = s.Class() == kClassEnumTag;
  std::string& t = tag.text;
  if (tag.isEnum) {
    AppendEnumHead(t, s.AuxSize());
  } else {
    t.push_back(static_cast<char>(kTypeStruct));
    AppendSizeLeaf(t, s.AuxSize());
    t.push_back(static_cast<char>(kLeafSize16));
    tag.countAt = t.size();
    t.append(2, '\0');
  }
  AppendNameLeaf(t, GetCoffSymbolName(s, false));
  tag.typesAt = t.size();
  tags_.push_back(std::move(tag));
  return kOk;
}

int CoffReader::Member(const CoffSymbol& s) {
  if (tags_.empty()) return kOk;
  OpenTag& tag = tags_.back();
  // Once the string is full, further members are left out without an error.
  if (tag.text.size() >= kMaxBuiltTypeString) return kOk;
  if (tag.isEnum) {
    if (s.Class() != kClassEnumMember) return kOk;
    AppendEnumerator(tag.text, GetCoffSymbolName(s, false), s.Value());
    return kOk;
  }
  if (s.Class() == kClassEnumMember) return kOk;
  uint32_t type = 0;
  if (int r = ConvertCoffType(s.Type(), s, type)) return r;
  // A member whose type could not be built is entered as int, so that the types and the names
  // added in pass 2 stay in step.
  AppendTypeLeaf(tag.text, kLeafType, type ? type : kBaseMarker | kBaseInt);
  ++tag.count;
  return kOk;
}

// The second pass over a structure's members: the names and the places.
int CoffReader::OnTagPassTwo(const CoffSymbol& s, uint32_t& next) {
  OpenTag& tag = tags_.back();
  switch (s.Class()) {
    case kClassStructTag:
    case kClassUnionTag:
    case kClassEnumTag:
      return SkipTo(s, next);  // a nested tag was read in the first pass
    case kClassEndOfStruct:
      return EndOfTag(next);
    case kClassStructMember:
    case kClassUnionMember:
    case kClassField:
      break;
    default:
      return kOk;
  }
  std::string& t = tag.text;
  std::string name = GetCoffSymbolName(s, false);
  // A name needs a type from pass 1 to go with it, and 16 bytes are kept free for the member's
  // place.
  if (tag.named >= tag.count || t.size() + name.size() + 16 >= kMaxBuiltTypeString) return kOk;
  AppendNameLeaf(t, name);
  if (s.Class() == kClassField) {
    // The value is the bit offset from the structure's start: the field is placed in the unit
    // of its own storage size.
    uint32_t width = s.AuxSize();
    if (width == 0 || width > 32) return kReadBadFormat;
    uint32_t storage = kBasicSizes[s.Type() & 0xF];
    if (storage != 1 && storage != 2) storage = 4;
    // A value of 50 with 2-byte storage gives byte offset 6 and bit 2; with 4-byte storage it
    // gives byte offset 4 and bit 18.
    uint32_t offset = s.Value() / 8 / storage * storage;
    t.push_back(static_cast<char>(kLeafBitField));
    if (offset != 0) AppendTypeLeaf(t, kLeafNumber32, offset);
    t.push_back(static_cast<char>(width));
    t.push_back(static_cast<char>(s.Value() - offset * 8));
  } else {
    AppendNumberLeaf(t, s.Value());
  }
  ++tag.named;
  return kOk;
}

int CoffReader::EndOfTag(uint32_t& next) {
  if (tags_.empty()) return kReadBadFormat;
  OpenTag& tag = tags_.back();
  if (!tag.isEnum && tag.pass == 1) {
    tag.pass = 2;
    // Sends ReadCoffSymbols back to the first member. As pass is now 2, the next end entry at this
    // level finishes the tag.
    next = tag.firstMember;
    return kOk;
  }
  // A type leaf takes 5 bytes in the string: with 10 types and 8 names, the 10 bytes from typesAt
  // + 40 are erased. The count written is that of the names.
  if (!tag.isEnum) {
    // Members whose names found no room leave their types behind.
    tag.text.erase(tag.typesAt + 5 * tag.named, 5 * (tag.count - tag.named));
    tag.text[tag.countAt] = static_cast<char>(tag.named & 0xFF);
    tag.text[tag.countAt + 1] = static_cast<char>(tag.named >> 8);
  }
  int r = StoreTypeString(tag.typeIndex, tag.text);
  tags_.pop_back();
  return r;
}

// Nothing refers to a typedef, so it takes no loader-table slot: two symbol entries share one,
// and a typedef's would clobber the slot of a tag right after it.
int CoffReader::Typedef(const CoffSymbol& s) {
  uint32_t type = 0;
  if (int r = ConvertCoffType(s.Type(), s, type)) return r;
  std::string t;
  AppendTypeLeaf(t, kLeafType, type);
  return StoreTypeString(NewTypeIndex(), t);
}

int CoffReader::OnSymbol(const CoffSymbol& s, uint32_t& next) {
  // While the names of a structure are gathered, the symbols must not reach the handlers below,
  // which would enter nested tags a second time.
  if (!tags_.empty() && tags_.back().pass == 2) return OnTagPassTwo(s, next);
  uint16_t basic = s.Type() & 0xF;
  switch (s.Class()) {
    case kClassFile: return BeginUnit(s);
    case kClassExternal: return GlobalOrStatic(s);
    // Statics without a basic type, as section symbols are, get no record.
    case kClassStatic: return basic ? GlobalOrStatic(s) : kOk;
    case kClassAuto:
    case kClassArgument:
    case kClassRegister:
    case kClassRegisterParameter: return Local(s);
    case kClassBlock:
    case kClassFunction: return Block(s, next);
    case kClassStructTag:
    case kClassUnionTag: return basic == kBasicStruct || basic == kBasicUnion ? BeginTag(s, next) : kOk;
    case kClassEnumTag: return BeginTag(s, next);
    case kClassStructMember:
    case kClassUnionMember:
    case kClassField:
    case kClassEnumMember: return Member(s);
    case kClassEndOfStruct: return EndOfTag(next);
    case kClassTypedef: return Typedef(s);
    default: return kOk;
  }
}

int CoffReader::ReadCoffSymbols() {
  if (symbolCount_ == 0) return kOk;
  // One slot serves two symbol entries. A tag with its auxiliary entry fills two, so tags do not
  // collide.
  if (AllocLoaderTable(symbolCount_ / 2 + 1, kScaleCoff)) return kReadStoreFull;
  for (uint32_t i = 0; i < symbolCount_;) {
    // Checked before the symbol is read, so a symbol at unitEnd_ no longer counts to the old unit.
    if (unitOpen_ && i >= unitEnd_) EndUnit();
    CoffSymbol s;
    if (int r = SymbolAt(i, s)) return r;
    uint32_t next = i + 1 + s.auxCount;
    if (int r = OnSymbol(s, next)) return r;
    if (badName_) return kReadBadFormat;
    i = next;
  }
  EndUnit();
  return kOk;
}

// ---- Line numbers ----

int CoffReader::ReadCoffLines(uint32_t startLine) {
  const LineRange* range = nullptr;
  for (const LineRange& r : lineRanges_)
    if (functionLines_ >= r.start && functionLines_ < r.end) range = &r;
  // A function without lines has offset 0, which lies in no range, since ranges start at nonzero
  // offsets.
  if (!range) return kOk;
  // The first entry names the function; the list ends at the next one's (line 0).
  struct Entry {
    uint32_t address, line;
  };
  std::vector<Entry> entries;
  uint8_t group[kLineGroup * kLineEntrySize];
  bool ended = false;
  // The condition leaves room for at least one whole entry, so n is not 0 and the loop advances.
  for (uint32_t at = functionLines_ + kLineEntrySize; !ended && at + kLineEntrySize <= range->end;) {
    uint32_t n = std::min(kLineGroup, (range->end - at) / kLineEntrySize);
    if (!ReadExactly(2, at, group, n * kLineEntrySize)) return kReadBadFormat;
    for (uint32_t i = 0; i < n && !ended; ++i) {
      const uint8_t* e = group + i * kLineEntrySize;
      entries.push_back({Le32(e), Le16(e + 4)});
      ended = entries.back().line == 0;
    }
    at += n * kLineEntrySize;
  }
  // The module is begun at the unit's first function with a line range, so a unit without lines
  // gets none.
  if (!(flags_ & kFileHasLines)) {
    if (BeginModule(unitName_.c_str(), nullptr)) return kReadStoreFull;
    flags_ |= kFileHasLines;
    gCodeViewKind = kViewKindSource;
  }
  // The function's address belongs to its opening line; entries with that address are skipped
  // below.
  if (startLine != 0) AddLineEntry(startLine, functionAddress_);
  for (size_t i = 0; i < entries.size() && entries[i].line != 0; ++i) {
    const Entry& e = entries[i];
    // Of several neighbouring entries at one address the last one stays, as the others have no
    // code of their own.
    bool sameAsNext = i + 1 < entries.size() && entries[i + 1].line != 0 && entries[i + 1].address == e.address;
    uint32_t line = startLine - 1 + e.line;
    if (e.address == functionAddress_ || sameAsNext || line == 0) continue;
    AddLineEntry(line, e.address);
  }
  return kOk;
}

int CoffReader::Run(bool readDebugInfo) {
  xg_ = ObjectFormat == kFormatXG;
  int r = ReadCoffHeader();
  for (uint32_t n = 0; r == kOk && n < sectionCount_; ++n) r = ReadCoffSection(n);
  if (r != kOk) return r;
  // A section's line count has only 16 bits. With a single range, its end is taken from the start
  // of the symbol table instead, so entries beyond that count can still be reached.
  if (lineRanges_.size() == 1 && symbolCount_ != 0 && symbolOffset_ > lineRanges_[0].start)
    lineRanges_[0].end = symbolOffset_;
  if (readDebugInfo && (r = ReadCoffSymbols())) return r;
  uint32_t start = 0;
  // Looked up after the symbols, which may have just defined it. The program counter stays as it
  // was when the lookup fails or when only debug information is loaded.
  if (gLoadVariant != kLoadDebugOnly && LookupSymbolAddressPlain("__start", &start)) gTargetRegs[kRowPc] = start;
  return kOk;
}

}  // namespace

int LoadCoffFile(bool readDebugInfo) {
  gDebugInfoKind = kDebugInfoCoff;
  CloseSourceFiles();
  int r = CoffReader().Run(readDebugInfo);
  // Reached after a failed read as well, so the reader's files do not stay open.
  CloseReaderFiles();
  return r;
}
