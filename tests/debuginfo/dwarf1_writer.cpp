/*
 * Serialises a described program as DWARF 1 inside an ELF file. Write goes through the units once,
 * appending entries to debug_ and a line table per unit to a second string, and on request adds
 * tables telling which source file each run of rows comes from. Entry lengths, sibling links and
 * type references start as zeros and are patched in place: the first two as each entry is
 * finished, the type references after the last unit. An entry is written as Begin, its own
 * attributes, End, then any children and the sibling link.
 */
#include "tests/debuginfo/dwarf1_writer.h"

#include <map>

namespace described {

namespace {

enum : uint16_t {
  kArrayType = 0x01, kEnumerationType = 0x04, kFormalParameter = 0x05, kGlobalSubroutine = 0x06,
  kGlobalVariable = 0x07, kLexicalBlock = 0x0B, kLocalVariable = 0x0C, kMember = 0x0D, kCompileUnit = 0x11,
  kStructureType = 0x13, kSubroutine = 0x14, kTypedef = 0x16, kUnionType = 0x17,
};
// Attribute codes: name << 4 | form.
enum : uint16_t {
  // The low four bits decide how Word and Block encode the value: 0x00C5 ends in 5 and takes two
  // bytes, 0x00B6 ends in 6 and takes four. An attribute passed to the wrong helper would leave
  // the entry unreadable.
  kSibling = 0x0012, kLocation = 0x0023, kName = 0x0038, kFundType = 0x0055, kModFundType = 0x0063,
  kUserDefType = 0x0072, kModUserDefType = 0x0083, kSubscrData = 0x00A3, kByteSize = 0x00B6,
  kBitOffset = 0x00C5, kBitSize = 0x00D6, kElementList = 0x00F4, kStmtList = 0x0106, kLowPc = 0x0111,
  kHighPc = 0x0121, kCompDir = 0x01B8, kProducer = 0x0258, kBodyBegin = 0x8041, kBodyEnd = 0x8051,
};
enum : uint8_t { kOpBaseReg = 2, kOpAddr = 3, kOpConst = 4, kOpAdd = 7, kModPointerTo = 1 };
constexpr uint16_t kFtInteger = 7;


class Dwarf1Writer {
 public:
  explicit Dwarf1Writer(const Program& p) : p_(p) {}
  std::string Write(bool sourceInfo);

 private:
  size_t Begin(uint16_t tag, bool withChildren);
  void End(size_t entry);  // the entry's own bytes end here
  void EndChildren(size_t entry);  // a null entry, and the sibling reference
  void String(uint16_t attribute, const std::string& text);
  void Word(uint16_t attribute, uint32_t value);
  void Block(uint16_t attribute, const std::string& bytes);
  // Writes the type attribute into out; where its reference to a type entry lies (npos: none).
  size_t TypeAttribute(int type, std::string& out, int* referenced);
  void TypeAttribute(int type);
  void Types();
  void Variable(uint16_t tag, const Variable& v);
  void Function(const Function& f);
  void Unit(const Unit& u, uint32_t lineOffset, bool first);
  std::string LineTable(const described::Unit& u);

