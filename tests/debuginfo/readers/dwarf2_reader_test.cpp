// The DWARF 2 reader on GCC's programs, loaded with L: line tables against the rows readelf
// decodes (data/*.decodedline, `readelf --debug-dump=decodedline`, binutils 2.40), the types of
// the globals, the locals at the places GCC's frame base gives, location lists, and files the
// reader must refuse while leaving the store empty and usable.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "debuginfo/readers/dwarf2_location.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/console_output.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/debuginfo/elf_builder.h"
#include "tests/debuginfo/line_program_bytes.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

const std::string kData = ORV_DEBUGINFO_DATA;
const char kBadFormat[] = "デバッグ情報のフォーマットが不正です";

std::string ReadGzip(const std::string& path) {
  std::string out;
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return out;
  char buffer[65536];
  for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  return out;
}

std::string ReadData(const std::string& name) {
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) return ReadGzip(kData + "/" + name);
  return ReadTestFile(kData + "/" + name);
}

// One row of readelf's decoded line table.
struct GccRow {
  std::string file;
  uint32_t line;  // 0 for the end of a sequence
  uint32_t address;
  bool isStmt;
};

std::vector<GccRow> ParseDecodedLines(const std::string& text) {
  std::vector<GccRow> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string file, number, address, rest;
    if (!(fields >> file >> number >> address) || address.rfind("0x", 0) != 0) continue;
    bool stmt = false;
    while (fields >> rest) stmt = stmt || rest == "x";
    rows.push_back({file, number == "-" ? 0u : static_cast<uint32_t>(std::stoul(number)),
                    static_cast<uint32_t>(std::stoul(address, nullptr, 16)), stmt});
  }
  return rows;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string ScopeName(const ScopeRecord* r) {
  char buffer[256];
  GetScopeName(r, buffer, sizeof buffer);
  return buffer;
}

// The 0-based number of the variable record named `name` that follows the block starting at
// `blockStart` (nested blocks included), or -1.
int FindVariableAfterBlock(uint32_t blockStart, const std::string& name) {
  bool inBlock = false;
  for (uint32_t n = 0; n < gScopeCount; ++n) {
    const ScopeRecord* r = GetScopeRecord(n);
    if (r->kind == kScopeUnit) inBlock = false;
    if (r->kind == kScopeBlock && r->value == blockStart) inBlock = true;
    if (inBlock && r->kind >= kScopeStatic && r->kind <= kScopeOther && ScopeName(r) == name)
      return static_cast<int>(n);
  }
  return -1;
}

class Dwarf2ReaderTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  // Copies the fixture into the test's directory and loads it; the console's answer.
  std::string Load(const std::string& fixture) {
    WriteTestFile(fixture, ReadData(fixture));
    return Run("L " + fixture);
  }
  std::string LoadBytes(const std::string& name, const std::string& bytes) {
    WriteTestFile(name, bytes);
    return Run("L " + name);
  }
  // A new engine with the options (one engine at a time).
  void Restart(const std::vector<std::string>& options) {
    session_.reset();
    session_ = std::make_unique<EngineSession>(options);
    session_->Start();
  }
  static std::string TypeText(uint32_t type) {
    ValueRecord r;
    r.type = type;
    char buffer[kCaptureBufferSize];
    StartOutputCapture(buffer);
    PrintTypeName(r);
    EndOutputCapture();
    return buffer;
  }
  static uint32_t SymbolType(const char* name) {
    uint32_t n = FindSymbolByName(name, 0);
    return n ? GetSymbolRecord(n - 1)->type : 0xDEADBEEF;
  }
  static bool StoreEmpty() { return gSymbolCount == 0 && gScopeCount == 0 && gModuleCount == 0; }
};

// Every row of GCC's table answers for its address: the line of its last statement row there,
// else of its last row. A line begins only where a statement row stands, and does where one
// follows a row of another line. The bytes
// after a sequence's last rows (the epilogue) are theirs; each line's first address is that of
// its first statement row. The -O2 programs put rows of several lines at one address, in
// sequences that are not in address order.
TEST_F(Dwarf2ReaderTest, LineTablesFollowGccRows) {
  for (const char* fixture : {"dbg.elf", "dbg-o1.elf", "large.elf", "recursion-O2.elf", "p4_statics-O2.elf"}) {
    SCOPED_TRACE(fixture);
    ASSERT_EQ(Load(fixture).find(kBadFormat), std::string::npos);
    std::string listing = std::string(fixture).substr(0, std::strlen(fixture) - 4) + ".decodedline";
    std::vector<GccRow> rows = ParseDecodedLines(ReadData(listing + (fixture[0] == 'l' ? ".gz" : "")));
    ASSERT_GT(rows.size(), 10u);
    struct Answer {
      const GccRow* row;  // the one that gives the address its line
      bool statement;     // a statement row stands there
      bool begins;        // a statement row after a row of another line
    };
    std::map<uint32_t, Answer> answers;
    std::map<std::pair<std::string, uint32_t>, uint32_t> firstAddress;  // of each line
    std::map<uint32_t, uint32_t> ends;  // the last rows' address of each sequence, by its end
    const GccRow* previous = nullptr;
    for (const GccRow& row : rows) {
      const GccRow* before = previous;
      previous = &row;
      if (row.line == 0) {
        ends[row.address] = before->address;
        continue;
      }
      Answer& a = answers.emplace(row.address, Answer{&row, row.isStmt, false}).first->second;
      if (row.isStmt || !a.statement) a.row = &row;
      a.statement = a.statement || row.isStmt;
      a.begins = a.begins || (row.isStmt && (!before || before->line != row.line || before->file != row.file));
      auto key = std::make_pair(row.file, row.line);
      if (row.isStmt && (!firstAddress.count(key) || row.address < firstAddress[key])) firstAddress[key] = row.address;
    }
    auto expectLine = [](uint32_t address, const GccRow* row) {
      uint32_t found = 0;
      const char* file = AddressToContainingLine(address, &found);
      ASSERT_NE(file, nullptr) << std::hex << address;
      EXPECT_EQ(file, Upper(row->file)) << std::hex << address;
      EXPECT_EQ(found, row->line) << std::hex << address;
    };
    for (const auto& [address, answer] : answers) {
      expectLine(address, answer.row);
      uint32_t line = 0;
      const bool begins = AddressToLine(address, &line) != nullptr;
      EXPECT_TRUE(answer.statement || !begins) << std::hex << address;
      EXPECT_TRUE(begins || !answer.begins) << std::hex << address;
    }
    for (const auto& [end, last] : ends) expectLine(end - 1, answers.at(last).row);
    for (const auto& [key, address] : firstAddress) {
      uint32_t got = 0;
      EXPECT_EQ(LineToAddress(key.first.c_str(), key.second, &got), static_cast<int32_t>(key.second));
      EXPECT_EQ(got, address) << key.first << ":" << key.second;
    }
  }
}

