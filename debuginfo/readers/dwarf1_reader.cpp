/*
 * Turns the DWARF 1 entries of ".debug" into type strings, scope records and symbol types, and the
 * tables of ".line" into module lines. Run loads the section and steps through it; ReadEntry
 * closes the open entries that end there, gathers the attributes into a Dwarf1Entry and lets
 * ActOnEntry choose the handler by tag. Procedures and structures grow their type string in an
 * OpenEntry while their children are read, and CloseEntry stores it. The loader table ties section
 * offsets to type indexes and must exist before the first entry is read. The line functions work
 * from gElfSections and the open file.
 */
#include "debuginfo/readers/dwarf1_reader.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/readers/dwarf2_forms.h"
#include "debuginfo/readers/dwarf2_line.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/readers/reader_building.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"
#include "target/memory/memory_access.h"

namespace {

constexpr int kOk = 0;
// Limits the nesting depth, so a malformed file cannot grow the stack of open entries without end.
constexpr size_t kMaxOpenEntries = 128;
constexpr uint32_t kMaxStructures = 32;
constexpr size_t kMaxLocationStack = 16;
constexpr uint32_t kNullEntryLimit = 8;  // shorter entries are padding
constexpr uint32_t kLineHeaderSize = 8;
constexpr uint32_t kLineEntrySize = 10;
// Entries handled per read: 409 entries of 10 bytes are 4090 bytes, and the one looked at ahead
// makes 4100.
constexpr uint32_t kLineGroup = 409;
constexpr uint16_t kNoPosition = 0xFFFF;
constexpr uint32_t kVoidResult = kBaseMarker | kBaseInt;  // a subroutine without a type returns int
constexpr uint32_t kIncompleteStructType = kBaseMarker | kBaseUInt;
constexpr size_t kMaxEnumString = 32640;

enum Dwarf1Tag : uint16_t {
  kD1ArrayType = 0x01, kD1ClassType = 0x02, kD1EnumerationType = 0x04, kD1FormalParameter = 0x05,
  kD1GlobalSubroutine = 0x06, kD1GlobalVariable = 0x07, kD1LexicalBlock = 0x0B, kD1LocalVariable = 0x0C,
  kD1Member = 0x0D, kD1CompileUnit = 0x11, kD1StructureType = 0x13, kD1Subroutine = 0x14,
  kD1SubroutineType = 0x15, kD1Typedef = 0x16, kD1UnionType = 0x17, kD1Inheritance = 0x1C,
  kD1InlinedSubroutine = 0x1D, kD1CommonType = 0x4080,
};

// Attribute names: the attribute code without its form (code >> 4).
enum Dwarf1Attribute : uint16_t {
  kD1Sibling = 0x001, kD1Location = 0x002, kD1Name = 0x003, kD1FundType = 0x005, kD1ModFundType = 0x006,
  kD1UserDefType = 0x007, kD1ModUserDefType = 0x008, kD1SubscrData = 0x00A, kD1ByteSize = 0x00B,
  kD1BitOffset = 0x00C, kD1BitSize = 0x00D, kD1ElementList = 0x00F, kD1StmtList = 0x010, kD1LowPc = 0x011,
  kD1HighPc = 0x012, kD1MemberOf = 0x014, kD1CompDir = 0x01B, kD1AbstractOrigin = 0x02B, kD1Virtual = 0x030,
  kD1BodyBegin = 0x804, kD1BodyEnd = 0x805,  // GNU extensions
};

enum Dwarf1Form : uint8_t {
  kD1Addr = 1, kD1Ref = 2, kD1Block2 = 3, kD1Block4 = 4, kD1Data2 = 5, kD1Data4 = 6, kD1Data8 = 7, kD1String = 8,
};

enum LocationOperation : uint8_t {
  kOpReg = 1, kOpBaseReg = 2, kOpAddr = 3, kOpConst = 4, kOpDeref2 = 5, kOpDeref4 = 6, kOpAdd = 7,
};
enum Modifier : uint8_t { kModPointerTo = 1, kModReferenceTo = 2 };
enum SubscriptFormat : uint8_t { kFmtUserTypes = 4, kFmtElementType = 8 };

// FT_ codes 0 to 23; the codes above are chars.
constexpr uint8_t kFundamentalTypes[24] = {
    0, 0x80, 0x80, 0x84, 0x81, 0x81, 0x85, 0x82, 0x82, 0x86, 0x82, 0x82,
    0x86, 0, 0x88, 0x89, 0x89, 0, 0, 0, 0x8F, 0x8E, 0, 0,
};

// One attribute value as its form delivers it.
struct FormValue {
  // For an 8-byte value this is the low half; the high half is read and dropped.
  uint32_t number = 0;
  const uint8_t* bytes = nullptr;  // blocks and strings
  // Set for blocks only; a string ends at its zero byte.
  uint32_t length = 0;
};

struct Dwarf1Entry {
  uint32_t offset = 0, end = 0;  // the entry's own bytes
  uint16_t tag = 0;
  Optional32 sibling;
  bool named = false;
  std::string name;
  Optional32 lowPc, highPc, byteSize, bitOffset, bitSize, stmtList, bodyBegin, bodyEnd;
  Optional32 type;
  bool typeFromOrigin = false;
  bool hasLocation = false, emptyLocation = false;
  // Kind and value as they stand without a location attribute; ReadDwarf1Location overwrites both.
  uint16_t kind = kScopeStatic;
  uint32_t value = 0xFFFFFFFF;
  // 0 is the frame base, otherwise the register number plus one, so that register 0 can be told
  // from no register.
  uint32_t baseRegister = 0;
  // Element and subscript pointers lead into debug_, which must not change while an entry is in
  // use.
  const uint8_t* elements = nullptr;
  uint32_t elementsLength = 0;
  const uint8_t* subscripts = nullptr;
  uint32_t subscriptsLength = 0;
  bool hasCompDir = false;
  std::string compDir;
  bool isMember = false, isVirtual = false;
};

enum class Building : uint8_t { kNothing, kProcedure, kStructure };

// An entry whose children are still being read. Children append to the text of their parent and
// raise its count; the text becomes a stored type only when the entry closes.
struct OpenEntry {
  uint16_t tag = 0;
  uint32_t end = 0;  // where its children end
  // Set for an -XCW subroutine outside its unit. Children inherit it: their attributes are still
  // parsed, but no handler runs for them.
  bool skipped = false;
  bool isFunction = false;  // a subroutine with its block record
  Building building = Building::kNothing;
  uint32_t typeIndex = 0;
  std::string text;
  // Where in the text the count stands. Zero bytes hold the place until the number of children is
  // known.
  size_t countAt = 0;
  uint32_t count = 0;  // members or parameters
};

class Dwarf1Reader {
 public:
  int Run();
  int ReadDwarf1Lines(uint32_t offset, const char* name);

