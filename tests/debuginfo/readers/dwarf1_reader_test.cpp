// The DWARF 1 and source-information readers: damaged copies of the GCC fixture's program in
// DWARF 1 give message 44 and leave the store empty and usable; hand-made entries for what the
// fixture does not show (padding entries, modified types, parameters without a place, a
// structure without a size); the source-information sections splitting a unit's table by file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "platform/probe/qmx_test_control.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "tests/debuginfo/damaged_copies.h"
#include "tests/debuginfo/described_program.h"
#include "tests/debuginfo/dwarf1_writer.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/elf_builder.h"
#include "tests/target/target_session.h"

namespace {

using described::Program;
using described::Put16;
using described::Put32;
using described::Put8;

// File offset of a section's bytes in an ELF file.
size_t SectionAt(const std::string& elf, const std::string& name) {
  return described::LittleAt(elf, described::ElfSectionHeader(elf, name) + 16, 4);
}

// Offset in .debug of the entry with the given tag whose name attribute is name.
size_t EntryNamed(const std::string& debug, uint16_t tag, const std::string& name) {
  std::string attribute = std::string("\x38\x00", 2) + name + '\0';
  for (size_t at = 0; at + 6 <= debug.size();) {
    uint32_t length = described::LittleAt(debug, at, 4);
    if (length >= 8 && described::LittleAt(debug, at + 4, 2) == tag && debug.substr(at + 6, length - 6).find(attribute) != std::string::npos)
      return at;
    at += length < 4 ? 4 : length;
  }
  ADD_FAILURE() << name;
  return 0;
}

// A hand-made ELF with DWARF 1 entries: a unit over [0x100000, 0x100100) and the given entries
// as its children, a data section for the globals and their symbols.
struct HandMade {
  std::string debug;
  std::vector<std::pair<std::string, uint32_t>> globals;

  static std::string Entry(uint16_t tag, const std::string& attributes) {
    std::string e;
    Put32(e, static_cast<uint32_t>(6 + attributes.size()));
    Put16(e, tag);
    return e + attributes;
  }
  static std::string Name(const std::string& name) { return std::string("\x38\x00", 2) + name + '\0'; }
  static std::string Word(uint16_t attribute, uint32_t v) {
    std::string a;
    Put16(a, attribute);
    if ((attribute & 0xF) == 5) Put16(a, v);
    else Put32(a, v);
    return a;
  }
  static std::string Block(uint16_t attribute, const std::string& bytes) {
    std::string a;
    Put16(a, attribute);
    Put16(a, static_cast<uint32_t>(bytes.size()));
    return a + bytes;
  }
  static std::string Address(uint32_t address) {
    std::string l("\x03", 1);
    Put32(l, address);
    return Block(0x0023, l);
  }
  static std::string Unit() {
    return Entry(0x11, Word(0x0012, 0) + Name("hand.c") + Word(0x0111, 0x100000) + Word(0x0121, 0x100100));
  }
  std::string Build(const std::string& children) const {
    std::string d = Unit() + children;
    described::Set32(d, 6 + 2, static_cast<uint32_t>(d.size()));
    ElfBuilder b;
    b.Add(".text", 0x100000, std::string(0x100, '\0'), 6);
    b.Add(".data", 0x100400, std::string(0x40, '\0'), 3);
    b.Add(".debug", 0, d, 0);
    for (const auto& [name, address] : globals) b.symbols.push_back({name, address, 0x11});
    return b.Build();
  }
};

class Dwarf1ReaderTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    program_ = described::DbgProgram(ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/dbg.elf"));
  }
  void StartWith(const std::string& option) {
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{option});
    session_->Start();
  }
  std::string LoadBytes(const std::string& bytes) {
    WriteTestFile("prog.elf", bytes);
    return Run("L prog.elf");
  }
  // The type ? shows for an expression: its first words, up to the closing parenthesis.
  std::string TypeOf(const std::string& expression) {
    std::string out = Run("? " + expression);
    return out.substr(1, out.find(')') == std::string::npos ? 0 : out.find(')'));
  }

  Program program_;
};