// The line of an address with several rows is that of its last statement row, and of one whose
// rows are no statements that of its last row, as the GNU debugger's `info line *ADDR` gives it.
TEST_F(Dwarf2ReaderTest, TheLineOfAnAddressIsItsLastStatementRow) {
  struct Case {
    const char* program;
    uint32_t address, line;
  };
  const Case cases[] = {
      {"recursion-O2.elf", 0x100020, 17},   // 15, 16, 17, then 15 not a statement
      {"recursion-O2.elf", 0x10003E, 17},   // 16, 17, 17
      {"recursion-O2.elf", 0x10004E, 21},   // 22, 21, then 21 not a statement
      {"recursion-O2.elf", 0x100082, 31},   // 26 to 29, 31, then 26 not a statement
      {"p4_statics-O2.elf", 0x100066, 20},
      {"p4_statics-O2.elf", 0x10006A, 23},  // 22, 23, 23
      {"p4_statics-O2.elf", 0x100070, 32},  // 29, 30, 31, 32, then 9 not a statement
      {"p4_statics-O2.elf", 0x10007C, 9},
      {"p4_statics-O2.elf", 0x100132, 51},  // only 51, not a statement
      {"p4_statics-O2.elf", 0x100128, 41},
      {"p4_statics-O2.elf", 0x10010A, 11},
      {"p4_statics-O2.elf", 0x100158, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_EQ(Load(c.program).find(kBadFormat), std::string::npos);
    uint32_t line = 0;
    EXPECT_NE(AddressToContainingLine(c.address, &line), nullptr) << std::hex << c.address;
    EXPECT_EQ(line, c.line) << std::hex << c.address;
  }
}

TEST_F(Dwarf2ReaderTest, RowsThatAreNotStatementsBeginNoLine) {
  ASSERT_EQ(Load("dbg-o1.elf").find(kBadFormat), std::string::npos);
  uint32_t line = 0;
  // 48 at 0x10005C is hoisted code (is_stmt 0): of line 48, which begins at 0x100070.
  EXPECT_EQ(AddressToLine(0x10005C, &line), nullptr);
  EXPECT_NE(AddressToContainingLine(0x10005C, &line), nullptr);
  EXPECT_EQ(line, 48u);
  uint32_t address = 0;
  EXPECT_EQ(LineToAddress("dbgmain.c", 48, &address), 48);
  EXPECT_EQ(address, 0x100070u);
  // Line 26 of the inlined area() is a statement of its own at 0x100084, beside line 49's.
  EXPECT_EQ(LineToAddress("dbgmain.c", 26, &address), 26);
  EXPECT_EQ(address, 0x100084u);
}

TEST_F(Dwarf2ReaderTest, GlobalsHaveTheirTypes) {
  for (const char* fixture : {"dbg.elf", "dbg-nostr.elf"}) {
    SCOPED_TRACE(fixture);
    ASSERT_EQ(Load(fixture).find(kBadFormat), std::string::npos);
    const std::pair<const char*, const char*> cases[] = {
        {"results", "(uint [16])"},   {"greeting", "(char [12])"}, {"sc", "(char )"},
        {"uc", "(uchar )"},           {"ss", "(short )"},          {"us", "(ushort )"},
        {"counter", "(int )"},        {"lg", "(int )"},            {"ul", "(uint )"},
        {"ratio", "(float )"},        {"precise", "(double )"},    {"matrix", "(int [2][3])"},
        {"counter_ptr", "(int *)"},   {"shapes", "(struct shape [3])"},
        {"main", "(int ()())"},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(TypeText(SymbolType(name)), text) << name;
  }
}

// The bytes of `shape`: bit fields placed by their storage size, the union's members at 0.
TEST_F(Dwarf2ReaderTest, StructureMembersAndBitFields) {
  ASSERT_EQ(Load("dbg.elf").find(kBadFormat), std::string::npos);
  uint32_t shape = FindStructTag("shape");
  ASSERT_NE(shape, 0u);
  uint32_t length = 0;
  const uint8_t* s = GetTypeString(shape, &length);
  ASSERT_NE(s, nullptr);
  std::string text(reinterpret_cast<const char*>(s), length);
  auto after = [&](const std::string& name) {
    std::string leaf = std::string(1, '\x82') + static_cast<char>(name.size()) + name;
    size_t at = text.find(leaf);
    return at == std::string::npos ? std::string() : text.substr(at + leaf.size(), 8);
  };
  EXPECT_EQ(after("colour").substr(0, 2), std::string("\x88\x00", 2));
  EXPECT_EQ(after("visible").substr(0, 8), std::string("\x5C\x90\x0C\x00\x00\x00\x01\x00", 8));
  EXPECT_EQ(after("layer").substr(0, 8), std::string("\x5C\x90\x0C\x00\x00\x00\x04\x01", 8));
  EXPECT_EQ(after("tag").substr(0, 2), std::string("\x88\x14", 2));
  EXPECT_EQ(GetTypeSize(shape), 24u);

  // The union behind "tag": two members, both at offset 0, so it prints as a union.
  size_t tagAt = text.find(std::string("\x82\x03tag", 5));
  ASSERT_NE(tagAt, std::string::npos);
  ASSERT_EQ(static_cast<uint8_t>(text[tagAt - 5]), 0x83);
  uint32_t tag = 0;
  std::memcpy(&tag, text.data() + tagAt - 4, 4);
  EXPECT_EQ(TypeText(tag), "(union  )");
}

// Issue 18: the locals of GCC's functions at their frame base (the register of the last entry of
// the frame-base list, after the prologue), as base register + 1 and offset.
TEST_F(Dwarf2ReaderTest, LocalsSitWhereTheFrameBaseGivesThem) {
  ASSERT_EQ(Load("dbg.elf").find(kBadFormat), std::string::npos);
  struct Local {
    uint32_t function;
    const char* name;
    uint32_t offset;  // from r29
  };
  const Local locals[] = {
      {0x100094, "depth", 0}, {0x100094, "local", 8}, {0x100094, "inner", 4},  // walk: r29+20
      {0x100110, "total", 4}, {0x100110, "i", 0},                              // main: r29+16
      {0x100020, "s", 0},     {0x100020, "w", 12},    {0x100020, "a", 4},      // area: r29+20
      {0x1002A2, "v", 4},     {0x1002A2, "by", 0},    {0x1002A2, "result", 8},  // scale: r29+16
  };
  for (const Local& l : locals) {
    int n = FindVariableAfterBlock(l.function, l.name);
    ASSERT_GE(n, 0) << l.name;
    const ScopeRecord* r = GetScopeRecord(static_cast<uint32_t>(n));
    EXPECT_EQ(r->kind, kScopeFrame) << l.name;
    EXPECT_EQ(r->baseRegister, 30u) << l.name;
    EXPECT_EQ(r->value, l.offset) << l.name;
  }
  // A file's static is a unit-level static record at its address.
  const ScopeRecord* fileStatic = GetScopeRecord(FindStaticByName("file_static", 0x100110));
  ASSERT_NE(fileStatic, nullptr);
  EXPECT_EQ(fileStatic->kind, kScopeStatic);
  EXPECT_EQ(fileStatic->value, 0x1003A8u);
}

// ? reads a local from the register its frame base names: in walk after its prologue, depth at
// r29+0 and local at r29+8 (what the GNU debugger prints at that stop).
TEST_F(Dwarf2ReaderTest, QuestionMarkReadsLocalsThroughTheFrameBaseRegister) {
  ASSERT_EQ(Load("dbg.elf").find(kBadFormat), std::string::npos);
  const uint32_t frame = 0x1FF000;
  const uint8_t words[] = {4, 0, 0, 0, 0x77, 0, 0, 0, 40, 0, 0, 0};  // r29+0, +4, +8
  ASSERT_TRUE(qmx_test::LoadBytes(frame, words, sizeof words));
  gTargetRegs[29] = frame;
  gTargetRegs[3] = frame - 20;  // sp: the frame-pointer base the frame base is not
  gTargetRegs[kRowPc] = 0x1000B2;
  EXPECT_EQ(Run("? depth"), "\n(int ) 4 (0x4)\n");
  EXPECT_EQ(Run("? local"), "\n(int ) 40 (0x28)\n");
  gTargetRegs[kRowPc] = 0x1000C0;  // inside the nested block
  EXPECT_EQ(Run("? inner"), "\n(int ) 119 (0x77)\n");
}

// At -O1, by in scale is in r7 until 0x10015A and in r11 after; v has no place at 0x10016E.
TEST_F(Dwarf2ReaderTest, QuestionMarkFollowsTheLocationList) {
  ASSERT_EQ(Load("dbg-o1.elf").find(kBadFormat), std::string::npos);
  gTargetRegs[7] = 4;
  gTargetRegs[11] = 2;
  gTargetRegs[kRowPc] = 0x100150;
  EXPECT_EQ(Run("? by"), "\n(int ) 4 (0x4)\n");
  gTargetRegs[kRowPc] = 0x100160;
  EXPECT_EQ(Run("? by"), "\n(int ) 2 (0x2)\n");
  gTargetRegs[kRowPc] = 0x10016E;
  EXPECT_EQ(Run("? v"), "\n Ｃの変数が見つかりません\n");
}

// Issue 19: at -O1 a variable's place follows its location list; an inlined instance is no
// function.
TEST_F(Dwarf2ReaderTest, LocationListsAndInlinedInstancesAtO1) {
  ASSERT_EQ(Load("dbg-o1.elf").find(kBadFormat), std::string::npos);
  int by = FindVariableAfterBlock(0x100146, "by");
  ASSERT_GE(by, 0);
  DwarfLocation l;
  EXPECT_EQ(FindVariableLocationAt(static_cast<uint32_t>(by), 0x100150, l), VariableLocationAt::kFound);
  EXPECT_EQ(l.kind, kScopeRegister);
  EXPECT_EQ(l.value, 7u);
  EXPECT_EQ(FindVariableLocationAt(static_cast<uint32_t>(by), 0x100160, l), VariableLocationAt::kFound);
  EXPECT_EQ(l.value, 11u);
  EXPECT_EQ(FindVariableLocationAt(static_cast<uint32_t>(by), 0x100174, l), VariableLocationAt::kNotAvailable);

  for (uint32_t n = 0; n < gScopeCount; ++n) {
    const ScopeRecord* r = GetScopeRecord(n);
    EXPECT_FALSE(r->kind == kScopeStatic && ScopeName(r) == "%%S") << n;
    EXPECT_FALSE(r->kind == kScopeBlock && r->size == 0) << n;
  }
  // A later load starts the lists over.
  ASSERT_EQ(Load("dbg.elf").find(kBadFormat), std::string::npos);
  EXPECT_EQ(FindVariableLocationAt(static_cast<uint32_t>(by), 0x100150, l), VariableLocationAt::kNoList);
}

TEST_F(Dwarf2ReaderTest, Dwarf5IsRefusedAndTheStoreStaysUsable) {
  EXPECT_NE(Load("algo.elf").find(kBadFormat), std::string::npos);
  EXPECT_TRUE(StoreEmpty());
  ASSERT_EQ(Load("dbg.elf").find(kBadFormat), std::string::npos);
  EXPECT_NE(FindSymbolByName("main", 0), 0u);
}

// The start-up file assembled with DWARF 5 beside main in DWARF 2: only the start-up unit is lost.
TEST_F(Dwarf2ReaderTest, ADwarf5UnitAmongDwarf2UnitsCostsOnlyItself) {
  std::string out = Load("dwarf5_start.elf");
  ASSERT_NE(out.find("Complete"), std::string::npos) << out;
  uint32_t address = 0;
  EXPECT_EQ(LineToAddress("main.s", 6, &address), 6);
  EXPECT_EQ(address, 0x100022u);
  EXPECT_EQ(LineToAddress("crt0.s", 5, &address), -1);
  EXPECT_NE(FindSymbolByName("main", 0), 0u);
  EXPECT_NE(FindSymbolByName("start", 0), 0u);
}

// One hand-made DWARF 2 unit: abbreviations declared by code, then the unit's entries.
struct DwarfMaker {
  std::string abbrev;
  std::string info = std::string("\0\0\0\0\x02\0\0\0\0\0\x04", 11);  // version 2, 4-byte addresses

  static void Uleb(std::string& s, uint32_t v) {
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      s.push_back(static_cast<char>(b | (v ? 0x80 : 0)));
    } while (v);
  }
  static void U32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  }
  void Declare(uint32_t code, uint32_t tag, bool children,
               std::initializer_list<std::pair<uint32_t, uint32_t>> specs) {
    Uleb(abbrev, code);
    Uleb(abbrev, tag);
    abbrev.push_back(children ? 1 : 0);
    for (auto [attribute, form] : specs) {
      Uleb(abbrev, attribute);
      Uleb(abbrev, form);
    }
    abbrev.append(2, '\0');
  }
  uint32_t At() const { return static_cast<uint32_t>(info.size()); }
  void Text(const std::string& bytes) { info += bytes; }
  void Ref(uint32_t entry) { U32(info, entry); }
  // A DW_FORM_block1 location: DW_OP_addr a.
  void Address(uint32_t a) {
    info += "\x05\x03";
    U32(info, a);
  }
  // The unit's bytes, its length filled in.
  const std::string& Unit() {
    ElfBuilder::Put(info, 0, static_cast<uint32_t>(info.size() - 4));
    return info;
  }
  // An ELF file with the unit, the data at 0x100100 and the symbols.
  std::string Build(const std::string& data, const std::vector<ElfBuilder::Symbol>& symbols) {
    ElfBuilder b;
    b.Add(".data", 0x100100, data, 3);
    b.Add(".debug_info", 0, Unit(), 0);
    b.Add(".debug_abbrev", 0, abbrev + '\0', 0);
    b.symbols = symbols;
    return b.Build();
  }
};