 private:
  int ReadEntry(uint32_t offset, uint32_t& next);
  int ReadDwarf1Attributes(DwarfCursor& c, Dwarf1Entry& e);
  int ReadTypeAttribute(uint16_t attribute, const FormValue& v, Optional32& type);
  int ReadDwarf1Location(const uint8_t* p, uint32_t length, Dwarf1Entry& e);
  int ReadDwarf1TypeModifiers(const uint8_t* p, uint32_t length, bool userDefined, Optional32& type);
  int ReadDwarf1Subscripts(const Dwarf1Entry& e);
  int IndexOf(uint32_t offset, uint32_t& out);
  int ActOnEntry(Dwarf1Entry& e, OpenEntry& open);
  int CloseEntry();
  int CompileUnit(const Dwarf1Entry& e);
  int Subroutine(const Dwarf1Entry& e, OpenEntry& open);
  int Variable(const Dwarf1Entry& e);
  int GlobalVariable(const Dwarf1Entry& e);
  int Structure(const Dwarf1Entry& e, bool hasChildren, OpenEntry& open);
  int Member(const Dwarf1Entry& e);
  int Enumeration(const Dwarf1Entry& e);
  OpenEntry* Parent() { return open_.empty() ? nullptr : &open_.back(); }
  bool InsideFunction() const;
  bool InsideUnit(uint32_t low, uint32_t high) const;
  std::string VariableName(const std::string& name) const {
    return gUnderscoreMode ? name : WithoutUnderscore(name);
  }

