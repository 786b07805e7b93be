/*
 * Turns a described program into three byte strings, the records, their names and the line
 * entries, and adds them as sections to the ELF image that ProgramElf makes. Write walks the units
 * and emits the types once, within the first unit. Records refer to each other by their offset in
 * the record string. A type may be used before its record exists, so TypeOf leaves a zero and
 * notes the place, and Write fills in the offsets once all records are out.
 */
#include "tests/debuginfo/vdebug_writer.h"

#include <map>

namespace described {

namespace {

// Record tags, the 16-bit word that Begin puts first.
enum : uint16_t {
  kStructure = 1, kArray = 2, kEnumerator = 4, kBlockEnd = 5, kFunctionEnd = 7, kTypeEnd = 8,
  kEnumeration = 9, kParameter = 10, kGlobalFunction = 12, kGlobalVariable = 13, kStaticFunction = 17,
  kBlockBegin = 19, kVariable = 20, kMember = 21, kSourceFile = 22, kAlias = 23,
};
// Attribute codes, each followed by its value. kStart serves several purposes: the address of a
// function or block, the value of an enumerator and the byte offset of a member.
enum : uint16_t {
  kName = 2, kStart = 4, kSize = 5, kFundamental = 20, kStatic = 23, kFrame = 24, kBitOffset = 38,
  kBitWidth = 39, kPointer = 43, kType = 44,
};
constexpr uint32_t kFrameRegister = 3;  // the SP: locals lie at the frame base


// Good for one Write call, since the strings only grow. It keeps a reference to the program, which
// must outlive it.
class VdebugWriter {
 public:
  explicit VdebugWriter(const Program& p) : p_(p) {}
  std::string Write();

 private:
  size_t Begin(uint16_t tag);
  void End(size_t record);  // padded to 16 bytes with attributes of code 0
  void Word(uint16_t code, uint32_t v);
  void Half(uint16_t code, uint32_t v);
  void Name(const std::string& name);
  void TypeOf(int type);
  void Types();
  void Variable(uint16_t tag, const described::Variable& v);
  void Function(const described::Function& f);