// Hand-made DWARF for what GCC's fixtures do not show: an array without a bound, a definition that
// carries its own complete type beside DW_AT_specification, a pointer to void, an 8-byte integer,
// an attribute of the user range that the reader skips by its form, and zero-length arrays.
TEST_F(Dwarf2ReaderTest, DeclarationsArraysWithoutBoundVoidPointersAndLongLong) {
  DwarfMaker d;
  d.Declare(1, 0x11, true, {{0x03, 0x08}, {0x2007, 0x05}});             // unit: name, a user attribute
  d.Declare(2, 0x24, false, {{0x03, 0x08}, {0x0B, 0x0B}, {0x3E, 0x0B}}); // base type
  d.Declare(3, 0x01, true, {{0x49, 0x13}});                              // array
  d.Declare(4, 0x21, false, {});                                         // subrange without bound
  d.Declare(5, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}, {0x3F, 0x0C}, {0x3C, 0x0C}});  // declaration
  d.Declare(6, 0x21, false, {{0x2F, 0x0B}});                             // subrange with bound
  d.Declare(7, 0x34, false, {{0x47, 0x13}, {0x49, 0x13}, {0x02, 0x0A}}); // definition
  d.Declare(8, 0x0F, false, {{0x0B, 0x0B}});                             // pointer without target
  d.Declare(9, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}, {0x3F, 0x0C}, {0x02, 0x0A}});  // global
  d.Declare(10, 0x21, false, {{0x2F, 0x06}});                            // upper bound as data4
  d.Declare(11, 0x21, false, {{0x2F, 0x0D}});                            // upper bound as sdata
  d.Text(std::string("\x01" "t.c\0" "\x34\x12", 7));
  uint32_t intType = d.At();
  d.Text(std::string("\x02" "int\0" "\x04\x05", 7));
  uint32_t longLong = d.At();
  d.Text(std::string("\x02" "long long int\0" "\x08\x05", 17));
  uint32_t open = d.At();
  d.Text("\x03"); d.Ref(intType); d.Text(std::string("\x04\0", 2));
  uint32_t declaration = d.At();
  d.Text(std::string("\x05" "a\0", 3)); d.Ref(open); d.Text("\x01\x01");
  uint32_t five = d.At();
  d.Text("\x03"); d.Ref(intType); d.Text(std::string("\x06\x04\0", 3));
  d.Text("\x07"); d.Ref(declaration); d.Ref(five); d.Address(0x100100);
  uint32_t voidPointer = d.At();
  d.Text("\x08\x04");
  d.Text(std::string("\x09" "vp\0", 4)); d.Ref(voidPointer); d.Text("\x01"); d.Address(0x100104);
  d.Text(std::string("\x09" "b\0", 3)); d.Ref(open); d.Text("\x01"); d.Address(0x100108);
  d.Text(std::string("\x09" "ll\0", 4)); d.Ref(longLong); d.Text("\x01"); d.Address(0x100110);
  // Zero-length arrays: an upper bound of -1.
  uint32_t emptyData4 = d.At();
  d.Text("\x03"); d.Ref(intType); d.Text("\x0A"); d.U32(d.info, 0xFFFFFFFF); d.Text(std::string(1, '\0'));
  uint32_t emptySdata = d.At();
  d.Text("\x03"); d.Ref(intType); d.Text(std::string("\x0B\x7F\0", 3));
  d.Text(std::string("\x09" "z\0", 3)); d.Ref(emptyData4); d.Text("\x01"); d.Address(0x100118);
  d.Text(std::string("\x09" "zs\0", 4)); d.Ref(emptySdata); d.Text("\x01"); d.Address(0x100118);
  d.Text(std::string(1, '\0'));
  std::string file = d.Build(std::string(0x1C, '\0'), {{"_a", 0x100100, 0x11}, {"_vp", 0x100104, 0x11},
                                                      {"_b", 0x100108, 0x11}, {"_ll", 0x100110, 0x11},
                                                      {"_z", 0x100118, 0x11}, {"_zs", 0x100118, 0x11}});
  ASSERT_EQ(LoadBytes("made.elf", file).find(kBadFormat), std::string::npos);
  EXPECT_EQ(TypeText(SymbolType("a")), "(int [5])");
  EXPECT_EQ(TypeText(SymbolType("vp")), "(void *)");
  EXPECT_EQ(TypeText(SymbolType("b")), "(int [])");
  EXPECT_EQ(GetTypeSize(SymbolType("ll")), 8u);
  for (const char* zero : {"z", "zs"}) {
    EXPECT_EQ(Run(std::string("? ") + zero), "\n(int []) @00100118 {}\n") << zero;
  }
}