  std::vector<uint8_t> debug_;
  std::vector<OpenEntry> open_;
  // Structures open at the same time, not in total: Structure raises it and CloseEntry lowers it.
  uint32_t structures_ = 0;
  // Index of the unit's scope record; its range decides which subroutines belong to the unit.
  uint32_t unitRecord_ = 0;
  bool unitOpen_ = false, unitGrows_ = false;
  // The first type index free when the walk began; types below it were in the table before.
  uint32_t firstProgramType_ = kFirstTableType;
  bool xg_ = false, xcw_ = false, sourceInfo_ = false;
  bool moduleOpen_ = false;
  // Offsets of the line tables met so far, kept under -XCW only.
  std::set<uint32_t> tablesRead_;
};

// ---- Attributes ----

bool ReadFormValue(DwarfCursor& c, uint8_t form, FormValue& v) {
  // An unknown form is an error, because without its length the attributes behind it cannot be
  // found.
  switch (form) {
    case kD1Addr:
    case kD1Ref:
    case kD1Data4: v.number = c.U32(); break;
    case kD1Data2: v.number = c.U16(); break;
    case kD1Data8:
      v.number = c.U32();
      c.U32();
      break;
    case kD1Block2:
    case kD1Block4:
      v.length = form == kD1Block2 ? c.U16() : c.U32();
      v.bytes = c.Take(v.length);
      break;
    case kD1String:
      v.bytes = reinterpret_cast<const uint8_t*>(c.CString());
      break;
    default: return false;
  }
  return !c.failed;
}

// The type index of the entry at an offset of ".debug"; an entry not read yet gets the next
// free index at once, so forward references cost no second pass.
int Dwarf1Reader::IndexOf(uint32_t offset, uint32_t& out) {
  // A slot of 0 means that no index was given yet. The offset is checked against the section
  // first, since references come straight from the file.
  uint32_t* slot = offset < debug_.size() ? GetLoaderTableEntry(offset) : nullptr;
  if (!slot) return kReadBadFormat;
  if (*slot == 0) *slot = NewTypeIndex();
  out = *slot;
  return kOk;
}

// The block holds one byte per modifier and then the type: 2 bytes for a fundamental type, 4 for a
// reference to an entry. The modifiers are applied from the last byte to the first, each new type
// wrapping the previous one. Bytes 1, 2 and a type thus build the reference to the type first and
// then a pointer to that reference.
int Dwarf1Reader::ReadDwarf1TypeModifiers(const uint8_t* p, uint32_t length, bool userDefined, Optional32& type) {
  uint32_t typeBytes = userDefined ? 4 : 2;
  if (length < typeBytes) return kReadBadFormat;
  uint32_t count = length - typeBytes;
  DwarfCursor c(p + count, p + length);
  uint32_t t = 0;
  if (userDefined) {
    if (int r = IndexOf(c.U32(), t)) return r;
  } else {
    t = Dwarf1FundamentalType(c.U16());
  }
  // The modifier next to the type applies first.
  for (uint32_t i = count; i-- > 0;) {
    if (p[i] == kModPointerTo) {
      t = AddPointerTypeChain(1, t);
      // A pointer type has an index in the table, so a result below the first table index means it
      // could not be stored.
      if (t < kFirstTableType) return kReadStoreFull;
    } else if (p[i] == kModReferenceTo) {
      std::string text{static_cast<char>(kTypePointer), static_cast<char>(kReferenceLetter)};
      AppendTypeLeaf(text, kLeafType, t);
      t = NewTypeIndex();
      if (StoreTypeString(t, text)) return kReadStoreFull;
    }
  }
  type.Set(t);
  return kOk;
}

int Dwarf1Reader::ReadTypeAttribute(uint16_t attribute, const FormValue& v, Optional32& type) {
  switch (attribute) {
    case kD1FundType:
      type.Set(Dwarf1FundamentalType(v.number));
      return kOk;
    case kD1UserDefType: {
      uint32_t t = 0;
      if (int r = IndexOf(v.number, t)) return r;
      type.Set(t);
      return kOk;
    }
    case kD1ModFundType:
    case kD1ModUserDefType:
      // The attribute code does not fix the form, so a modified type may arrive without a block.
      if (!v.bytes) return kReadBadFormat;
      return ReadDwarf1TypeModifiers(v.bytes, v.length, attribute == kD1ModUserDefType, type);
    default:
      return kOk;
  }
}

// A location description on a little stack: registers and addresses set the kind, constants
// and additions the value.
int Dwarf1Reader::ReadDwarf1Location(const uint8_t* p, uint32_t length, Dwarf1Entry& e) {
  // An empty description still counts as a location. Variable tells the two apart, because a
  // parameter with an empty one may be in a register.
  e.hasLocation = true;
  e.kind = kScopeFrame;
  e.value = 0;
  e.baseRegister = 0;
  if (length == 0) {
    e.emptyLocation = true;
    return kOk;
  }
  DwarfCursor c(p, p + length);
  std::vector<uint32_t> stack;
  int operations = 0;
  uint32_t onlyBaseRegister = 0xFFFFFFFF;
  while (!c.AtEnd()) {
    uint8_t op = c.U8();
    ++operations;
    uint32_t operand = 0;
    switch (op) {
      case kOpReg:
        e.kind = kScopeRegister;
        stack.push_back(c.U32());
        break;
      case kOpBaseReg:
        operand = c.U32();
        // The frame pointer and the SP are the frame base; another register is the record's base.
        e.kind = kScopeFrame;
        // Register 5 gives base 6, while registers 3 and 29 give 0, the frame base.
        e.baseRegister = operand == 3 || operand == 29 ? 0 : (operand & 31) + 1;
        if (operations == 1) onlyBaseRegister = operand;
        // A base register adds no value of its own, so 0 is pushed for a following constant to be
        // added to. Base register 29, constant 0xFFFFFFF8 and an addition give frame offset -8.
        stack.push_back(0);
        break;
      case kOpAddr:
        e.kind = kScopeStatic;
        stack.push_back(c.U32());
        break;
      case kOpConst:
        stack.push_back(c.U32());
        break;
      case kOpDeref2:
      case kOpDeref4:
        break;
      case kOpAdd:
        // An addition with a single value on the stack leaves it alone. A member described by
        // constant 8 and an addition, with no base pushed, therefore keeps offset 8.
        if (stack.size() >= 2) {
          uint32_t top = stack.back();
          stack.pop_back();
          stack.back() += top;
        }
        break;
      default:
        return kReadBadFormat;
    }
    // Checked after each operation, so neither a truncated operand nor a 17th value on the stack
    // gets further.
    if (c.failed || stack.size() > kMaxLocationStack) return kReadBadFormat;
  }
  e.value = stack.empty() ? 0 : stack.back();
  // A lone base register other than 3 and 29 is taken as the register itself: base register 5
  // alone becomes a register variable in register 5 with no base. Any second operation, even a
  // dereference, keeps the frame form.
  if (operations == 1 && onlyBaseRegister != 0xFFFFFFFF && e.baseRegister != 0) {
    e.kind = kScopeRegister;
    e.value = onlyBaseRegister;
    e.baseRegister = 0;
  }
  return kOk;
}

int Dwarf1Reader::ReadDwarf1Attributes(DwarfCursor& c, Dwarf1Entry& e) {
  while (!c.AtEnd()) {
    uint16_t code = c.U16();
    // The low four bits are the form and the rest the attribute: 0x0038 is attribute 3, the name,
    // with form 8, a string.
    uint8_t form = code & 0xF;
    uint16_t attribute = code >> 4;
    FormValue v;
    if (c.failed || !ReadFormValue(c, form, v)) return kReadBadFormat;
    const char* text = form == kD1String ? reinterpret_cast<const char*>(v.bytes) : nullptr;
    int r = kOk;
    switch (attribute) {
      case kD1Sibling: e.sibling.Set(v.number); break;
      case kD1Location:
        if (form != kD1Block2 && form != kD1Block4) return kReadBadFormat;
        r = ReadDwarf1Location(v.bytes, v.length, e);
        break;
      case kD1Name:
        if (text) {
          e.name = text;
          e.named = true;
        }
        break;
      case kD1FundType:
      case kD1UserDefType:
      case kD1ModFundType:
      case kD1ModUserDefType:
        r = ReadTypeAttribute(attribute, v, e.type);
        break;
      case kD1AbstractOrigin:
        // The origin is treated like a user-defined type: the index of the entry referred to
        // becomes the type. The flag lets Variable give a nameless entry the name "%%S".
        r = ReadTypeAttribute(kD1UserDefType, v, e.type);
        e.typeFromOrigin = true;
        break;
      case kD1SubscrData:
        e.subscripts = v.bytes;
        e.subscriptsLength = v.length;
        break;
      case kD1ElementList:
        e.elements = v.bytes;
        e.elementsLength = v.length;
        break;
      case kD1ByteSize: e.byteSize.Set(v.number); break;
      case kD1BitOffset: e.bitOffset.Set(v.number); break;
      case kD1BitSize: e.bitSize.Set(v.number); break;
      case kD1StmtList: e.stmtList.Set(v.number); break;
      case kD1LowPc: e.lowPc.Set(v.number); break;
      case kD1HighPc: e.highPc.Set(v.number); break;
      case kD1BodyBegin: e.bodyBegin.Set(v.number); break;
      case kD1BodyEnd: e.bodyEnd.Set(v.number); break;
      case kD1MemberOf: e.isMember = true; break;
      case kD1Virtual: e.isVirtual = true; break;
      case kD1CompDir:
        if (text) {
          e.compDir = text;
          e.hasCompDir = true;
        }
        break;
      default:
        // A vendor's size attribute comes in one of these forms.
        if (form == kD1Addr || form == kD1Ref || form == kD1Data4) e.byteSize.Set(v.number);
        break;
    }
    if (r != kOk) return r;
  }
  return c.failed ? kReadBadFormat : kOk;
}

// ---- Arrays, structures and enumerations ----

// One "x", size leaf (the bound), 0x83 type string per dimension, innermost first; the outermost
// takes the array entry's index. A bound that is not a constant makes the type a pointer.
int Dwarf1Reader::ReadDwarf1Subscripts(const Dwarf1Entry& e) {
  uint32_t index = 0;
  // The index is taken before the element type is read, so that it matches what earlier references
  // to this array were given.
  if (int r = IndexOf(e.offset, index)) return r;
  DwarfCursor c(e.subscripts, e.subscripts + e.subscriptsLength);
  std::vector<uint32_t> bounds;
  Optional32 element;
  bool variable = false;
  // A bound given as a location is a 2-byte length and that many bytes; it is stepped over unread.
  auto location = [&] { c.Take(c.U16()); };
  while (!c.AtEnd()) {
    uint8_t format = c.U8();
    if (format == kFmtElementType) {
      uint16_t code = c.U16();
      FormValue v;
      if (c.failed || !ReadFormValue(c, code & 0xF, v)) return kReadBadFormat;
      if (int r = ReadTypeAttribute(code >> 4, v, element)) return r;
      continue;
    }
    if (format > kFmtElementType) return kReadBadFormat;
    // The index type (a fundamental type or a reference), then the low and the high bound, each
    // a constant (C) or a location (X).
    if (format >= kFmtUserTypes) c.U32();
    else c.U16();
    // Bit 1 marks the low bound as a location, bit 0 the high one. Format 5 has a reference as
    // index type, a constant low bound and a location as high bound.
    bool lowConstant = (format & 2) == 0, highConstant = (format & 1) == 0;
    if (lowConstant) c.U32();
    else location();
    // The last index plus one is the size: 9 gives 10, and 0xFFFFFFFF wraps to 0.
    if (highConstant) bounds.push_back(c.U32() + 1);
    else location();
    variable = variable || !lowConstant || !highConstant;
  }
  if (c.failed) return kReadBadFormat;
  uint32_t inner = element.has ? element.value : kTypeNone;
  if (variable) {
    std::string t{static_cast<char>(kTypePointer), static_cast<char>(kPointerLetter4)};
    AppendTypeLeaf(t, kLeafType, inner);
    return StoreTypeString(index, t);
  }
  // A list without any dimension still has to define the entry's index, so it becomes one
  // dimension of size 0.
  if (bounds.empty()) bounds.push_back(0);
  // For bounds 2 and 3, the array of 3 elements is stored first under a new index, then the array
  // of 2 of those under the entry's own index. That order lets each string name the index of its
  // inner type.
  for (size_t i = bounds.size(); i-- > 0;) {
    std::string t{static_cast<char>(kTypeArray)};
    AppendSizeLeaf(t, bounds[i]);
    AppendTypeLeaf(t, kLeafType, inner);
    uint32_t at = i == 0 ? index : NewTypeIndex();
    if (int r = StoreTypeString(at, t)) return r;
    inner = at;
  }
  return kOk;
}

int Dwarf1Reader::Structure(const Dwarf1Entry& e, bool hasChildren, OpenEntry& open) {
  uint32_t index = 0;
  if (int r = IndexOf(e.offset, index)) return r;
  // Without children or a size there is nothing to lay out. The index still gets a string, since
  // other entries may already refer to it, and building stays kNothing, so members are not
  // collected.
  if (!hasChildren || !e.byteSize.has) {
    std::string t;
    AppendTypeLeaf(t, kLeafType, kIncompleteStructType);
    return StoreTypeString(index, t);
  }
  if (structures_ >= kMaxStructures) return kReadBadFormat;
  ++structures_;
  std::string& t = open.text;
  // Unions are written with the structure letter too; only classes differ.
  t.push_back(static_cast<char>(e.tag == kD1ClassType ? kTypeClass : kTypeStruct));
  AppendSizeLeaf(t, e.byteSize.value);
  t.push_back(static_cast<char>(kLeafSize16));
  // Two zero bytes keep room for the member count, which CloseEntry fills in.
  open.countAt = t.size();
  t.append(2, '\0');
  AppendNameLeaf(t, e.name);
  open.building = Building::kStructure;
  open.typeIndex = index;
  return kOk;
}

int Dwarf1Reader::Member(const Dwarf1Entry& e) {
  OpenEntry* parent = Parent();
  // Members under a parent that is not being built, such as an incomplete structure, are passed
  // over without error.
  if (!parent || parent->building != Building::kStructure) return kOk;
  std::string& t = parent->text;
  // A full string takes no more members and the count stays as well, so the count written at the
  // end matches the members in the text.
  if (t.size() >= kMaxBuiltTypeString) return kOk;
  uint32_t offset = e.hasLocation ? e.value : 0;
  if (e.tag == kD1Inheritance) {
    if (e.isVirtual) return kOk;  // virtual bases are not recorded
    AppendTypeLeaf(t, kLeafBaseClass, e.type.value);
    AppendNameLeaf(t, "");
    AppendNumberLeaf(t, offset);
    ++parent->count;
    return kOk;
  }
  AppendTypeLeaf(t, kLeafType, e.type.value);
  AppendNameLeaf(t, e.name);
  // The null pointer tells a plain member from a bit field at bit offset 0.
  AppendMemberPlace(t, offset, e.bitOffset.has ? &e.bitOffset.value : nullptr, e.bitSize.value,
                    e.byteSize.has ? e.byteSize.value : 0);
  ++parent->count;
  return kOk;
}

int Dwarf1Reader::Enumeration(const Dwarf1Entry& e) {
  uint32_t index = 0;
  if (int r = IndexOf(e.offset, index)) return r;
  // An enumeration without a size attribute is taken as 4 bytes.
  uint32_t size = e.byteSize.has ? e.byteSize.value : 4;
  if (size != 1 && size != 2 && size != 4) return kReadBadFormat;
  std::string t;
  AppendEnumHead(t, size);
  AppendNameLeaf(t, e.name);
  DwarfCursor c(e.elements, e.elements + e.elementsLength);
  while (!c.AtEnd()) {
    uint32_t value = c.U32();  // 4 bytes whatever the enumeration's size
    const char* name = c.CString();
    if (c.failed) return kReadBadFormat;
    // The rest of the list is still read when the string is full, so a broken tail is reported all
    // the same.
    if (t.size() >= kMaxEnumString) continue;
    AppendEnumerator(t, name, value);
  }
  return StoreTypeString(index, t);
}

// ---- Units, subroutines and variables ----

bool Dwarf1Reader::InsideFunction() const {
  // Looks at all open ancestors, so a block nested in other blocks still finds its subroutine. The
  // current entry is not on the stack yet.
  for (const OpenEntry& o : open_)
    if (o.isFunction) return true;
  return false;
}

bool Dwarf1Reader::InsideUnit(uint32_t low, uint32_t high) const {
  const ScopeRecord* u = unitOpen_ ? GetScopeRecord(unitRecord_) : nullptr;
  if (!u || high <= low) return false;
  // The end is exclusive, hence high - 1: in a unit at 0x1000 of size 0x100, a subroutine ending
  // at 0x1100 is tested with 0x10FF and is inside.
  return AddressInRange(low, u->value, u->size) && AddressInRange(high - 1, u->value, u->size);
}

int Dwarf1Reader::CompileUnit(const Dwarf1Entry& e) {
  // A high address below the low one gives an empty range instead of a size that wraps.
  uint32_t low = e.lowPc.value, high = std::max(e.highPc.value, low);
  const char* part = GetFileNamePart(e.name.c_str());
  uint32_t nameId = *part ? InternName(part) : 0;
  // Taken before the record is added, when the count is still the index the new record will get.
  unitRecord_ = gScopeCount;
  // Name 0 is right for an empty name but means a full store for any other, so the two cases are
  // tested apart.
  if ((*part && nameId == 0) || AddScopeRecord(ScopeRecord{kScopeUnit, low, 0, high - low, 0, nameId, 0}))
    return kReadStoreFull;
  unitOpen_ = true;
  // Under -XCW a unit without name and range takes the ranges of its subroutines.
  unitGrows_ = xcw_ && !e.named && !(e.lowPc.has && e.highPc.has);
  WidenLoadedCode(low, high);
  // Noted under the table's offset before the table is read, so the directory is known when the
  // module is begun.
  if (e.stmtList.has && e.hasCompDir) NoteCompilationDirectory(e.stmtList.value, e.compDir.c_str());
  if (e.stmtList.has && !sourceInfo_) return ReadDwarf1Lines(e.stmtList.value, e.name.c_str());
  return kOk;
}

// The type string is begun for each subroutine, with code or without; scope records and symbols
// follow only for one whose range lies in the open unit. Parameters read later are counted into
// the string through the open entry.
int Dwarf1Reader::Subroutine(const Dwarf1Entry& e, OpenEntry& open) {
  std::string& t = open.text;
  t.push_back(static_cast<char>(kTypeProcedure));
  t.push_back(static_cast<char>(kLeafProcArgs));
  AppendTypeLeaf(t, kLeafType, e.type.has ? e.type.value : kVoidResult);
  t.push_back('d');
  open.countAt = t.size();
  t.push_back(0);
  // Set ahead of the early returns below, so a declaration or a subroutine type is also stored
  // when it closes.
  open.building = Building::kProcedure;
  if (int r = IndexOf(e.offset, open.typeIndex)) return r;
  if (e.tag == kD1SubroutineType || !e.lowPc.has || !e.highPc.has) return kOk;

  uint32_t low = e.lowPc.value, high = e.highPc.value;
  // The unit has to grow before the inside test, or the first subroutine of a unit that starts
  // empty would fall outside it.
  if (unitGrows_ && high > low) {
    if (GrowScopeRange(unitRecord_, low, high)) return kReadStoreFull;
    WidenLoadedCode(low, high);
  }
  // Outside the unit only the type is kept. Under -XCW the children are skipped as well.
  if (!InsideUnit(low, high)) {
    open.skipped = xcw_;
    return kOk;
  }
  // A named file-local subroutine gets a scope record; a global one, and any named one under -XCW,
  // is typed as a symbol instead.
  if (e.tag == kD1Subroutine && e.named && !xcw_) {
    uint32_t at = gScopeCount;
    if (AddNamedScopeRecord(kScopeStatic, open.typeIndex, low, VariableName(e.name).c_str())) return kReadStoreFull;
    CloseBlockChain(at);
  } else if (e.named) {
    SetSymbolType(open.typeIndex, low, e.name.c_str());
  }
  uint32_t size = high - low;
  // -XG: the body's end corrects a range that does not cover it, or that is far longer.
  if (xg_ && e.bodyEnd.has && e.bodyEnd.value > low) {
    uint32_t begin = e.bodyBegin.has ? e.bodyBegin.value : low;
    uint32_t body = e.bodyEnd.value > begin ? e.bodyEnd.value - begin : 0;
    // The range is replaced when the body ends beyond it, is longer than it, or fills less than
    // 10/16 of it. With a range of 512 bytes, a body of 256 gives 256 * 16 / 512 = 8 and the size
    // is cut at the body's end; a body of 320 gives 10 and the range stays. The division is sound
    // because InsideUnit has refused empty ranges.
    if (high < e.bodyEnd.value || body > size || uint64_t{body} * 16 / size < 10) size = e.bodyEnd.value - low;
  }
  if (AddScopeRecord(ScopeRecord{kScopeBlock, low, 0, size, 0, 0, 0})) return kReadStoreFull;
  // From here on nested blocks find a function around them, and parameters without a place may be
  // put in registers.
  open.isFunction = true;
  // A null name marks the table as a subroutine's: its lines go into the module the unit has
  // opened.
  if (xcw_ && e.stmtList.has) return ReadDwarf1Lines(e.stmtList.value, nullptr);
  return kOk;
}

int Dwarf1Reader::Variable(const Dwarf1Entry& e) {
  OpenEntry* parent = Parent();
  if (!parent) return kOk;
  bool parameter = e.tag == kD1FormalParameter;
  uint32_t number = 0;
  // Counted before any early return, so parameters without a type or a place still number those
  // that follow.
  if (parameter && parent->building == Building::kProcedure) number = ++parent->count;
  // Parameters of a subroutine type have no storage; their types join the parent's string and no
  // scope record is made.
  if (parameter && parent->tag == kD1SubroutineType) {
    if (e.type.has && parent->text.size() < kMaxBuiltTypeString) AppendTypeLeaf(parent->text, kLeafType, e.type.value);
    return kOk;
  }
  if (!e.type.has) return kOk;
  bool place = e.hasLocation && !e.emptyLocation;
  // Only the first four parameters of a subroutine with a block record qualify, and only if the
  // file gives them no place.
  bool inRegister = parameter && !place && parent->isFunction && number >= 1 && number <= 4;
  if (!e.hasLocation && !inRegister) {
    // A declaration: its own type entry carries its type and name ("%%S" shows it).
    uint32_t index = 0;
    if (int r = IndexOf(e.offset, index)) return r;
    std::string t;
    AppendTypeLeaf(t, kLeafType, e.type.value);
    if (e.named) {
      uint32_t id = InternName(e.name.c_str());
      if (id == 0) return kReadStoreFull;
      AppendTypeLeaf(t, kLeafTypedefName, id);
    }
    return StoreTypeString(index, t);
  }
  if (parent->skipped) return kOk;
  // A nameless variable is kept only if it refers to an origin entry, whose own type string
  // supplies the name.
  std::string name = e.named ? VariableName(e.name) : e.typeFromOrigin ? "%%S" : "";
  if (name.empty()) return kOk;
  // While a block is still noted as last, an end record goes in first, so that a variable of the
  // unit is not taken for a local of the subroutine before it.
  if (parent->tag == kD1CompileUnit && gLastBlockRecord != 0 && AddEndRecord()) return kReadStoreFull;
  ScopeRecord r{e.kind, e.value, e.type.value, 0, 0, 0, e.baseRegister};
  // Parameters 1 to 4 are placed in registers 6 to 9.
  if (inRegister) r = ScopeRecord{kScopeRegister, 5 + number, e.type.value, 0, 0, 0, 0};
  r.name = InternName(name.c_str());
  if (r.name == 0 || AddScopeRecord(r)) return kReadStoreFull;
  return kOk;
}

int Dwarf1Reader::GlobalVariable(const Dwarf1Entry& e) {
  OpenEntry* parent = Parent();
  if (e.isMember && parent && parent->building == Building::kStructure) {
    // A static member: its type, its name, and the name of its global.
    std::string& t = parent->text;
    if (t.size() >= kMaxBuiltTypeString) return kOk;
    AppendTypeLeaf(t, kLeafType, e.type.value);
    AppendNameLeaf(t, e.name);
    t.push_back(static_cast<char>(kLeafStaticMember));
    uint8_t counted[256];
    int n = EncodeCountedName(counted, e.name.c_str());
    t.append(reinterpret_cast<const char*>(counted), static_cast<size_t>(n));
    ++parent->count;
    return kOk;
  }
  if (!e.type.has || !e.named) return kOk;
  // Only a static location is an address. For a register or frame place, or none, 0xFFFFFFFF
  // stands for no address.
  uint32_t address = e.hasLocation && e.kind == kScopeStatic ? e.value : 0xFFFFFFFF;
  SetSymbolType(e.type.value, address, e.name.c_str());
  return kOk;
}

// ---- Entries ----

int Dwarf1Reader::ActOnEntry(Dwarf1Entry& e, OpenEntry& open) {
  // ReadEntry has set the end from the sibling, so an end beyond the entry's own bytes means there
  // is room for children.
  bool hasChildren = open.end > e.end;
  switch (e.tag) {
    case kD1CompileUnit:
      return CompileUnit(e);
    case kD1GlobalSubroutine:
    case kD1Subroutine:
    case kD1SubroutineType:
      return Subroutine(e, open);
    case kD1FormalParameter:
    case kD1LocalVariable:
      return Variable(e);
    case kD1GlobalVariable:
      return GlobalVariable(e);
    case kD1LexicalBlock:
    case kD1InlinedSubroutine:
      if (!InsideFunction() || !e.lowPc.has || !e.highPc.has || open.skipped) return kOk;
      // A range that runs backwards is recorded with size 0, which keeps the subtraction from
      // wrapping.
      return AddScopeRecord(ScopeRecord{kScopeBlock, e.lowPc.value, 0,
                                        e.highPc.value > e.lowPc.value ? e.highPc.value - e.lowPc.value : 0, 0, 0, 0})
                 ? kReadStoreFull
                 : kOk;
    case kD1StructureType:
    case kD1UnionType:
    case kD1ClassType:
      return Structure(e, hasChildren, open);
    case kD1Member:
    case kD1Inheritance:
      return Member(e);
    case kD1EnumerationType:
      return Enumeration(e);
    case kD1ArrayType:
      return ReadDwarf1Subscripts(e);
    case kD1Typedef: {
      uint32_t index = 0;
      if (int r = IndexOf(e.offset, index)) return r;
      std::string t;
      // A typedef without a type attribute still defines its index, as an untyped one.
      AppendTypeLeaf(t, kLeafType, e.type.has ? e.type.value : kTypeUntypedIndex);
      return StoreTypeString(index, t);
    }
    default:
      return kOk;
  }
}

// The children of the innermost open entry have ended: what it built is stored.
int Dwarf1Reader::CloseEntry() {
  // Moved out before the pop, which destroys the element on the stack.
  OpenEntry e = std::move(open_.back());
  open_.pop_back();
  switch (e.building) {
    case Building::kProcedure:
      // One byte holds the parameter count, so 300 parameters are recorded as 255.
      e.text[e.countAt] = static_cast<char>(std::min<uint32_t>(e.count, 255));
      return StoreTypeString(e.typeIndex, e.text);
    case Building::kStructure:
      --structures_;
      // The member count is stored low byte first: 300, or 0x12C, becomes 0x2C and 0x01.
      e.text[e.countAt] = static_cast<char>(e.count & 0xFF);
      e.text[e.countAt + 1] = static_cast<char>(e.count >> 8);
      return StoreTypeString(e.typeIndex, e.text);
    case Building::kNothing:
      return kOk;
  }
  return kOk;
}

int Dwarf1Reader::ReadEntry(uint32_t offset, uint32_t& next) {
  // Entries that end at or before this offset are closed first, innermost first. Otherwise the new
  // entry would be taken for a child of one that is already complete.
  while (!open_.empty() && open_.back().end <= offset)
    if (int r = CloseEntry()) return r;
  const uint32_t size = static_cast<uint32_t>(debug_.size());
  if (size - offset < 4) return kReadBadFormat;
  DwarfCursor c(debug_.data() + offset, debug_.data() + size);
  uint32_t length = c.U32();
  // The length includes its own 4 bytes. The lower limit also makes each entry move the walk
  // forward, so it cannot stand still.
  if (length < 4 || length > size - offset) return kReadBadFormat;
  next = offset + length;
  // Padding adds nothing, but next is already set, so the walk goes on behind it.
  if (length < kNullEntryLimit) return kOk;
  Dwarf1Entry e;
  e.offset = offset;
  e.end = next;
  e.tag = c.U16();
  // Narrowed to this entry, so that a damaged attribute fails here instead of reading into the
  // next entry.
  c.end = debug_.data() + next;
  // Such an entry has no attributes, only the index of a type in the common table. It becomes an
  // alias for that type under an index of its own.
  if (e.tag == kD1CommonType) {
    uint32_t common = c.U32(), index = 0;
    if (c.failed || common > firstProgramType_) return kReadBadFormat;
    if (int r = IndexOf(offset, index)) return r;
    std::string t;
    AppendTypeLeaf(t, kLeafType, common);
    return StoreTypeString(index, t);
  }
  if (int r = ReadDwarf1Attributes(c, e)) return r;
  // The children run up to the sibling; a unit without one holds the rest of the section.
  uint32_t parentEnd = open_.empty() ? size : open_.back().end;
  OpenEntry open;
  open.tag = e.tag;
  open.end = next;
  if (e.sibling.has) {
    // The sibling must lie between the end of this entry and the end of its parent. Ends on the
    // stack thus never grow towards the top, which is why the closing loop needs to look at the
    // innermost entry only.
    if (e.sibling.value < next || e.sibling.value > parentEnd) return kReadBadFormat;
    open.end = e.sibling.value;
  } else if (e.tag == kD1CompileUnit) {
    open.end = parentEnd;
  }
  open.skipped = !open_.empty() && open_.back().skipped;
  if (!open.skipped) {
    if (int r = ActOnEntry(e, open)) return r;
  }
  if (open_.size() >= kMaxOpenEntries) return kReadBadFormat;
  // Childless entries are pushed too, and closed at once below, so both kinds are stored by the
  // same code.
  open_.push_back(std::move(open));
  if (open_.back().end > next) return kOk;
  return CloseEntry();
}

// ---- Line tables ----

// The entries of a table from position from to position to, until a line 0; under -XCW a line
// 0 followed by an entry without position does not end them.
int AddLineEntries(uint32_t tableOffset, uint32_t from, uint32_t to, bool xcwRule) {
  const ElfFileSection& lines = gElfSections.lines;
  uint8_t header[kLineHeaderSize];
  // The size is compared first, because the subtraction would wrap for a section shorter than a
  // header.
  if (lines.size < kLineHeaderSize || tableOffset > lines.size - kLineHeaderSize ||
      !ReadExactly(1, lines.offset + tableOffset, header, sizeof header))
    return kReadBadFormat;
  uint32_t length = GetLittle(header, 4), base = GetLittle(header + 4, 4);
  // The length covers the header, so entries start at position 8 at the earliest.
  if (length < kLineHeaderSize || length > lines.size - tableOffset || from < kLineHeaderSize || from > to)
    return kReadBadFormat;
  to = std::min(to, length);
  // One entry more than a group is read: the end test looks at the entry after a line 0.
  uint8_t group[(kLineGroup + 1) * kLineEntrySize];
  for (uint32_t at = from; at + kLineEntrySize <= to;) {
    uint32_t left = (to - at) / kLineEntrySize;
    // With 1000 entries left, 409 are handled and 410 read; the next round starts at the entry
    // that was only looked at.
    uint32_t n = std::min(kLineGroup, left), read = std::min(kLineGroup + 1, left);
    if (!ReadExactly(1, lines.offset + tableOffset + at, group, read * kLineEntrySize)) return kReadBadFormat;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = group + i * kLineEntrySize;
      uint32_t line = GetLittle(e, 4);
      if (line == 0) {
        bool nextWithoutPosition = i + 1 < read && GetLittle(e + kLineEntrySize + 4, 2) == kNoPosition;
        if (!xcwRule || !nextWithoutPosition) return kOk;
        continue;
      }
      // Addresses are stored relative to the table's base: base 0x1000 and offset 0x24 give
      // 0x1024.
      AddLineEntry(line, base + GetLittle(e + 6, 4));
    }
    at += n * kLineEntrySize;
  }
  return kOk;
}