TEST_F(Dwarf1ReaderTest, DamagedCopiesAreRefusedAndTheStoreStaysUsable) {
  const std::string good = described::WriteDwarf1ElfWithSourceInfo(program_);
  const size_t debug = SectionAt(good, ".debug"), line = SectionAt(good, ".line");
  const size_t info = SectionAt(good, ".debug_srcinfo");
  const std::string d = good.substr(debug, line - debug);
  const size_t walk = debug + EntryNamed(d, 0x06, "walk"), depth = debug + EntryNamed(d, 0x05, "depth");
  const size_t point = debug + EntryNamed(d, 0x13, "point");
  const size_t colour = debug + EntryNamed(d, 0x16, "colour_t");
  const std::vector<Damage> damages = {
      {"an entry of length 3", {{debug, std::string("\x03\x00\x00\x00", 4)}}},
      {"an entry longer than its section", {{debug, std::string("\x00\x00\x10\x00", 4)}}},
      {"a sibling before the entry's end", {{walk + 8, std::string("\x00\x00\x00\x00", 4)}}},
      {"a sibling past the unit", {{point + 8, std::string("\x00\x00\x10\x00", 4)}}},
      {"a form outside 1 to 8", {{walk + 6, std::string("\x19", 1)}}},
      {"a location operation it does not know", {{depth + 22, std::string("\x09", 1)}}},
      {"a type reference past the section", {{colour + 6 + 2 + 9 + 2, std::string("\x00\x00\x10\x00", 4)}}},
      {"a line table past its section", {{line, std::string("\x00\x00\x10\x00", 4)}}},
      {"a source position past its table", {{info + 20, std::string("\x00\x00\x10\x00", 4)}}},
  };
  StartWith("-XG");
  ExpectDamagedCopiesRefused(good, damages, [&](const std::string& bytes) { return LoadBytes(bytes); });
}

// Entries of 4 to 7 bytes are padding; 0 to 3 bytes cannot be stepped over.
TEST_F(Dwarf1ReaderTest, ShortEntriesArePaddingOrRefused) {
  StartWith("-XG");
  HandMade h;
  h.globals = {{"_g", 0x100400}};
  std::string global = HandMade::Entry(0x07, HandMade::Name("g") + HandMade::Word(0x0055, 7) + HandMade::Address(0x100400));
  for (uint32_t length : {4u, 5u, 6u, 7u}) {
    std::string padding;
    Put32(padding, length);
    padding.resize(length, '\x07');
    ASSERT_EQ(LoadBytes(h.Build(padding + global)).find(kBadFormatMessage), std::string::npos) << length;
    EXPECT_EQ(TypeOf("g"), "(int )") << length;
  }
  for (uint32_t length : {0u, 3u}) {
    std::string bad;
    Put32(bad, length);
    EXPECT_NE(LoadBytes(h.Build(bad + global)).find(kBadFormatMessage), std::string::npos) << length;
    EXPECT_TRUE(StoreIsEmpty());
  }
}

// Two pointer modifiers over char, a reference to a structure declared without a size, and the
// parameters of a subroutine without a place, which live in the argument registers.
TEST_F(Dwarf1ReaderTest, ModifiedTypesAndParametersWithoutAPlace) {
  StartWith("-XG");
  HandMade h;
  h.globals = {{"_pp", 0x100400}, {"_sp", 0x100404}, {"_f", 0x100010}};
  std::string pointers("\x01\x01\x01\x00", 4);  // pointer to pointer to FT_char
  std::string children = HandMade::Entry(0x07, HandMade::Name("pp") + HandMade::Block(0x0063, pointers) +
                                                    HandMade::Address(0x100400));
  size_t structure = HandMade::Unit().size() + children.size();
  children += HandMade::Entry(0x13, HandMade::Name("opaque"));
  std::string pointer("\x01", 1);
  described::Put32(pointer, static_cast<uint32_t>(structure));
  children += HandMade::Entry(0x07, HandMade::Name("sp") + HandMade::Block(0x0083, pointer) + HandMade::Address(0x100404));
  std::string parameters;
  for (const char* name : {"a", "b", "c"})
    parameters += HandMade::Entry(0x05, HandMade::Name(name) + HandMade::Word(0x0055, 7) + HandMade::Block(0x0023, ""));
  std::string function = HandMade::Name("f") + HandMade::Word(0x0055, 7) + HandMade::Word(0x0111, 0x100010) +
                         HandMade::Word(0x0121, 0x100020);
  size_t at = HandMade::Unit().size() + children.size();
  std::string entry = HandMade::Entry(0x06, HandMade::Word(0x0012, 0) + function);
  described::Set32(entry, 8, static_cast<uint32_t>(at + entry.size() + parameters.size() + 4));
  children += entry + parameters + std::string("\x04\x00\x00\x00", 4);
  ASSERT_EQ(LoadBytes(h.Build(children)).find(kBadFormatMessage), std::string::npos);
  EXPECT_EQ(TypeOf("pp"), "(char **)");
  EXPECT_EQ(TypeOf("sp"), "(uint *)");  // the structure without a size is an alias of uint
  // f's procedure type counts its three parameters.
  uint32_t f = FindSymbolByName("f", 0);
  ASSERT_NE(f, 0u);
  uint32_t length = 0;
  const uint8_t* type = GetTypeString(GetSymbolRecord(f - 1)->type, &length);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(type), length),
            std::string("u\x80\x83\x82\x00\x00\x00" "d\x03", 9));
  uint32_t block = FindInnermostScope(0x100012);
  ASSERT_NE(block, 0u);
  const char* names[] = {"a", "b", "c"};
  for (uint32_t i = 0; i < 3; ++i) {
    const ScopeRecord* r = GetScopeRecord(block + i);
    EXPECT_EQ(r->kind, kScopeRegister) << names[i];
    EXPECT_EQ(r->value, 6 + i) << names[i];  // the third in register 8
  }
}