// Issue 25: a variable whose DW_AT_abstract_origin points to an entry later in the unit is named
// by that entry; under -XC a nameless external variable is passed over and the rest loads.
TEST_F(Dwarf2ReaderTest, NamesFromLaterEntriesAndNamelessExternals) {
  DwarfMaker d;
  d.Declare(1, 0x11, true, {{0x03, 0x08}, {0x11, 0x01}, {0x12, 0x01}});  // unit: name, low_pc, high_pc
  d.Declare(2, 0x24, false, {{0x03, 0x08}, {0x0B, 0x0B}, {0x3E, 0x0B}}); // base type
  d.Declare(3, 0x34, false, {{0x31, 0x13}, {0x02, 0x0A}});               // variable by its origin
  d.Declare(4, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}});               // the origin: name, type
  d.Declare(5, 0x34, false, {{0x49, 0x13}, {0x3F, 0x0C}, {0x02, 0x0A}}); // nameless external
  d.Declare(6, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}, {0x3F, 0x0C}, {0x02, 0x0A}});  // global
  d.Text(std::string("\x01" "t.c\0", 5));
  d.U32(d.info, 0x100100);
  d.U32(d.info, 0x100110);
  uint32_t intType = d.At();
  d.Text(std::string("\x02" "int\0" "\x04\x05", 7));
  uint32_t byOrigin = d.At();
  d.Text("\x03");
  d.Ref(0);  // patched below: the origin follows
  d.Address(0x100100);
  ElfBuilder::Put(d.info, byOrigin + 1, d.At());
  d.Text(std::string("\x04" "later\0", 7)); d.Ref(intType);
  d.Text("\x05"); d.Ref(intType); d.Text("\x01"); d.Address(0x100104);
  d.Text(std::string("\x06" "after\0", 7)); d.Ref(intType); d.Text("\x01"); d.Address(0x100108);
  d.Text(std::string(1, '\0'));
  std::string file = d.Build(std::string("\x07\0\0\0", 4) + std::string(8, '\0'), {{"_after", 0x100108, 0x11}});
  for (const char* option : {"-X", "-XC"}) {
    SCOPED_TRACE(option);
    session_.reset();
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{option});
    session_->Start();
    std::string out = LoadBytes("made.elf", file);
    EXPECT_NE(out.find("Complete"), std::string::npos) << out;
    gTargetRegs[kRowPc] = 0x100100;  // inside the unit
    EXPECT_EQ(Run("? later"), "\n(int ) 7 (0x7)\n");
    EXPECT_NE(Run("X %%LOCAL%%").find(" later"), std::string::npos);
    EXPECT_NE(FindSymbolByName("after", 0), 0u);  // read after the nameless one
  }
}