int Dwarf1Reader::ReadDwarf1Lines(uint32_t offset, const char* name) {
  const ElfFileSection& lines = gElfSections.lines;
  // Without ".line", or with a table offset past its end, the unit keeps all but its lines; the
  // tables of its subroutines go to no other unit's module.
  if (!Dwarf1LineTableInside(offset)) {
    if (name && moduleOpen_) {
      EndModule();
      moduleOpen_ = false;
    }
    return kOk;
  }
  uint8_t header[kLineHeaderSize];
  if (!ReadExactly(1, lines.offset + offset, header, sizeof header)) return kReadBadFormat;
  // -XCW: a unit and its subroutines may name one table; its entries are added once.
  bool readBefore = false;
  if (xcw_) {
    readBefore = !tablesRead_.insert(offset).second;
    // A subroutine's repeated table has nothing to add, while a unit's still has to open its
    // module. Under -XCW a table with base 0 is left out for both.
    if ((readBefore && !name) || GetLittle(header + 4, 4) == 0) return kOk;
  }
  if (name) {
    if (BeginSourceFileModule(name, offset)) return kReadStoreFull;
    moduleOpen_ = true;
  } else if (!moduleOpen_) {
    return kOk;  // no module to fill
  }
  gCodeViewKind = kViewKindSource;
  // A unit whose table was read before gets its module but no second copy of the lines.
  int r = readBefore ? kOk : AddLineEntries(offset, kLineHeaderSize, GetLittle(header, 4), xcw_);
  // Under -XCW the module takes the tables of its subroutines until the next unit's.
  if (!xcw_) {
    EndModule();
    moduleOpen_ = false;
  }
  return r;
}