// Under -XG the body's end corrects a subroutine's range that does not cover it, or that is far
// longer than the body; the GNU attributes carry it. K names the function also where the
// correction leaves an inner block outside it.
TEST_F(Dwarf1ReaderTest, TheBodysEndCorrectsTheFunctionsSize) {
  StartWith("-XG");
  struct Case {
    uint32_t high, size;
    bool lastSymbol;  // no global lies above f: only its block finds it
  } cases[] = {
      {0x100020, 0x20, false},  // the range ends before the body
      {0x100040, 0x30, false},  // the body is 10/16 of the range: kept
      {0x100040, 0x30, true},
      {0x100080, 0x20, false},  // the body is less than 10/16 of the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.high << (c.lastSymbol ? " last" : ""));
    // f's local total, then an inner block up to f's own high_pc.
    const std::string children =
        HandMade::Entry(0x0C, HandMade::Name("total") + HandMade::Word(0x0055, 7) + HandMade::Block(0x0023, "")) +
        HandMade::Entry(0x0B, HandMade::Word(0x0111, 0x100014) + HandMade::Word(0x0121, c.high));
    std::string function = HandMade::Name("f") + HandMade::Word(0x0012, 0) + HandMade::Word(0x0055, 7) +
                           HandMade::Word(0x0111, 0x100010) + HandMade::Word(0x0121, c.high) +
                           HandMade::Word(0x8041, 0x100012) + HandMade::Word(0x8051, 0x100030);
    std::string entries = HandMade::Entry(0x06, function);
    described::Set32(entries, 6 + 4 + 2, static_cast<uint32_t>(HandMade::Unit().size() + entries.size() + children.size()));
    HandMade h;
    h.globals = {{"_f", 0x100010}};
    if (!c.lastSymbol) h.globals.push_back({"_g", 0x100400});
    ASSERT_EQ(LoadBytes(h.Build(entries + children)).find(kBadFormatMessage), std::string::npos);
    uint32_t block = FindInnermostScope(0x100012);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GetScopeRecord(block - 1)->size, c.size);
    gTargetRegs[kRowPc] = c.high - 2;  // in the inner block
    char frame[40];
    std::snprintf(frame, sizeof frame, ": %08X _f+%X()\n", c.high - 2, c.high - 2 - 0x100010);
    EXPECT_NE(Run("K").find(frame), std::string::npos) << frame;
  }
}

// Where the body's end leaves a loop's head outside every block (main's loop here without a
// block of its own), K names main at both of its places, where it begins and again at its
// step: main is their block, and a point set by the line stops where the loop is entered.
TEST_F(Dwarf1ReaderTest, APlaceOutsideTheCorrectedBlockBelongsToItsFunction) {
  StartWith("-XG");
  described::Function& main = program_.units[0].functions[2];
  ASSERT_EQ(main.name, "main");
  main.locals.insert(main.locals.end(), main.blocks[0].locals.begin(), main.blocks[0].locals.end());
  main.blocks.clear();
  main.bodyEnd = 0x100120;
  ASSERT_NE(LoadBytes(described::WriteDwarf1Elf(program_)).find("Complete"), std::string::npos);
  ASSERT_EQ(FindInnermostScope(0x1001A8), 0u);
  Run("BP .dbgmain.c:47");
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), std::vector<uint32_t>{0x100122});
}

