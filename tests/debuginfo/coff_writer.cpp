/*
 * Turns a described program into the bytes of a COFF file with symbols and line entries. The
 * symbol list is built first, unit by unit, while links to entries not yet added are noted as
 * fixups. Once all indexes and file offsets are known, Write patches those links and joins
 * headers, section bytes, line entries, symbol table and strings. Symbols are referred to both by
 * position in the list and by index in the file, and the two differ because auxiliary entries take
 * up indexes too. A writer gathers its state in members and serves for one Write.
 */
#include "tests/debuginfo/coff_writer.h"

#include <algorithm>
#include <map>

namespace described {

namespace {

enum : uint8_t {
  kAuto = 1, kExternal = 2, kStatic = 3, kStructMember = 8, kArgument = 9, kStructTag = 10,
  kUnionMember = 11, kUnionTag = 12, kTypedef = 13, kEnumTag = 15, kEnumMember = 16, kField = 18,
  kBlock = 100, kFunction = 101, kEndOfStruct = 102, kFile = 103,
};
enum : uint16_t { kPointer = 1, kFunctionOf = 2, kArrayOf = 3 };
enum : int16_t { kDebugSection = -2, kText = 1 };

// Leaves out 8, 9 and 10, which Encode uses for structures, unions and enumerations, so a result
// from here is not mistaken for a tag.
uint16_t BasicOf(Base b) {
  switch (b) {
    case Base::kVoid: return 1;
    case Base::kChar: return 2;
    case Base::kShort: return 3;
    case Base::kInt: return 4;
    case Base::kLong: return 5;
    case Base::kFloat: return 6;
    case Base::kDouble: return 7;
    case Base::kUChar: return 12;
    case Base::kUShort: return 13;
    case Base::kUInt: return 14;
    case Base::kULong: return 15;
  }
  return 0;
}

struct Symbol {
  std::string name;
  uint32_t value = 0;
  int16_t section = 0;
  uint16_t type = 0;
  uint8_t storageClass = 0;
  std::vector<std::string> aux;
};

// An auxiliary entry must be as long as a symbol entry, 18 bytes (8 + 4 + 2 + 2 + 1 + 1), because
// the table is indexed in units of that size.
std::string Aux() { return std::string(18, '\0'); }
// Stores the low 16 bits, low byte first; higher bits of v are dropped.
void AuxSet16(std::string& a, size_t at, uint32_t v) {
  a[at] = static_cast<char>(v);
  a[at + 1] = static_cast<char>(v >> 8);
}

// A type word with what its auxiliary entry must carry.
struct Encoded {
  uint16_t word = 0;
  int tag = -1;  // the structure, union or enumeration the basic type names
  uint32_t size = 0;
  std::vector<uint32_t> dimensions;
};

class CoffWriter {
 public:
  explicit CoffWriter(const Program& p) : p_(p) {}
  std::string Write();

 private:
  Encoded Encode(int type, bool function = false) const;
  size_t Add(Symbol s);
  uint32_t IndexOf(size_t at) const { return indexes_[at]; }
  // A symbol of a typed object; its auxiliary entry when the type needs one.
  size_t AddTyped(const std::string& name, uint32_t value, int16_t section, uint8_t storageClass, int type,
                  bool function = false);
  void AddTags();
  void AddFunction(const Function& f, uint8_t storageClass);
  void AddBlockVariables(const std::vector<Variable>& variables, uint8_t storageClass);
  int16_t SectionOf(uint32_t address) const;