  // Held by reference, so the program must outlive the writer.
  const Program& p_;
  // Grows only at its end, which keeps the positions stored in the maps and fixups below valid
  // until they are patched.
  std::string debug_;
  std::map<size_t, size_t> siblings_;                  // entry → its sibling attribute's value
  std::map<int, uint32_t> typeEntries_;                // type → entry offset
  std::vector<std::pair<size_t, int>> typeFixups_;     // reference position → type
};

// Returns the entry's start, which End and EndChildren need. The sibling attribute comes first, so
// its value lies at the start + 8: four bytes of length, two of tag, two of attribute code.
size_t Dwarf1Writer::Begin(uint16_t tag, bool withChildren) {
  size_t at = debug_.size();
  Put32(debug_, 0);
  Put16(debug_, tag);
  if (withChildren) {
    Put16(debug_, kSibling);
    siblings_[at] = debug_.size();
    Put32(debug_, 0);
  }
  return at;
}

// The length counts its own four bytes but not the children, so this must run after the last
// attribute and before the first child.
void Dwarf1Writer::End(size_t entry) { Set32(debug_, entry, static_cast<uint32_t>(debug_.size() - entry)); }

void Dwarf1Writer::EndChildren(size_t entry) {
  // The null entry is nothing but its length field, hence 4. The sibling link is set after it and
  // so points past the whole subtree; at() throws for an entry begun without children.
  Put32(debug_, 4);  // a null entry ends the children
  Set32(debug_, siblings_.at(entry), static_cast<uint32_t>(debug_.size()));
}

void Dwarf1Writer::String(uint16_t attribute, const std::string& text) {
  Put16(debug_, attribute);
  debug_ += text + '\0';
}

void Dwarf1Writer::Word(uint16_t attribute, uint32_t value) {
  Put16(debug_, attribute);
  if ((attribute & 0xF) == 5) Put16(debug_, value);
  else Put32(debug_, value);
}

void Dwarf1Writer::Block(uint16_t attribute, const std::string& bytes) {
  Put16(debug_, attribute);
  // Form 4 has a four-byte length; the other block attributes here are form 3, whose two-byte
  // length limits them to 65535 bytes.
  if ((attribute & 0xF) == 4) Put32(debug_, static_cast<uint32_t>(bytes.size()));
  else Put16(debug_, static_cast<uint32_t>(bytes.size()));
  debug_ += bytes;
}

// A fundamental type, a reference to a type entry, or pointers as modifiers over either.
size_t Dwarf1Writer::TypeAttribute(int type, std::string& out, int* referenced) {
  std::string modifiers;
  // Each pointer level adds one modifier byte and moves on to its target, so int ** gives two
  // modifiers over int. Typedefs are not followed, as they have entries of their own.
  while (p_.types[static_cast<size_t>(type)].kind == Type::kPointer) {
    modifiers += static_cast<char>(kModPointerTo);
    type = p_.types[static_cast<size_t>(type)].target;
  }
  const Type& t = p_.types[static_cast<size_t>(type)];
  bool fundamental = t.kind == Type::kBase;
  uint16_t attribute = fundamental ? (modifiers.empty() ? kFundType : kModFundType)
                                   : (modifiers.empty() ? kUserDefType : kModUserDefType);
  Put16(out, attribute);
  // With modifiers the attribute is a block, and its length covers them and what follows: a
  // two-byte fundamental code or a four-byte reference. A pointer to int is 63 00, 03 00, 01, 07
  // 00.
  if (!modifiers.empty()) Put16(out, static_cast<uint32_t>(modifiers.size() + (fundamental ? 2 : 4)));
  out += modifiers;
  if (fundamental) {
    Put16(out, FundamentalCode(t.base));
    return std::string::npos;
  }
  *referenced = type;
  Put32(out, 0);
  // The position is within out, which need not be debug_; a caller that builds a separate block
  // has to add the block's own start.
  return out.size() - 4;
}

void Dwarf1Writer::TypeAttribute(int type) {
  int referenced = -1;
  size_t at = TypeAttribute(type, debug_, &referenced);
  // The target's entry may not be written yet, as when a structure points to itself, so the
  // reference stays 0 until Write patches it.
  if (at != std::string::npos) typeFixups_.push_back({at, referenced});
}

void Dwarf1Writer::Types() {
  for (size_t n = 0; n < p_.types.size(); ++n) {
    const Type& t = p_.types[n];
    // Recorded for base types and pointers too, though they write no entry. Nothing looks those
    // up, because TypeAttribute spells both out in place.
    typeEntries_[static_cast<int>(n)] = static_cast<uint32_t>(debug_.size());
    switch (t.kind) {
      case Type::kStruct:
      case Type::kUnion: {
        size_t e = Begin(t.kind == Type::kStruct ? kStructureType : kUnionType, true);
        if (!t.name.empty()) String(kName, t.name);
        Word(kByteSize, t.size);
        End(e);
        for (const Member& m : t.members) {
          size_t me = Begin(kMember, false);
          String(kName, m.name);
          TypeAttribute(m.type);
          // The member's location is a constant followed by an add, to be applied to the address
          // of the enclosing structure.
          std::string location;
          Put8(location, kOpConst);
          Put32(location, m.offset);
          Put8(location, kOpAdd);
          Block(kLocation, location);
          if (m.bitSize) {
            Word(kByteSize, m.storage);
            // DWARF 1 counts from the storage unit's highest bit, while the description counts
            // from its lowest. For layer, 4 bits at position 1 of a four-byte unit, this gives 32
            // - 1 - 4 = 27.
            Word(kBitOffset, m.storage * 8 - m.bitPosition - m.bitSize);
            Word(kBitSize, m.bitSize);
          }
          End(me);
        }
        EndChildren(e);
        break;
      }
      case Type::kEnum: {
        size_t e = Begin(kEnumerationType, false);
        if (!t.name.empty()) String(kName, t.name);
        Word(kByteSize, t.size);
        std::string elements;  // the last enumerator first
        for (auto it = t.enumerators.rbegin(); it != t.enumerators.rend(); ++it) {
          Put32(elements, static_cast<uint32_t>(it->value));
          elements += it->name + '\0';
        }
        Block(kElementList, elements);
        End(e);
        break;
      }
      case Type::kArray: {
        size_t e = Begin(kArrayType, false);
        std::string subscripts;
        // Each dimension takes 11 bytes with its bounds inclusive, outermost first: matrix [2][3]
        // gets 0 to 1, then 0 to 2. The element type follows once, after the last dimension.
        for (uint32_t d : t.dimensions) {
          Put8(subscripts, 0);  // FMT_FT_C_C
          Put16(subscripts, kFtInteger);
          Put32(subscripts, 0);
          Put32(subscripts, d - 1);
        }
        Put8(subscripts, 8);  // FMT_ET
        int referenced = -1;
        size_t at = TypeAttribute(t.target, subscripts, &referenced);
        // Must be taken before Block appends: the contents start after two bytes of attribute code
        // and two of length. For shapes the reference lies 14 bytes into the block, after 11 of
        // subscript, 1 of format and 2 of attribute code.
        size_t blockStart = debug_.size() + 4;
        Block(kSubscrData, subscripts);
        if (at != std::string::npos) typeFixups_.push_back({blockStart + at, referenced});
        End(e);
        break;
      }
      case Type::kTypedef: {
        size_t e = Begin(kTypedef, false);
        String(kName, t.name);
        TypeAttribute(t.target);
        End(e);
        break;
      }
      default:
        break;
    }
  }
}

// The parameter type needs described:: because the method of the same name hides it.
// Variable::kStatic below does without, since a name before :: is looked up among types and
// namespaces only.
void Dwarf1Writer::Variable(uint16_t tag, const described::Variable& v) {
  size_t e = Begin(tag, false);
  String(kName, v.name);
  TypeAttribute(v.type);
  std::string location;
  if (v.place == Variable::kStatic) {
    Put8(location, kOpAddr);
    Put32(location, v.address);
  } else {
    // Base register 29 plus a constant: w, at offset 12, becomes 02, 29 in four bytes, 04, 12 in
    // four bytes, 07. A negative offset is stored as its two's complement.
    Put8(location, kOpBaseReg);
    Put32(location, 29);
    Put8(location, kOpConst);
    Put32(location, static_cast<uint32_t>(v.offset));
    Put8(location, kOpAdd);
  }
  Block(kLocation, location);
  End(e);
}

// Parameters, locals and blocks are children, so they come after End and before the closing
// EndChildren. A block nests the same way inside the function, with its own null entry. The line
// rows are not written here but by LineTable.
void Dwarf1Writer::Function(const described::Function& f) {
  size_t e = Begin(f.isStatic ? kSubroutine : kGlobalSubroutine, true);
  String(kName, f.name);
  TypeAttribute(f.result);
  Word(kLowPc, f.low);
  Word(kHighPc, f.high);
  // Functions without a stated body end leave out both body attributes, not just the end.
  if (f.bodyEnd != 0) {
    Word(kBodyBegin, f.low);
    Word(kBodyEnd, f.bodyEnd);
  }
  End(e);
  for (const described::Variable& v : f.parameters) Variable(kFormalParameter, v);
  for (const described::Variable& v : f.locals) Variable(kLocalVariable, v);
  for (const described::Block& b : f.blocks) {
    size_t be = Begin(kLexicalBlock, true);
    Word(kLowPc, b.low);
    Word(kHighPc, b.high);
    End(be);
    for (const described::Variable& v : b.locals) Variable(kLocalVariable, v);
    EndChildren(be);
  }
  EndChildren(e);
}

void Dwarf1Writer::Unit(const described::Unit& u, uint32_t lineOffset, bool first) {
  size_t e = Begin(kCompileUnit, true);
  String(kName, u.file);
  String(kProducer, "described");
  Word(kLowPc, u.low);
  Word(kHighPc, u.high);
  Word(kStmtList, lineOffset);
  if (!u.directory.empty()) String(kCompDir, u.directory);
  End(e);
  // The types are written once, as children of the first unit. Later units can still refer to
  // them, because references are offsets from the start of the section and not of the unit.
  if (first) Types();
  for (const described::Function& f : u.functions) Function(f);
  // Two passes, so that the statics come first, tagged as local variables, and the globals after
  // them.
  for (const Global& g : u.globals) {
    described::Variable v{g.name, g.type, Variable::kStatic, 0, g.address, 0};
    if (g.isStatic) Variable(kLocalVariable, v);
  }
  for (const Global& g : u.globals) {
    described::Variable v{g.name, g.type, Variable::kStatic, 0, g.address, 0};
    if (!g.isStatic) Variable(kGlobalVariable, v);
  }
  // The unit's sibling is the next unit: its children end where the section goes on.
  Set32(debug_, siblings_.at(e), static_cast<uint32_t>(debug_.size()));
}

// length, base address, then {line, position, address offset}; a line 0 at the unit's end.
std::string Dwarf1Writer::LineTable(const described::Unit& u) {
  std::string t;
  // Filled in at the end with the whole size, these four bytes included. For dbgutil.c with its 8
  // rows that is 8 + 8 * 10 + 10 = 98.
  Put32(t, 0);
  Put32(t, u.low);
  for (const described::Function& f : u.functions)
    for (const Row& r : f.rows) {
      Put32(t, r.line);
      Put16(t, 0xFFFF);
      Put32(t, r.address - u.low);
    }
  Put32(t, 0);
  Put16(t, 0xFFFF);
  Put32(t, u.high - u.low);
  Set32(t, 0, static_cast<uint32_t>(t.size()));
  return t;
}

std::string Dwarf1Writer::Write(bool sourceInfo) {
  std::string line, srcinfo, sfnames;
  for (size_t i = 0; i < p_.units.size(); ++i) {
    const described::Unit& u = p_.units[i];
    // Taken before this unit's table is appended, so it is where that table will start; the unit's
    // entry and its source record both carry it.
    uint32_t lineOffset = static_cast<uint32_t>(line.size());
    Unit(u, lineOffset, i == 0);
    line += LineTable(u);
    if (!sourceInfo) continue;
    // One entry per run of rows from one file: its first entry's position and its name.
    Put32(srcinfo, lineOffset);
    Put32(srcinfo, static_cast<uint32_t>(sfnames.size()));
    Put32(srcinfo, u.low);
    Put32(srcinfo, u.high);
    Put32(srcinfo, i == 0 ? 0xFFFFFFFF : 0);
    const size_t names = sfnames.size();
    // A value no file is expected to have, so the first row always opens a run. Only neighbouring
    // rows are compared: a file that comes back after another gets a new run and its name again.
    std::string current = "\n";
    // Follows the row's place in the unit's line table: 8 bytes of header, then 10 for each row,
    // including rows that open no run.
    uint32_t position = 8;
    for (const described::Function& f : u.functions)
      for (const Row& r : f.rows) {
        const std::string& file = r.file.empty() ? u.file : r.file;
        if (file != current) {
          Put32(srcinfo, position);
          // Name offsets count from this unit's first name, whose place in the whole section was
          // stored in the record above.
          Put32(srcinfo, static_cast<uint32_t>(sfnames.size() - names));
          sfnames += file + '\0';
          current = file;
        }
        position += 10;
      }
    Put32(srcinfo, position + 10);
    Put32(srcinfo, 0xFFFFFFFF);
  }
  // Runs after the last unit, when each type has its offset recorded and debug_ has its final
  // size.
  for (const auto& [at, type] : typeFixups_) Set32(debug_, at, typeEntries_.at(type));
  ElfBuilder b = ProgramElf(p_);
  b.Add(".debug", 0, debug_, 0);
  b.Add(".line", 0, line, 0);
  if (sourceInfo) {
    b.Add(".debug_srcinfo", 0, srcinfo, 0);
    b.Add(".debug_sfnames", 0, sfnames, 0);
  }
  return b.Build();
}

}  // namespace

// Each call uses a fresh writer, since Write appends to member state and would repeat the entries
// on a second run.
std::string WriteDwarf1Elf(const Program& program) { return Dwarf1Writer(program).Write(false); }
std::string WriteDwarf1ElfWithSourceInfo(const Program& program) { return Dwarf1Writer(program).Write(true); }

}  // namespace described