// An enumeration of 1 or 2 bytes keeps its names: each constant of the element list is 4 bytes.
TEST_F(Dwarf1ReaderTest, SmallEnumerationsKeepTheirNames) {
  StartWith("-XG");
  for (uint32_t size : {1u, 2u, 4u}) {
    HandMade h;
    h.globals = {{"_e", 0x100400}};
    std::string elements;
    for (auto [value, name] : {std::pair<uint32_t, const char*>{1, "ONE"}, {0xFFFFFFFF, "MINUS"}}) {
      Put32(elements, value);
      elements += std::string(name) + '\0';
    }
    size_t enumeration = HandMade::Unit().size();
    std::string children = HandMade::Entry(0x04, HandMade::Name("small") + HandMade::Word(0x00B6, size) +
                                                     HandMade::Block(0x00F3, elements));
    children += HandMade::Entry(0x07, HandMade::Name("e") + HandMade::Word(0x0072, static_cast<uint32_t>(enumeration)) +
                                          HandMade::Address(0x100400));
    ASSERT_EQ(LoadBytes(h.Build(children)).find(kBadFormatMessage), std::string::npos);
    const uint8_t one[] = {1, 0, 0, 0};
    ASSERT_TRUE(qmx_test::LoadBytes(0x100400, one, size));
    EXPECT_EQ(Run("? e"), "\n(enum small ) ONE  (1)\n") << size;
  }
}