// An enumeration of 1 byte is unsigned char unless a constant is negative (GCC gives those as
// DW_FORM_sdata).
TEST_F(Dwarf2ReaderTest, SmallEnumerationsAreUnsignedWithoutNegativeConstants) {
  DwarfMaker d;
  d.Declare(1, 0x11, true, {{0x03, 0x08}});                              // unit: name
  d.Declare(2, 0x04, true, {{0x03, 0x08}, {0x0B, 0x0B}});                // enumeration: name, size
  d.Declare(3, 0x28, false, {{0x03, 0x08}, {0x1C, 0x0B}});               // enumerator, data1
  d.Declare(4, 0x28, false, {{0x03, 0x08}, {0x1C, 0x0D}});               // enumerator, sdata
  d.Declare(5, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}, {0x3F, 0x0C}, {0x02, 0x0A}});  // global
  d.Text(std::string("\x01" "e.c\0", 5));
  uint32_t small = d.At();
  d.Text(std::string("\x02" "small\0" "\x01" "\x03" "S_A\0" "\x01" "\x03" "S_C\0" "\xC8" "\0", 21));
  uint32_t sign = d.At();
  d.Text(std::string("\x02" "sign\0" "\x01" "\x04" "N\0" "\x7F" "\x03" "P\0" "\x05" "\0", 16));
  d.Text(std::string("\x05" "sm\0", 4)); d.Ref(small); d.Text("\x01"); d.Address(0x100100);
  d.Text(std::string("\x05" "sg\0", 4)); d.Ref(sign); d.Text("\x01"); d.Address(0x100101);
  d.Text(std::string(1, '\0'));
  std::string file = d.Build("\xC8\xFF\x55\x55", {{"_sm", 0x100100, 0x11}, {"_sg", 0x100101, 0x11}});
  ASSERT_EQ(LoadBytes("made.elf", file).find(kBadFormat), std::string::npos);
  EXPECT_EQ(Run("? sm"), "\n(enum small ) S_C  (200)\n");
  EXPECT_EQ(Run("? sg"), "\n(enum sign ) N  (-1)\n");
}

// A global variable gets its type also where a linker's label shares its address (the start of a
// ROM-to-RAM data section).
TEST_F(Dwarf2ReaderTest, AVariableKeepsItsTypeBesideALabelAtItsAddress) {
  for (bool labelFirst : {true, false}) {
    SCOPED_TRACE(labelFirst);
    DwarfMaker d;
    d.Declare(1, 0x11, true, {{0x03, 0x08}});
    d.Declare(2, 0x24, false, {{0x03, 0x08}, {0x0B, 0x0B}, {0x3E, 0x0B}});
    d.Declare(3, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}, {0x3F, 0x0C}, {0x02, 0x0A}});
    d.Text(std::string("\x01" "d.c\0", 5));
    uint32_t intType = d.At();
    d.Text(std::string("\x02" "int\0" "\x04\x05", 7));
    d.Text(std::string("\x03" "dvar\0", 6)); d.Ref(intType); d.Text("\x01"); d.Address(0x100100);
    d.Text(std::string(1, '\0'));
    std::vector<ElfBuilder::Symbol> symbols = {{"__data", 0x100100, 0x10}, {"_dvar", 0x100100, 0x11}};
    if (!labelFirst) std::swap(symbols[0], symbols[1]);
    std::string file = d.Build(std::string("\x07\0\0\0", 4), symbols);
    ASSERT_EQ(LoadBytes("made.elf", file).find(kBadFormat), std::string::npos);
    EXPECT_EQ(Run("? dvar"), "\n(int ) 7 (0x7)\n");
    EXPECT_EQ(SymbolType("__data"), 0u);
  }
}

