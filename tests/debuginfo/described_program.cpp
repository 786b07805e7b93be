/*
 * Holds the known program that the object format writers emit, plus the byte helpers they share.
 * DbgProgram takes section bytes and addresses from a given ELF file but spells out types,
 * functions, variables and line rows as literals, and Scaled multiplies such a program. Types
 * refer to one another by index into Program::types, so an index has meaning only within its own
 * program, and merging type lists means renumbering. ProgramElf turns sections and symbols into a
 * builder without debug sections; the caller adds those and then builds.
 */
#include "tests/debuginfo/described_program.h"

#include <cstring>

namespace described {

namespace {

// The rows of GCC's line table for [low, high) (dbg.elf, every row a statement).
std::vector<Row> RowsIn(const std::vector<std::pair<uint32_t, uint32_t>>& rows, uint32_t low, uint32_t high) {
  // The range is half-open, so a row on a boundary belongs to the later function: 0x100094 goes to
  // walk, which starts there, and not to area, which ends there. Input order is kept.
  std::vector<Row> out;
  for (const auto& [address, line] : rows)
    if (address >= low && address < high) out.push_back({address, line, ""});
  return out;
}

}  // namespace

// Stops at the first type that is not a typedef, so a pointer to a typedef comes back as the
// pointer. A negative index is returned unchanged. A chain of typedefs must not lead back to
// itself.
int Program::Resolve(int type) const {
  while (type >= 0 && types[static_cast<size_t>(type)].kind == Type::kTypedef) type = types[static_cast<size_t>(type)].target;
  return type;
}

// Keeps only the low byte of v, which lets Put16 and Put32 pass shifted values without masking
// them.
void Put8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v)); }
void Put16(std::string& s, uint32_t v) {
  Put8(s, v);
  Put8(s, v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v);
  Put16(s, v >> 16);
}
// Overwrites four bytes that s already has, for lengths and references known only later. Nothing
// is appended, so at + 4 must not pass the end.
void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t LittleAt(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  // Runs from the highest byte down: bytes 34 12 with n = 2 give 0x12, then 0x1234. The cast keeps
  // a byte such as 0xFB from being sign-extended over the bits already gathered.
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

size_t ElfSectionHeader(const std::string& elf, const std::string& name) {
  // A 32-bit ELF header takes 52 bytes; a shorter string, such as an empty one, counts as having
  // no sections.
  if (elf.size() < 52) return 0;
  uint32_t shoff = LittleAt(elf, 32, 4), count = LittleAt(elf, 48, 2), strndx = LittleAt(elf, 50, 2);
  // Section headers are 40 bytes each. The one numbered strndx belongs to the section that holds
  // the names, and +16 gives where those start in the file.
  uint32_t names = LittleAt(elf, shoff + 40 * strndx + 16, 4);
  for (uint32_t i = 0; i < count; ++i)
    if (std::strcmp(elf.c_str() + names + LittleAt(elf, shoff + 40 * i, 4), name.c_str()) == 0) return shoff + 40 * i;
  // The ELF header itself lies at offset 0, so no section header can, and 0 is free to mean not
  // found.
  return 0;
}

// When the section is absent *address stays untouched, so a caller that reads it must set it
// beforehand.
std::string ElfSectionBytes(const std::string& elf, const std::string& name, uint32_t* address) {
  size_t h = ElfSectionHeader(elf, name);
  if (h == 0) return std::string();
  if (address) *address = LittleAt(elf, h + 12, 4);
  return elf.substr(LittleAt(elf, h + 16, 4), LittleAt(elf, h + 20, 4));
}

uint16_t FundamentalCode(Base b) {
  switch (b) {
    case Base::kChar: return 1;
    case Base::kUChar: return 3;
    case Base::kShort: return 4;
    case Base::kUShort: return 6;
    case Base::kInt: return 7;
    case Base::kUInt: return 9;
    case Base::kLong: return 10;
    case Base::kULong: return 12;
    case Base::kFloat: return 14;
    case Base::kDouble: return 15;
    case Base::kVoid: return 20;
  }
  return 0;
}

ElfBuilder ProgramElf(const Program& program) {
  ElfBuilder b;
  for (const Section& s : program.sections) b.Add(s.name, s.address, s.bytes, s.name == ".text" ? 6 : 3);
  // An ELF symbol's info byte has the binding in its high four bits and the type in its low four:
  // 0x12 is global (1) and a function (2).
  constexpr uint8_t kLocalObject = 0x01, kLocalFunction = 0x02, kGlobalObject = 0x11, kGlobalFunction = 0x12,
                    kGlobalLabel = 0x10;
  for (const Unit& u : program.units) {
    // C names get a leading underscore here to become linker names; the labels further down are
    // linker names already and go in as they are.
    for (const Function& f : u.functions)
      b.symbols.push_back({"_" + f.name, f.low, f.isStatic ? kLocalFunction : kGlobalFunction});
    for (const Global& g : u.globals)
      b.symbols.push_back({"_" + g.name, g.address, g.isStatic ? kLocalObject : kGlobalObject});
  }
  for (const Label& l : program.labels) b.symbols.push_back({l.name, l.address, kGlobalLabel});
  return b;
}

Program DbgProgram(const std::string& dbgElf) {
  Program p;
  // The returned index is how later types, variables and functions refer to this one, so a type
  // has to be added before its users.
  auto add = [&](Type t) {
    p.types.push_back(std::move(t));
    return static_cast<int>(p.types.size() - 1);
  };
  auto base = [&](Base b, uint32_t size) { return add({Type::kBase, b, -1, {}, "", size, {}, {}}); };
  const int tChar = base(Base::kChar, 1), tUChar = base(Base::kUChar, 1), tShort = base(Base::kShort, 2),
            tUShort = base(Base::kUShort, 2), tInt = base(Base::kInt, 4), tUInt = base(Base::kUInt, 4),
            tLong = base(Base::kLong, 4), tULong = base(Base::kULong, 4), tFloat = base(Base::kFloat, 4),
            tDouble = base(Base::kDouble, 8);
  auto pointer = [&](int target) { return add({Type::kPointer, Base::kInt, target, {}, "", 4, {}, {}}); };
  auto array = [&](int element, std::vector<uint32_t> dimensions) {
    // The element's size is read now and multiplied by each dimension: matrix is 4 * 2 * 3 = 24
    // bytes, shapes 24 * 3 = 72.
    uint32_t size = p.types[static_cast<size_t>(element)].size;
    for (uint32_t d : dimensions) size *= d;
    return add({Type::kArray, Base::kInt, element, std::move(dimensions), "", size, {}, {}});
  };
  // typedef enum { RED, GREEN = 5, BLUE } colour_t;
  const int tColourEnum = add({Type::kEnum, Base::kInt, -1, {}, "", 4, {}, {{"RED", 0}, {"GREEN", 5}, {"BLUE", 6}}});
  const int tColour = add({Type::kTypedef, Base::kInt, tColourEnum, {}, "colour_t", 4, {}, {}});
  const int tPoint = add({Type::kStruct, Base::kInt, -1, {}, "point", 4, {{"x", tShort, 0}, {"y", tShort, 2}}, {}});
  const int tBytes = array(tUChar, {4});
  const int tTag = add({Type::kUnion, Base::kInt, -1, {}, "", 4, {{"i", tInt, 0}, {"b", tBytes, 0}}, {}});
  const int tCorners = array(tPoint, {2});
  const int tText = pointer(tChar);
  // visible and layer share the four-byte unit at offset 12: visible is bit 0 and layer bits 1 to
  // 4. With visible=1 and layer=3 the unit's low bits hold 1 | 3 << 1 = 7.
  const int tShape = add({Type::kStruct, Base::kInt, -1, {}, "shape", 24,
                          {{"colour", tColour, 0},
                           {"corner", tCorners, 4},
                           {"visible", tUInt, 12, 1, 0},
                           {"layer", tUInt, 12, 4, 1},
                           {"name", tText, 16},
                           {"tag", tTag, 20}},
                          {}});
  const int tShapes = array(tShape, {3});
  const int tResults = array(tUInt, {16});
  const int tGreeting = array(tChar, {12});
  const int tMatrix = array(tInt, {2, 3});
  const int tIntPointer = pointer(tInt);
  const int tShapePointer = pointer(tShape);

  // One list serves both units: addresses run on, while line numbers start again at 7 from
  // 0x1002a2, where dbgutil.c begins. RowsIn splits it by function range, so the addresses must
  // stay in ascending order; lines may repeat or go back, as from 11 to 10.
  const std::vector<std::pair<uint32_t, uint32_t>> rows = {
      {0x100020, 25}, {0x10002e, 26}, {0x10003c, 26}, {0x100048, 26}, {0x10004e, 27}, {0x10005c, 27},
      {0x100068, 27}, {0x10006e, 28}, {0x10007e, 29}, {0x100088, 30}, {0x100094, 33}, {0x1000a6, 34},
      {0x1000b2, 35}, {0x1000ba, 36}, {0x1000d4, 37}, {0x1000e4, 39}, {0x1000fc, 41}, {0x100100, 42},
      {0x100110, 45}, {0x10011e, 46}, {0x100122, 47}, {0x100126, 47}, {0x100128, 48}, {0x100144, 48},
      {0x100148, 49}, {0x100158, 49}, {0x10016a, 49}, {0x100188, 49}, {0x10019e, 49}, {0x1001a8, 47},
      {0x1001b2, 47}, {0x1001ba, 51}, {0x1001be, 51}, {0x1001c8, 52}, {0x1001d8, 52}, {0x1001da, 52},
      {0x1001e4, 53}, {0x1001f0, 53}, {0x1001fa, 54}, {0x100216, 54}, {0x100222, 54}, {0x100232, 54},
      {0x10023e, 54}, {0x100240, 54}, {0x10024a, 55}, {0x100254, 55}, {0x100256, 55}, {0x100260, 56},
      {0x10026a, 56}, {0x10026c, 56}, {0x100276, 57}, {0x100284, 57}, {0x100286, 57}, {0x100290, 58},
      {0x100292, 59}, {0x1002a2, 7},  {0x1002b4, 8},  {0x1002bc, 9},  {0x1002d4, 10}, {0x1002d6, 11},
      {0x1002e4, 10}, {0x1002f6, 12}, {0x1002fa, 13},
  };
  auto frame = [](const char* name, int type, int32_t offset) {
    return Variable{name, type, Variable::kFrame, offset, 0, 0};
  };
  auto global = [](const char* name, int type, uint32_t address, bool isStatic = false) {
    return Global{name, type, address, isStatic};
  };

  Unit main{"dbgmain.c", "/tmp/fx/c", 0x100020, 0x1002a2, {}, {}};
  Function area{"area", true, tInt, 0x100020, 0x100094, {frame("s", tShapePointer, 0)},
                {frame("w", tInt, 12), frame("h", tInt, 8), frame("a", tInt, 4)}, {}, {}};
  Function walk{"walk", false, tInt, 0x100094, 0x100110, {frame("depth", tInt, 0)}, {frame("local", tInt, 8)},
                {{0x1000ba, 0x1000e2, {frame("inner", tInt, 4)}}}, {}};
  Function mainFunction{"main", false, tInt, 0x100110, 0x1002a2, {}, {frame("total", tInt, 4)},
                        {{0x100122, 0x1001ba, {frame("i", tInt, 0)}}}, {}};
  for (Function* f : {&area, &walk, &mainFunction}) {
    // The rows must be in place before push_back, because the unit stores a copy of the function.
    f->rows = RowsIn(rows, f->low, f->high);
    main.functions.push_back(*f);
  }
  main.globals = {
      global("results", tResults, 0x1003ac), global("greeting", tGreeting, 0x10031c), global("sc", tChar, 0x100328),
      global("uc", tUChar, 0x100329),        global("ss", tShort, 0x10032a),          global("us", tUShort, 0x10032c),
      global("counter", tInt, 0x1003ec),     global("lg", tLong, 0x100330),           global("ul", tULong, 0x100334),
      global("ratio", tFloat, 0x100338),     global("precise", tDouble, 0x10033c),    global("matrix", tMatrix, 0x100344),
      global("counter_ptr", tIntPointer, 0x10035c), global("shapes", tShapes, 0x100360),
      global("file_static", tInt, 0x1003a8, true),
  };
  Unit util{"dbgutil.c", "/tmp/fx/c", 0x1002a2, 0x100306, {}, {}};
  Function scale{"scale", false, tInt, 0x1002a2, 0x100306, {frame("v", tInt, 4), frame("by", tInt, 0)},
                 {frame("result", tInt, 8)}, {}, RowsIn(rows, 0x1002a2, 0x100306)};
  util.functions.push_back(scale);
  util.globals = {global("calls", tInt, 0x1003f0, true)};
  p.units = {main, util};

  for (const char* name : {".text", ".rodata", ".data"}) {
    uint32_t address = 0;
    // The address is known only once ElfSectionBytes has run, so the section goes in with 0 and
    // gets its address on the next line. An absent section keeps address 0 and no bytes.
    p.sections.push_back({name, 0, ElfSectionBytes(dbgElf, name, &address)});
    p.sections.back().address = address;
  }
  // The zero-initialised variables fill this range exactly: results has 64 bytes at 0x1003ac,
  // counter 4 at 0x1003ec and calls 4 at 0x1003f0, together 0x48.
  p.bssAddress = 0x1003ac;
  p.bssSize = 0x48;
  p.labels = {{"_start", 0x100000}};
  p.entry = 0x100000;
  return p;
}

Program Scaled(const Program& program, int copies, uint32_t stride) {
  Program out;
  out.entry = program.entry;
  out.labels = program.labels;
  // The single bss range moves with the last copy: three copies with stride 0x1000 put it at
  // 0x1003ac + 0x2000. copies must be at least 1.
  out.bssAddress = program.bssAddress + stride * static_cast<uint32_t>(copies - 1);
  out.bssSize = program.bssSize;
  for (int k = 0; k < copies; ++k) {
    const uint32_t shift = stride * static_cast<uint32_t>(k);
    // Taken before this copy's types are appended, so it is the number of types already there.
    // DbgProgram has 24, so int, index 4, becomes 28 in copy 1. Negative indexes mean no type and
    // pass through moveType unchanged.
    const int typeBase = static_cast<int>(out.types.size());
    const std::string suffix = k == 0 ? "" : "_" + std::to_string(k);
    auto moveType = [&](int t) { return t < 0 ? t : t + typeBase; };
    for (Type t : program.types) {
      t.target = moveType(t.target);
      for (Member& m : t.members) m.type = moveType(m.type);
      if (!t.name.empty()) t.name += suffix;
      out.types.push_back(t);
    }
    // Frame offsets are relative and hold for every copy; only a static's absolute address moves.
    auto moveVariable = [&](Variable v) {
      v.type = moveType(v.type);
      if (v.place == Variable::kStatic) v.address += shift;
      return v;
    };
    for (Unit u : program.units) {
      // Puts the number before the extension, so dbgmain.c becomes dbgmain_1.c. The file name must
      // contain a dot: without one, insert gets npos and throws.
      u.file.insert(u.file.rfind('.'), suffix);
      u.low += shift;
      u.high += shift;
      for (Function& f : u.functions) {
        if (k != 0) f.name += suffix;
        f.result = moveType(f.result);
        f.low += shift;
        f.high += shift;
        for (Variable& v : f.parameters) v = moveVariable(v);
        for (Variable& v : f.locals) v = moveVariable(v);
        for (Block& b : f.blocks) {
          b.low += shift;
          b.high += shift;
          for (Variable& v : b.locals) v = moveVariable(v);
        }
        for (Row& r : f.rows) r.address += shift;
      }
      for (Global& g : u.globals) {
        g.name += suffix;
        g.type = moveType(g.type);
        g.address += shift;
      }
      out.units.push_back(u);
    }
    for (Section s : program.sections) {
      s.name += suffix;
      s.address += shift;
      out.sections.push_back(s);
    }
  }
  return out;
}

}  // namespace described