// Without ".line", or with a line-table offset past its end (a unit's own or its source
// information's), a unit loses its lines only; a source file named past ".debug_sfnames" loses
// only that file's lines.
TEST_F(Dwarf1ReaderTest, LineTablesThatCannotBeHadLeaveTheRestOfTheUnits) {
  StartWith("-XG");
  const std::string good = described::WriteDwarf1Elf(program_);
  std::string noLineSection = good;
  size_t name = noLineSection.find(std::string(".line\0", 6));
  ASSERT_NE(name, std::string::npos);
  noLineSection.replace(name, 5, ".none");
  std::string tablePastTheEnd = good;
  size_t stmtList = good.find(std::string("\x06\x01\0\0\0\0", 6), SectionAt(good, ".debug"));  // dbgmain.c's
  ASSERT_NE(stmtList, std::string::npos);
  described::Set32(tablePastTheEnd, stmtList + 2, 0x100000);
  std::string sourceInfoPastTheEnd = described::WriteDwarf1ElfWithSourceInfo(program_);
  described::Set32(sourceInfoPastTheEnd, SectionAt(sourceInfoPastTheEnd, ".debug_srcinfo"), 0x100000);  // dbgmain.c's
  std::string namePastTheEnd = described::WriteDwarf1ElfWithSourceInfo(program_);
  described::Set32(namePastTheEnd, SectionAt(namePastTheEnd, ".debug_srcinfo") + 24, 0x100000);  // dbgmain.c
  const struct {
    const char* what;
    const std::string& file;
    uint16_t modules;
  } cases[] = {{"no .line", noLineSection, 0},
               {"a table past .line", tablePastTheEnd, 1},
               {"a source-information table past .line", sourceInfoPastTheEnd, 1},
               {"a source file name past .debug_sfnames", namePastTheEnd, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(LoadBytes(c.file).find(kBadFormatMessage), std::string::npos);
    EXPECT_EQ(gModuleCount, c.modules);
    EXPECT_EQ(Run("? counter"), "\n(int ) 0 (0x0)\n");
    EXPECT_NE(FindInnermostScope(0x1000A6), 0u);
    uint32_t line = 0;
    EXPECT_EQ(AddressToLine(0x1000A6, &line), nullptr);  // walk, in dbgmain.c
  }
  uint32_t line = 0;
  EXPECT_NE(AddressToLine(0x1002D6, &line), nullptr);  // dbgutil.c keeps its lines
}

// Under -XCW a line 0 ends a table only when the entry after it has a position; the entry after
// the last of a group of 409 is looked at too.
TEST_F(Dwarf1ReaderTest, XcwLineTablesGoOnPastALineZeroAtAGroupsEnd) {
  StartWith("-XCW");
  std::string table;
  Put32(table, 0);
  Put32(table, 0x100000);
  auto entry = [&](uint32_t line, uint16_t position, uint32_t offset) {
    Put32(table, line);
    Put16(table, position);
    Put32(table, offset);
  };
  for (uint32_t i = 0; i < 408; ++i) entry(i + 1, 0, i * 2);
  entry(0, 0, 0x400);  // the last of the first group
  entry(999, 0xFFFF, 0x400);
  entry(0, 0, 0x500);
  described::Set32(table, 0, static_cast<uint32_t>(table.size()));
  std::string unit = HandMade::Word(0x0012, 0) + HandMade::Name("xcw.c") + HandMade::Word(0x0111, 0x100000) +
                     HandMade::Word(0x0121, 0x101000) + HandMade::Word(0x0106, 0);
  std::string debug = HandMade::Entry(0x11, unit);
  described::Set32(debug, 6 + 2, static_cast<uint32_t>(debug.size()));
  ElfBuilder b;
  b.Add(".text", 0x100000, std::string(0x1000, '\0'), 6);
  b.Add(".debug", 0, debug, 0);
  b.Add(".line", 0, table, 0);
  ASSERT_EQ(LoadBytes(b.Build()).find(kBadFormatMessage), std::string::npos);
  uint32_t line = 0;
  ASSERT_NE(AddressToLine(0x100400, &line), nullptr);
  EXPECT_EQ(line, 999u);
}

// Under -XCW a table named by its unit and again by the unit's subroutine is read once.
TEST_F(Dwarf1ReaderTest, XcwReadsATableNamedTwiceOnce) {
  StartWith("-XCW");
  std::string table;
  Put32(table, 0);
  Put32(table, 0x100000);
  for (uint32_t line : {1u, 2u, 3u, 0u}) {
    Put32(table, line);
    Put16(table, 0);
    Put32(table, line * 4);
  }
  described::Set32(table, 0, static_cast<uint32_t>(table.size()));
  std::string debug = HandMade::Entry(0x11, HandMade::Word(0x0012, 0) + HandMade::Name("twice.c") +
                                                HandMade::Word(0x0111, 0x100000) + HandMade::Word(0x0121, 0x100100) +
                                                HandMade::Word(0x0106, 0));
  debug += HandMade::Entry(0x06, HandMade::Name("f") + HandMade::Word(0x0111, 0x100000) +
                                     HandMade::Word(0x0121, 0x100010) + HandMade::Word(0x0106, 0));
  described::Set32(debug, 6 + 2, static_cast<uint32_t>(debug.size()));
  ElfBuilder b;
  b.Add(".text", 0x100000, std::string(0x100, '\0'), 6);
  b.Add(".debug", 0, debug, 0);
  b.Add(".line", 0, table, 0);
  b.symbols = {{"_f", 0x100000, 0x12}};
  ASSERT_EQ(LoadBytes(b.Build()).find(kBadFormatMessage), std::string::npos);
  ASSERT_EQ(gModuleCount, 1);
  EXPECT_EQ(GetModuleRecord(0)->lineCount, 3u);
}

// The source information splits a unit's table by file: rows of an included file go to its own
// module; under -XGX a relative name takes the unit's compilation directory.
TEST_F(Dwarf1ReaderTest, SourceInformationSplitsTheTablesByFile) {
  described::Function& main = program_.units[0].functions[2];
  for (described::Row& r : main.rows)
    if (r.line >= 47 && r.line <= 49) r.file = "loop.h";
  StartWith("-XGX");
  ASSERT_EQ(LoadBytes(described::WriteDwarf1ElfWithSourceInfo(program_)).find(kBadFormatMessage), std::string::npos);
  uint32_t line = 0;
  const char* file = AddressToLine(0x100128, &line);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "\\TMP\\FX\\C\\LOOP.H");
  EXPECT_EQ(line, 48u);
  file = AddressToLine(0x1001BA, &line);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "\\TMP\\FX\\C\\DBGMAIN.C");
  EXPECT_EQ(line, 51u);
  uint32_t address = 0;
  EXPECT_EQ(LineToAddress("dbgutil.c", 11, &address), 11);
  EXPECT_EQ(address, 0x1002D6u);
}

}  // namespace