// Section of an ELF file by name: its file offset (0 when absent).
uint32_t SectionOffset(const std::string& elf, const std::string& name) {
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(elf[at + i]);
    return v;
  };
  uint32_t shoff = le(32, 4), count = le(48, 2), names = le(shoff + 40 * le(50, 2) + 16, 4);
  for (uint32_t i = 0; i < count; ++i)
    if (elf.compare(names + le(shoff + 40 * i, 4), name.size() + 1, name.c_str(), name.size() + 1) == 0)
      return le(shoff + 40 * i + 16, 4);
  return 0;
}

// Two units, each with a function, a global and a line program: when the second program cannot be
// read, its unit loses only its lines; when the second unit's header or its first entry cannot be
// taken, it loses only its types and scopes. The first unit's lines and every symbol stay.
TEST_F(Dwarf2ReaderTest, DamageToTheSecondUnitCostsOnlyThatUnit) {
  struct Unit {
    const char* file;
    const char* function;
    const char* global;
    uint32_t low, data;
  };
  const Unit units[] = {{"one.c", "first_f", "first", 0x100000, 0x100100},
                        {"two.c", "second_f", "second", 0x100010, 0x100104}};
  std::string info, lines, abbrev;
  std::vector<uint32_t> programs, entries;
  std::vector<ElfBuilder::Symbol> symbols;
  for (const Unit& u : units) {
    DwarfMaker d;
    d.Declare(1, 0x11, true, {{0x03, 0x08}, {0x11, 0x01}, {0x12, 0x01}, {0x10, 0x06}});  // with stmt_list
    d.Declare(2, 0x24, false, {{0x03, 0x08}, {0x0B, 0x0B}, {0x3E, 0x0B}});
    d.Declare(3, 0x2E, false, {{0x03, 0x08}, {0x11, 0x01}, {0x12, 0x01}, {0x3F, 0x0C}});
    d.Declare(4, 0x34, false, {{0x03, 0x08}, {0x49, 0x13}, {0x3F, 0x0C}, {0x02, 0x0A}});
    d.Text(std::string("\x01") + u.file + '\0');
    d.U32(d.info, u.low);
    d.U32(d.info, u.low + 0x10);
    d.U32(d.info, static_cast<uint32_t>(lines.size()));
    uint32_t intType = d.At();
    d.Text(std::string("\x02" "int\0" "\x04\x05", 7));
    d.Text(std::string("\x03") + u.function + '\0');
    d.U32(d.info, u.low);
    d.U32(d.info, u.low + 0x10);
    d.Text("\x01");
    d.Text(std::string("\x04") + u.global + '\0'); d.Ref(intType); d.Text("\x01"); d.Address(u.data);
    d.Text(std::string(1, '\0'));
    entries.push_back(static_cast<uint32_t>(info.size()));
    info += d.Unit();
    abbrev = d.abbrev + '\0';
    // Line 3 at the function's start, line 4 four bytes on, the sequence ending at its end.
    const std::vector<uint8_t> rows = {0, 5, 2, uint8_t(u.low), uint8_t(u.low >> 8), uint8_t(u.low >> 16), 0,
                                       0x03, 0x02, 0x01, 72, 0x02, 0x0C, 0, 1, 1};
    programs.push_back(static_cast<uint32_t>(lines.size()));
    std::vector<uint8_t> program = LineProgramBytes(2, 10, {0, 1, 1, 1, 1, 0, 0, 0, 1}, rows, -5, 14, {u.file});
    lines.append(program.begin(), program.end());
    symbols.push_back({std::string("_") + u.function, u.low, 0x12});
    symbols.push_back({std::string("_") + u.global, u.data, 0x11});
  }
  ElfBuilder b;
  b.Add(".text", 0x100000, std::string(0x20, '\0'), 6);
  b.Add(".data", 0x100100, std::string("\x0B\0\0\0\x16\0\0\0", 8), 3);
  b.Add(".debug_info", 0, info, 0);
  b.Add(".debug_abbrev", 0, abbrev, 0);
  b.Add(".debug_line", 0, lines, 0);
  b.symbols = symbols;
  const std::string good = b.Build();
  // Offsets in the second program (LineProgramBytes' layout: header length 25, rows from 35) or
  // in the second unit (its header: version at 4, abbreviation offset at 6, address size at 10).
  const uint32_t secondProgram = SectionOffset(good, ".debug_line") + programs[1];
  const uint32_t secondUnit = SectionOffset(good, ".debug_info") + entries[1];
  auto abbreviationsAt = [](size_t offset) {
    std::string bytes(4, '\0');
    ElfBuilder::Put(bytes, 0, static_cast<uint32_t>(offset));
    return bytes;
  };
  struct Damage {
    const char* what;
    uint32_t second, at;
    std::string bytes;
  };
  const Damage damages[] = {
      {"none", secondProgram, 0, ""},
      {"version 5", secondProgram, 4, "\x05"},
      {"header length past the unit", secondProgram, 7, "\x40"},
      {"line range 0", secondProgram, 13, std::string(1, '\0')},
      {"opcode base 0", secondProgram, 14, std::string(1, '\0')},
      {"file table without its end", secondProgram, 6, "\x18"},
      {"file index past the table", secondProgram, 25, std::string(1, '\0')},  // the table holds no file
      {"extended opcode longer than the unit", secondProgram, 36, "\x7F"},
      {"abbreviations past their section", secondUnit, 6, std::string("\x00\xF0\x00\x00", 4)},
      {"addresses of 8 bytes", secondUnit, 10, "\x08"},
      // Abbreviations that the unit's first entry does not fit: its code is not declared.
      {"abbreviations from the second declaration", secondUnit, 6, abbreviationsAt(13)},
      {"abbreviations from inside the first declaration", secondUnit, 6, abbreviationsAt(1)},
      {"abbreviations at their section's last byte", secondUnit, 6, abbreviationsAt(abbrev.size() - 1)},
      {"first entry's code not declared", secondUnit, 11, "\x7F"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string file = good;
    file.replace(damage.second + damage.at, damage.bytes.size(), damage.bytes);
    std::string out = LoadBytes("two.elf", file);
    ASSERT_NE(out.find("Complete"), std::string::npos) << out;
    const bool linesLost = !damage.bytes.empty() && damage.second == secondProgram;
    const bool typesLost = damage.second == secondUnit;
    uint32_t address = 0;
    EXPECT_EQ(LineToAddress("one.c", 4, &address), 4);
    EXPECT_EQ(address, 0x100004u);
    EXPECT_EQ(LineToAddress("two.c", 4, &address), linesLost ? -1 : 4);
    EXPECT_EQ(Run("? first"), "\n(int ) 11 (0xB)\n");
    // Without its unit's entry the global has no type, so no value.
    EXPECT_EQ(Run("? second"), typesLost ? "\n Ｃの変数が見つかりません\n" : "\n(int ) 22 (0x16)\n");
    for (const Unit& u : units) {
      const bool typed = !(typesLost && &u == &units[1]);  // by its unit's entries
      for (auto [name, address] : {std::pair{u.function, u.low}, std::pair{u.global, u.data}}) {
        uint32_t n = FindSymbolByName(name, 0);
        ASSERT_NE(n, 0u) << name;
        EXPECT_EQ(GetSymbolRecord(n - 1)->address, address) << name;
        EXPECT_EQ(GetSymbolRecord(n - 1)->type != 0, typed) << name;
      }
    }
  }
}

// Opcodes of a line program: a sequence's address; advance_pc, advance_line and copy (a row);
// set_file; negate_stmt; end_sequence after advance_pc.
std::vector<uint8_t> SetAddress(uint32_t a) { return {0, 5, 2, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24)}; }
std::vector<uint8_t> Row(uint8_t pc, int8_t by) { return {2, pc, 3, uint8_t(by & 0x7F), 1}; }
std::vector<uint8_t> SetFile(uint8_t file) { return {4, file}; }
const std::vector<uint8_t> kNegateStmt = {6};
std::vector<uint8_t> EndSequence(uint8_t pc) { return {2, pc, 0, 1, 1}; }