int Dwarf1Reader::Run() {
  const ElfDebugSections& s = gElfSections;
  if (s.entries.size == 0) return kOk;
  xg_ = ObjectFormat == kFormatXG;
  xcw_ = ObjectFormat == kFormatXCW;
  sourceInfo_ = xg_ && s.sourceInfo.size != 0 && s.sourceNames.size != 0;
  // Taken before the first entry can claim a new type index.
  firstProgramType_ = kFirstTableType + gTypeCount;
  if (!ReadSectionBytes(s.entries, debug_)) return kReadBadFormat;
  // Must follow the loading of the section and precede the first entry, since each IndexOf call
  // looks its offset up here.
  if (AllocLoaderTable(s.entries.size / 10 + 1, kScaleDwarf1)) return kReadStoreFull;
  ClearCompilationDirectories();
  int r = kOk;
  // ReadEntry sets next from the entry's length, so children are visited in file order without
  // recursion; the first error ends the walk.
  for (uint32_t offset = 0, next = 0; r == kOk && offset < debug_.size(); offset = next) r = ReadEntry(offset, next);
  while (r == kOk && !open_.empty()) r = CloseEntry();
  // Runs after an error as well, so a module begun under -XCW is not left open.
  if (moduleOpen_) EndModule();
  return r;
}

}  // namespace

// The ELF sections must be known and the file still open, as both the entries and the lines are
// read from it.
int ReadDwarf1Debug() {
  Dwarf1Reader reader;
  return reader.Run();
}

bool Dwarf1LineTableInside(uint32_t tableOffset) {
  const ElfFileSection& lines = gElfSections.lines;
  // The size test comes first to keep the subtraction from wrapping; an offset passes only if a
  // whole header fits behind it.
  return lines.size >= kLineHeaderSize && tableOffset <= lines.size - kLineHeaderSize;
}

int AddDwarf1LineEntries(uint32_t tableOffset, uint32_t from, uint32_t to) {
  return AddLineEntries(tableOffset, from, to, false);
}

// Codes from 24 up, which the table does not cover, become the base type char.
uint32_t Dwarf1FundamentalType(uint32_t code) { return code < 24 ? kFundamentalTypes[code] : kBaseMarker | kBaseChar; }