  const Program& p_;
  // The name string starts with a NUL, so offset 0 is the empty name and no added name gets it.
  std::string out_, names_ = std::string(1, '\0');
  std::map<int, uint32_t> records_;              // type → its record
  std::vector<std::pair<size_t, int>> fixups_;   // type attribute value → type
};

// Returns the record's offset, which End needs and which other records use to refer to it. The
// size stays 0 until End.
size_t VdebugWriter::Begin(uint16_t tag) {
  size_t at = out_.size();
  Put16(out_, tag);
  Put32(out_, 0);
  return at;
}

// The padding goes in two bytes at a time, so the attributes must add up to an even length or the
// loop would not end. A record with no attributes has 6 bytes and grows to 16.
void VdebugWriter::End(size_t record) {
  while ((out_.size() - record) % 16) Put16(out_, 0);
  // The size sits behind the 2-byte tag and counts the header and the padding, so adding it to the
  // record's offset gives the next record.
  Set32(out_, record + 2, static_cast<uint32_t>(out_.size() - record));
}

void VdebugWriter::Word(uint16_t code, uint32_t v) {
  Put16(out_, code);
  Put32(out_, v);
}

void VdebugWriter::Half(uint16_t code, uint32_t v) {
  Put16(out_, code);
  Put16(out_, v);
}

// The attribute holds the name's offset, so it must be written before the name is appended. Equal
// names are stored again each time.
void VdebugWriter::Name(const std::string& name) {
  Word(kName, static_cast<uint32_t>(names_.size()));
  names_ += name + '\0';
}

// A base type is written in place as a code. Any other type becomes a reference that Write patches
// through fixups_.
void VdebugWriter::TypeOf(int type) {
  const Type& t = p_.types[static_cast<size_t>(type)];
  if (t.kind == Type::kBase) {
    Half(kFundamental, FundamentalCode(t.base));
    return;
  }
  Put16(out_, kType);
  fixups_.push_back({out_.size(), type});
  Put32(out_, 0);
}

// Gives each type but the base types an entry in records_ under its index in the program, the key
// that the fixups look up.
void VdebugWriter::Types() {
  for (size_t n = 0; n < p_.types.size(); ++n) {
    const Type& t = p_.types[n];
    const int type = static_cast<int>(n);
    switch (t.kind) {
      case Type::kPointer: {
        records_[type] = static_cast<uint32_t>(Begin(kAlias));
        TypeOf(t.target);
        // This attribute sets a pointer apart from a typedef, which is an alias record too but has
        // a name.
        Half(kPointer, 1);
        End(records_[type]);
        break;
      }
      case Type::kTypedef: {
        records_[type] = static_cast<uint32_t>(Begin(kAlias));
        Name(t.name);
        TypeOf(t.target);
        End(records_[type]);
        break;
      }
      case Type::kArray: {
        // One record per dimension, the innermost first: the last is the array's own.
        uint32_t size = p_.types[static_cast<size_t>(t.target)].size;
        size_t inner = 0;
        // For int [2][3] with 4-byte elements, the first record has size 12 and refers to int, the
        // second has size 24 and refers to the first. The inner offset is already known, so it
        // needs no fixup.
        for (size_t d = t.dimensions.size(); d-- > 0;) {
          size *= t.dimensions[d];
          size_t record = Begin(kArray);
          Word(kSize, size);
          if (d + 1 == t.dimensions.size()) TypeOf(t.target);
          else Word(kType, static_cast<uint32_t>(inner));
          End(record);
          inner = record;
        }
        records_[type] = static_cast<uint32_t>(inner);
        break;
      }
      case Type::kStruct:
      case Type::kUnion:
      case Type::kEnum: {
        bool isEnum = t.kind == Type::kEnum;
        records_[type] = static_cast<uint32_t>(Begin(isEnum ? kEnumeration : kStructure));
        if (!t.name.empty()) Name(t.name);
        Word(kSize, t.size);
        // The record is closed before its enumerators or members: they follow as records of their
        // own, up to the kTypeEnd record.
        End(records_[type]);
        for (const Enumerator& e : t.enumerators) {
          size_t record = Begin(kEnumerator);
          Name(e.name);
          Word(kStart, static_cast<uint32_t>(e.value));
          End(record);
        }
        for (const Member& m : t.members) {
          size_t record = Begin(kMember);
          Name(m.name);
          TypeOf(m.type);
          Word(kStart, m.offset);
          if (m.bitSize) {
            // Bit offsets count from the start of the structure: byte offset 4 with position 3
            // gives 35.
            Half(kBitOffset, m.offset * 8 + m.bitPosition);
            Half(kBitWidth, m.bitSize);
          }
          End(record);
        }
        End(Begin(kTypeEnd));
        break;
      }
      case Type::kBase:
        break;
    }
  }
}

void VdebugWriter::Variable(uint16_t tag, const described::Variable& v) {
  size_t record = Begin(tag);
  Name(v.name);
  TypeOf(v.type);
  if (v.place == Variable::kStatic) {
    Word(kStatic, v.address);
  } else {
    // The frame form takes 2+1+1+4 bytes, which keeps the record's length even as End requires. A
    // negative offset is stored in two's complement.
    Put16(out_, kFrame);
    Put8(out_, 0);
    Put8(out_, kFrameRegister);
    Put32(out_, static_cast<uint32_t>(v.offset));
  }
  End(record);
}

// The order of the records expresses the nesting: function, parameters, block begin, locals, inner
// blocks, block end, function end. A block's begin record is empty; its address range stands in
// the end record. The high address is exclusive.
void VdebugWriter::Function(const described::Function& f) {
  size_t record = Begin(f.isStatic ? kStaticFunction : kGlobalFunction);
  Name(f.name);
  Word(kStart, f.low);
  Word(kSize, f.high - f.low);
  TypeOf(f.result);
  End(record);
  for (const described::Variable& v : f.parameters) Variable(kParameter, v);
  End(Begin(kBlockBegin));
  for (const described::Variable& v : f.locals) Variable(kVariable, v);
  for (const Block& b : f.blocks) {
    End(Begin(kBlockBegin));
    for (const described::Variable& v : b.locals) Variable(kVariable, v);
    size_t end = Begin(kBlockEnd);
    Word(kStart, b.low);
    Word(kSize, b.high - b.low);
    End(end);
  }
  size_t end = Begin(kBlockEnd);
  Word(kStart, f.low);
  Word(kSize, f.high - f.low);
  End(end);
  End(Begin(kFunctionEnd));
}

std::string VdebugWriter::Write() {
  std::string lines;
  for (size_t u = 0; u < p_.units.size(); ++u) {
    const Unit& unit = p_.units[u];
    size_t file = Begin(kSourceFile);
    Name(unit.file);
    End(file);
    // One set of types serves all units, because references are offsets into the whole record
    // string.
    if (u == 0) Types();
    for (const described::Function& f : unit.functions) {
      Function(f);
      // A marker at the function's start, then each row's offset from it.
      for (uint32_t v : {0u, f.low, 0u, 0u}) Put32(lines, v);
      for (const Row& r : f.rows)
        for (uint32_t v : {r.line, r.address, r.address - f.low, 0u}) Put32(lines, v);
    }
    // Two passes, so that a unit's statics come before its globals whatever their order in the
    // description.
    for (const Global& g : unit.globals)
      if (g.isStatic) Variable(kVariable, {g.name, g.type, Variable::kStatic, 0, g.address, 0});
    for (const Global& g : unit.globals)
      if (!g.isStatic) Variable(kGlobalVariable, {g.name, g.type, Variable::kStatic, 0, g.address, 0});
  }
  // Must wait until all records are written; at() throws if a referenced type has no record.
  for (const auto& [at, type] : fixups_) Set32(out_, at, records_.at(type));
  ElfBuilder b = ProgramElf(p_);
  b.Add(".vdebug", 0, out_, 0);
  b.Add(".vline", 0, lines, 0);
  b.sections.push_back({".vdbstrtab", 3, 0, 0, names_});
  return b.Build();
}

}  // namespace

std::string WriteVdebugElf(const Program& program) { return VdebugWriter(program).Write(); }

}  // namespace described