struct Function {
  const char* name;
  uint32_t low, high;
  std::vector<std::pair<uint32_t, uint32_t>> inlined = {};  // ranges of copies inlined into it
};

// A one-unit program, named by its first file: the functions, and a line program of the opcodes.
std::string LineProgramElf(const std::vector<Function>& functions, std::initializer_list<std::string> files,
                           std::initializer_list<std::vector<uint8_t>> opcodes) {
  DwarfMaker d;
  d.Declare(1, 0x11, true, {{0x03, 0x08}, {0x11, 0x01}, {0x12, 0x01}, {0x10, 0x06}});  // with stmt_list
  d.Declare(2, 0x2E, true, {{0x03, 0x08}, {0x11, 0x01}, {0x12, 0x01}, {0x3F, 0x0C}});
  d.Declare(3, 0x1D, false, {{0x11, 0x01}, {0x12, 0x01}});
  d.Text("\x01" + *files.begin() + '\0');
  d.U32(d.info, functions.front().low);
  d.U32(d.info, functions.back().high);
  d.U32(d.info, 0);
  std::vector<ElfBuilder::Symbol> symbols;
  for (const Function& f : functions) {
    d.Text(std::string("\x02") + f.name + '\0');
    d.U32(d.info, f.low);
    d.U32(d.info, f.high);
    d.Text("\x01");
    for (auto [low, high] : f.inlined) {
      d.Text("\x03");
      d.U32(d.info, low);
      d.U32(d.info, high);
    }
    d.Text(std::string(1, '\0'));
    symbols.push_back({std::string("_") + f.name, f.low, 0x12});
  }
  d.Text(std::string(1, '\0'));
  std::vector<uint8_t> rows;
  for (const std::vector<uint8_t>& part : opcodes) rows.insert(rows.end(), part.begin(), part.end());
  const std::vector<uint8_t> program = LineProgramBytes(2, 10, {0, 1, 1, 1, 1, 0, 0, 0, 1}, rows, -5, 14, files);
  ElfBuilder b;
  b.Add(".text", 0x100000, std::string(functions.back().high - 0x100000, '\0'), 6);
  b.Add(".debug_info", 0, d.Unit(), 0);
  b.Add(".debug_abbrev", 0, d.abbrev + '\0', 0);
  b.Add(".debug_line", 0, std::string(program.begin(), program.end()), 0);
  b.symbols = symbols;
  return b.Build();
}

// A row at its sequence's end address covers no code: area's sequence, read after walk's,
// adds line 28 again where it ends and walk's code begins. It is no place of line 28 and
// leaves walk's entry its own line.
TEST_F(Dwarf2ReaderTest, ARowAtItsSequencesEndCoversNoCode) {
  Restart({"-XG"});  // as GCC's programs are read
  const std::string elf = LineProgramElf({{"area", 0x100020, 0x100094}, {"walk", 0x100094, 0x100110}}, {"dbgmain.c"},
                                         {SetAddress(0x100094), Row(0, 32), Row(0x12, 1), EndSequence(0x6A),  // walk: 33, 34
                                          SetAddress(0x100020), Row(0, 24), Row(0x4E, 3), Row(0x10, 1),
                                          Row(0x16, -1), EndSequence(0)});  // area: 25, 28, 29, 28 at its end
  ASSERT_NE(LoadBytes("lines.elf", elf).find("Complete"), std::string::npos);
  Run("BP .dbgmain.c:28");
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), std::vector<uint32_t>{0x10006E});
  Run("_PC=100094");
  const std::string k = Run("K");
  EXPECT_NE(k.find("DBGMAIN.C   :  33 : 00100094"), std::string::npos) << k;
}

// Where no row starts, an address takes the line of the rows nearest below it in its own
// sequence: in f, past a row of a header's inline function, the row of f's own file that is
// no statement, though the header's rows reach further on in g. Between the sequences no line.
TEST_F(Dwarf2ReaderTest, AnAddressTakesItsLineFromItsOwnSequence) {
  Restart({"-XG"});
  const std::string elf = LineProgramElf(
      {{"f", 0x100100, 0x100110}, {"g", 0x100200, 0x100210}}, {"parse.c", "shell.h"},
      {SetAddress(0x100100), Row(0, 49), SetFile(2), Row(4, -19), SetFile(1), kNegateStmt, Row(4, 23),
       EndSequence(8),  // f: parse.c 50, shell.h 31, parse.c 54 no statement
       SetAddress(0x100200), SetFile(2), Row(0, 30), SetFile(1), Row(4, 29), EndSequence(0xC)});  // g: 31, 60
  ASSERT_NE(LoadBytes("lines.elf", elf).find("Complete"), std::string::npos);
  const std::pair<const char*, const char*> cases[] = {
      {"10010A", "\n PARSE.C     :  54 : 0010010A "},
      {"100106", "\n SHELL.H     :  31 : 00100106 "},
      {"100150", "\n                   : 00100150 "},
  };
  for (const auto& [pc, frame] : cases) {
    Run(std::string("_PC=") + pc);
    const std::string k = Run("K");
    EXPECT_EQ(k.find(frame), 0u) << k;
  }
}