  // Held by reference, so the program must outlive the writer.
  const Program& p_;
  std::vector<Symbol> symbols_;
  std::vector<uint32_t> indexes_;
  uint32_t nextIndex_ = 0;
  std::map<int, uint32_t> tagIndex_;
  std::vector<std::pair<size_t, int>> tagFixups_;  // symbol whose first aux names a tag
  std::string lines_;                               // line entries, offsets relative
  std::vector<std::pair<size_t, uint32_t>> lineFixups_;  // function symbol, relative offset
};

// Walks from the outermost derivation to the basic type and puts each step in a two-bit group
// above the low four bits, outermost lowest. For int *a[3] that gives 4 | 3 << 4 | 1 << 6 = 0x74.
// The 16-bit word has room for six groups. The size is taken before the walk, so a pointer to a
// structure reports the pointer's size.
Encoded CoffWriter::Encode(int type, bool function) const {
  Encoded e;
  std::vector<uint16_t> groups;
  if (function) groups.push_back(kFunctionOf);
  e.size = function ? 0 : p_.types[static_cast<size_t>(p_.Resolve(type))].size;
  for (;;) {
    type = p_.Resolve(type);
    const Type& t = p_.types[static_cast<size_t>(type)];
    if (t.kind == Type::kPointer) {
      groups.push_back(kPointer);
    } else if (t.kind == Type::kArray) {
      // Each dimension takes a group of its own, so int[2][3] becomes 4 | 3 << 4 | 3 << 6 = 0xF4.
      for (uint32_t d : t.dimensions) {
        groups.push_back(kArrayOf);
        e.dimensions.push_back(d);
      }
    } else {
      break;
    }
    type = t.target;
  }
  const Type& t = p_.types[static_cast<size_t>(type)];
  uint16_t basic = t.kind == Type::kStruct ? 8 : t.kind == Type::kUnion ? 9 : t.kind == Type::kEnum ? 10 : BasicOf(t.base);
  if (basic >= 8 && basic <= 10) e.tag = type;
  e.word = basic;
  for (size_t i = 0; i < groups.size(); ++i) e.word = static_cast<uint16_t>(e.word | groups[i] << (4 + 2 * i));
  return e;
}

// Returns the position in symbols_; IndexOf turns it into the file index. If the first symbol has
// one auxiliary entry, the second has position 1 but index 2. The number of auxiliary entries must
// not change afterwards, since later indexes already count them; their contents may.
size_t CoffWriter::Add(Symbol s) {
  indexes_.push_back(nextIndex_);
  nextIndex_ += 1 + static_cast<uint32_t>(s.aux.size());
  symbols_.push_back(std::move(s));
  return symbols_.size() - 1;
}

size_t CoffWriter::AddTyped(const std::string& name, uint32_t value, int16_t section, uint8_t storageClass,
                            int type, bool function) {
  Encoded e = Encode(type, function);
  Symbol s{name, value, section, e.word, storageClass, {}};
  if (e.tag >= 0 || !e.dimensions.empty()) {
    std::string a = Aux();
    // Bytes 0 to 3 stay zero until Write fills in the tag's index, because a type may name a tag
    // that comes later in the table. There is room for four dimensions.
    AuxSet16(a, 6, e.size);
    for (size_t i = 0; i < e.dimensions.size() && i < 4; ++i) AuxSet16(a, 8 + 2 * i, e.dimensions[i]);
    s.aux.push_back(a);
  }
  size_t at = Add(std::move(s));
  if (e.tag >= 0) tagFixups_.push_back({at, e.tag});
  return at;
}

// The structures, unions and enumerations with their members, and the typedefs, in the order
// of the types.
void CoffWriter::AddTags() {
  for (size_t n = 0; n < p_.types.size(); ++n) {
    const Type& t = p_.types[n];
    if (t.kind == Type::kTypedef) AddTyped(t.name, 0, kDebugSection, kTypedef, t.target);
    if (t.kind != Type::kStruct && t.kind != Type::kUnion && t.kind != Type::kEnum) continue;
    bool isEnum = t.kind == Type::kEnum;
    uint8_t tagClass = isEnum ? kEnumTag : t.kind == Type::kUnion ? kUnionTag : kStructTag;
    uint16_t word = isEnum ? 10 : t.kind == Type::kUnion ? 9 : 8;
    // The count of tags so far makes the made-up name unique: an unnamed first tag becomes
    // ".0fake".
    std::string name = t.name.empty() ? "." + std::to_string(tagIndex_.size()) + "fake" : t.name;
    std::string a = Aux();
    AuxSet16(a, 6, t.size);
    size_t tag = Add({name, 0, kDebugSection, word, tagClass, {a}});
    tagIndex_[static_cast<int>(n)] = IndexOf(tag);
    if (isEnum) {
      for (const Enumerator& e : t.enumerators)
        Add({e.name, static_cast<uint32_t>(e.value), kDebugSection, 11, kEnumMember, {}});
    } else {
      for (const Member& m : t.members) {
        if (m.bitSize) {
          std::string field = Aux();
          AuxSet16(field, 6, m.bitSize);
          // A bit field's value counts bits from the start of the structure, so offset 4 with bit
          // position 3 gives 35; its width goes where other members have their size.
          Add({m.name, m.offset * 8 + m.bitPosition, kDebugSection, Encode(m.type).word, kField, {field}});
        } else {
          AddTyped(m.name, m.offset, kDebugSection, t.kind == Type::kUnion ? kUnionMember : kStructMember, m.type);
        }
      }
    }
    std::string end = Aux();
    Set32(end, 0, IndexOf(tag));
    AuxSet16(end, 6, t.size);
    Add({".eos", t.size, kDebugSection, 0, kEndOfStruct, {end}});
    // Done after .eos is added, so that the link points past it. With a tag at index 2 and two
    // plain members, the tag takes 2 and 3, the members 4 and 5, .eos 6 and 7, and the link is 8.
    Set32(symbols_[tag].aux[0], 12, nextIndex_);
  }
}

void CoffWriter::AddBlockVariables(const std::vector<Variable>& variables, uint8_t storageClass) {
  for (const Variable& v : variables) AddTyped(v.name, static_cast<uint32_t>(v.offset), kDebugSection, storageClass, v.type);
}

// Adds the function symbol, .bf, parameters, locals, blocks and .ef in that order, and appends the
// function's line entries to lines_. Symbols are kept as positions, not references, because each
// Add may move the vector's contents.
void CoffWriter::AddFunction(const Function& f, uint8_t storageClass) {
  std::string a = Aux();
  Set32(a, 4, f.high - f.low);
  size_t function = Add({"_" + f.name, f.low, kText, Encode(f.result, true).word, storageClass, {a}});
  // Line entries: the function's symbol index, then rows relative to its opening line.
  uint32_t first = f.rows.empty() ? 0 : f.rows.front().line;
  lineFixups_.push_back({function, static_cast<uint32_t>(lines_.size())});
  Put32(lines_, IndexOf(function));
  // Line number 0 marks an entry that holds a symbol index instead of an address.
  Put16(lines_, 0);
  for (const Row& r : f.rows) {
    Put32(lines_, r.address);
    // Lines count from 1 at the opening row: with rows at 40 and 42 the entries are 1 and 3, and
    // .bf carries the 40 needed to get back. No row may lie before the first, as the line just
    // above it would become 0, the mark of a function start.
    Put16(lines_, r.line - first + 1);
  }
  std::string bf = Aux();
  AuxSet16(bf, 4, first);
  size_t begin = Add({".bf", f.low, kText, 0, kFunction, {bf}});
  AddBlockVariables(f.parameters, kArgument);
  AddBlockVariables(f.locals, kAuto);
  for (const Block& b : f.blocks) {
    size_t bb = Add({".bb", b.low, kText, 0, kBlock, {Aux()}});
    AddBlockVariables(b.locals, kAuto);
    // high is the first address after the block, so the closing symbol gets the last address
    // inside it; .ef does the same for the function.
    Add({".eb", b.high - 1, kText, 0, kBlock, {Aux()}});
    Set32(symbols_[bb].aux[0], 12, nextIndex_);
  }
  std::string ef = Aux();
  AuxSet16(ef, 4, f.rows.empty() ? 0 : f.rows.back().line);
  Add({".ef", f.high - 1, kText, 0, kFunction, {ef}});
  Set32(symbols_[begin].aux[0], 12, nextIndex_);
  // The function leads to its .bf and, through the next link, past its .ef, so a reader can enter
  // its scope or skip it.
  Set32(symbols_[function].aux[0], 0, IndexOf(begin));
  Set32(symbols_[function].aux[0], 12, nextIndex_);
}

// Section numbers start at 1. An address outside the bytes of every listed section gets the number
// of .bss, whose header comes last, without a check against the .bss range.
int16_t CoffWriter::SectionOf(uint32_t address) const {
  for (size_t i = 0; i < p_.sections.size(); ++i) {
    const Section& s = p_.sections[i];
    if (address >= s.address && address - s.address < s.bytes.size()) return static_cast<int16_t>(i + 1);
  }
  return static_cast<int16_t>(p_.sections.size() + 1);  // .bss
}

std::string CoffWriter::Write() {
  std::vector<size_t> files;
  for (size_t u = 0; u < p_.units.size(); ++u) {
    const Unit& unit = p_.units[u];
    std::string name = Aux();
    size_t file = Add({".file", 0, kDebugSection, 0, kFile, {name}});
    files.push_back(file);
    // The cut name replaces as many zero bytes as it has characters, so the entry keeps its 18
    // bytes.
    std::string fileName = unit.file.substr(0, 14);
    symbols_[file].aux[0].replace(0, fileName.size(), fileName);
    // Tags are written once, inside the first unit, and units after it refer to them by index.
    if (u == 0) AddTags();
    for (const Function& f : unit.functions) AddFunction(f, f.isStatic ? kStatic : kExternal);
    for (const Global& g : unit.globals)
      if (g.isStatic) AddTyped("_" + g.name, g.address, SectionOf(g.address), kStatic, g.type);
    for (const Global& g : unit.globals)
      if (!g.isStatic) AddTyped("_" + g.name, g.address, SectionOf(g.address), kExternal, g.type);
  }
  // The last unit ends where the labels begin (or the table ends, without labels).
  const uint32_t afterUnits = nextIndex_;
  for (const Label& l : p_.labels) Add({"_" + l.name, l.address, SectionOf(l.address), 0, kExternal, {}});
  // Each .file symbol's value is the index of the next one, which is known only after all units
  // have been added.
  for (size_t i = 0; i < files.size(); ++i)
    symbols_[files[i]].value = i + 1 < files.size() ? IndexOf(files[i + 1]) : afterUnits;
  for (const auto& [at, tag] : tagFixups_) Set32(symbols_[at].aux[0], 0, tagIndex_.at(tag));

  // Layout: headers, section bytes, line entries (of .text), symbols, strings.
  const uint32_t sections = static_cast<uint32_t>(p_.sections.size() + 1);
  // File header, optional header and 40 bytes for each section header, .bss included: two sections
  // with bytes give 20 + 28 + 120 = 168 as the start of the data.
  uint32_t offset = 20 + 28 + 40 * sections;
  std::string data, headers;
  for (const Section& s : p_.sections) data += s.bytes;
  const uint32_t lineOffset = offset + static_cast<uint32_t>(data.size());
  const uint32_t symbolOffset = lineOffset + static_cast<uint32_t>(lines_.size());
  auto header = [&](const std::string& name, uint32_t address, uint32_t size, uint32_t at, uint32_t lines,
                    uint32_t lineCount, uint32_t flags) {
    headers += name.substr(0, 8) + std::string(8 - std::min<size_t>(8, name.size()), '\0');
    for (uint32_t v : {address, address, size, at, 0u, lines}) Put32(headers, v);
    Put16(headers, 0);
    Put16(headers, lineCount);
    Put32(headers, flags);
  };
  for (size_t i = 0; i < p_.sections.size(); ++i) {
    const Section& s = p_.sections[i];
    // All line entries are credited to the first section, so that one must hold the code; kText
    // gives functions the same section number. Entries are 6 bytes long, and the count includes
    // those that open a function.
    header(s.name, s.address, static_cast<uint32_t>(s.bytes.size()), offset, i == 0 ? lineOffset : 0,
           i == 0 ? static_cast<uint32_t>(lines_.size() / 6) : 0, i == 0 ? 0x20 : 0x40);
    offset += static_cast<uint32_t>(s.bytes.size());
  }
  header(".bss", p_.bssAddress, p_.bssSize, 0, 0, 0, 0x80);
  // Line offsets were relative to lines_ until now; this must come before the symbols are turned
  // into bytes below.
  for (const auto& [function, relative] : lineFixups_) Set32(symbols_[function].aux[0], 8, lineOffset + relative);

  std::string table, strings(4, '\0');
  for (const Symbol& s : symbols_) {
    std::string e;
    // A name of exactly 8 characters is stored in place without a terminator. A longer one leaves
    // a zero word and its offset in the string table, which counts the table's own 4-byte length,
    // so the first long name is at 4.
    if (s.name.size() > 8) {
      Put32(e, 0);
      Put32(e, static_cast<uint32_t>(strings.size()));
      strings += s.name + '\0';
    } else {
      e = s.name + std::string(8 - s.name.size(), '\0');
    }
    Put32(e, s.value);
    Put16(e, static_cast<uint16_t>(s.section));
    Put16(e, s.type);
    Put8(e, s.storageClass);
    Put8(e, static_cast<uint32_t>(s.aux.size()));
    table += e;
    for (const std::string& a : s.aux) table += a;
  }
  Set32(strings, 0, static_cast<uint32_t>(strings.size()));

  std::string file;
  Put16(file, 0x9250);
  Put16(file, sections);
  Put32(file, 0);
  Put32(file, symbolOffset);
  // The count covers auxiliary entries as well, so it is nextIndex_ and not the size of symbols_.
  Put32(file, nextIndex_);
  Put16(file, 28);
  Put16(file, 0x0103);
  std::string optional;
  Put16(optional, 0x010B);
  Put16(optional, 0);
  // Reads the first section without a test, so a program needs at least one; the second is
  // optional and its address falls back to 0.
  for (uint32_t v : {static_cast<uint32_t>(p_.sections[0].bytes.size()), 0u, p_.bssSize, p_.entry,
                     p_.sections[0].address, p_.sections.size() > 1 ? p_.sections[1].address : 0u})
    Put32(optional, v);
  // The order must match the offsets worked out above, or the pointers in the headers and symbols
  // would miss their data.
  return file + optional + headers + data + lines_ + table + strings;
}

}  // namespace

std::string WriteCoff(const Program& program) { return CoffWriter(program).Write(); }

}  // namespace described