// Two copies of a line inlined one right after the other, no row between them: each copy is a
// block of its own, so the line stops in both; in one copy it stops once.
TEST_F(Dwarf2ReaderTest, CopiesOfALineWithNoRowBetweenAreEachAPlace) {
  Restart({"-XG"});
  const std::string elf = LineProgramElf({{"f", 0x100300, 0x100320, {{0x100300, 0x100308}, {0x100308, 0x100314}}}},
                                         {"f.c"},
                                         {SetAddress(0x100300), Row(0, 12), Row(8, 0), Row(4, 0), Row(8, 1),
                                          EndSequence(4)});  // 13 at 300, 308 and 30C, then 14
  ASSERT_NE(LoadBytes("lines.elf", elf).find("Complete"), std::string::npos);
  Run("BP .f.c:13");
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), (std::vector<uint32_t>{0x100300, 0x100308}));
}

TEST_F(Dwarf2ReaderTest, DamagedDebugInformationIsRefusedAndTheStoreStaysUsable) {
  const std::string good = ReadData("dbg.elf");
  struct Damage {
    const char* what;
    const char* section;
    std::vector<uint32_t> at;  // the same bytes at each
    std::string bytes;
  };
  constexpr uint32_t kSecondUnit = 0x3FB;
  constexpr uint32_t kSecondUnitAbbreviations = 0x1CB;
  const Damage damages[] = {
      {"unit length past the section", ".debug_info", {0}, std::string("\xF0\xFF\x00\x00", 4)},
      {"every unit of 8-byte addresses", ".debug_info", {10, kSecondUnit + 10}, std::string("\x08", 1)},
      {"every unit's abbreviations past their section", ".debug_info", {6, kSecondUnit + 6},
       std::string("\x00\xF0\x00\x00", 4)},
      {"every unit's first abbreviation code not declared", ".debug_info", {0x0B, kSecondUnit + 0x0B},
       std::string("\x7F", 1)},
      {"type reference outside the unit", ".debug_info", {0x49}, std::string("\x00\x90\x00\x00", 4)},
      {"unknown form in every unit's first entry", ".debug_abbrev", {4, kSecondUnitAbbreviations + 4},
       std::string("\x30", 1)},
      {"abbreviation code not declared after the first entry", ".debug_info", {0x25}, std::string("\x7F", 1)},
      {"line program past its section", ".debug_line", {0}, std::string("\x00\x00\x01\x00", 4)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bad = good;
    const uint32_t section = SectionOffset(good, d.section);
    ASSERT_NE(section, 0u);
    for (uint32_t offset : d.at) bad.replace(section + offset, d.bytes.size(), d.bytes);
    EXPECT_NE(LoadBytes("bad.elf", bad).find(kBadFormat), std::string::npos);
    EXPECT_TRUE(StoreEmpty());
    ASSERT_EQ(Load("dbg.elf").find(kBadFormat), std::string::npos);
    EXPECT_NE(FindSymbolByName("walk", 0), 0u);
  }
  // Cut inside the debug entries.
  EXPECT_NE(LoadBytes("cut.elf", good.substr(0, SectionOffset(good, ".debug_info") + 0x200)).find(kBadFormat),
            std::string::npos);
  EXPECT_TRUE(StoreEmpty());
}

// A member whose place cannot be shown (a bit field wider than 32 bits, an offset the reader cannot
// compute) is not available; the structure's other members and the program load.
TEST_F(Dwarf2ReaderTest, AMemberWithoutAPlaceShowsAsNotAvailable) {
  const std::string good = ReadData("dbg.elf");
  const uint32_t info = SectionOffset(good, ".debug_info");
  std::string bad = good;
  bad[info + 0xF7] = '\x28';  // visible: 40 bits
  bad[info + 0x10C] = '\x08';  // layer: DW_OP_const1u 12, a value and no place
  ASSERT_EQ(LoadBytes("bad.elf", bad).find(kBadFormat), std::string::npos);
  const std::string shape = Run("? shapes[1]");
  EXPECT_NE(shape.find("visible=????,layer=????,"), std::string::npos) << shape;
  EXPECT_EQ(Run("? shapes[1].visible"), "\n Ｃの変数が見つかりません\n");
  EXPECT_EQ(Run("? ul"), "\n(uint ) 4000000000 (0xEE6B2800)\n");
}

// Issue 25: a location expression the reader cannot evaluate leaves that one variable without a
// place (its block's length says where the entry goes on) and the rest of the program loads. GCC's
// -O1 without -gstrict-dwarf writes values, not places, into its location lists.
TEST_F(Dwarf2ReaderTest, ExpressionsTheReaderCannotEvaluateLeaveOnlyTheirVariableWithoutAPlace) {
  std::string bad = ReadData("dbg.elf");
  bad[SectionOffset(bad, ".debug_info") + 0x190] = '\x08';  // results: DW_OP_const1u, then cut short
  ASSERT_EQ(LoadBytes("bad.elf", bad).find(kBadFormat), std::string::npos);
  EXPECT_EQ(Run("? results"), "\n Ｃの変数が見つかりません\n");
  EXPECT_EQ(Run("? ul"), "\n(uint ) 4000000000 (0xEE6B2800)\n");

  ASSERT_EQ(Load("dbg-o1-nonstrict.elf").find(kBadFormat), std::string::npos);
  int total = FindVariableAfterBlock(0x10004E, "total");
  ASSERT_GE(total, 0);
  DwarfLocation l;
  // Before the loop total is the value 0 (DW_OP_lit0; DW_OP_stack_value): no place.
  EXPECT_EQ(FindVariableLocationAt(static_cast<uint32_t>(total), 0x100052, l), VariableLocationAt::kNotAvailable);
  EXPECT_EQ(FindVariableLocationAt(static_cast<uint32_t>(total), 0x100060, l), VariableLocationAt::kFound);
  EXPECT_EQ(l.kind, kScopeRegister);
  EXPECT_EQ(l.value, 27u);
}

}  // namespace
