// GCC's fixture program (dbg.elf's code and data) with its debug information written in the
// object formats no compiler here produces: each is loaded with L, listed with X, its globals
// printed, and the program run to a breakpoint, stepped by source line and walked with K. The
// expected texts come from the program's description and its sources, not from a reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "engine/run_state.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/coff_writer.h"
#include "tests/debuginfo/dbg_values.h"
#include "tests/debuginfo/dwarf1_writer.h"
#include "tests/debuginfo/vdebug_writer.h"
#include "tests/debuginfo/described_program.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/program_image.h"

namespace {

using described::Program;

const std::string kData = ORV_DEBUGINFO_DATA;

struct Format {
  const char* name;
  const char* option;  // the -X option of the dialect
  const char* file;
  std::string (*write)(const Program&);
  bool coff;  // the symbols come from the COFF symbol table, not from ELF's
  // K lists the arguments where GCC's frames keep them; the -XN dialect lists the argument
  // registers of each frame instead, which GCC's code does not keep.
  bool argumentsInFrames;
};

const Format kFormats[] = {
    {"Coff", "-XG", "dbg.out", described::WriteCoff, true, true},
    {"Dwarf1", "-XG", "dbg1.elf", described::WriteDwarf1Elf, false, true},
    {"Dwarf1SourceInfo", "-XG", "dbg1s.elf", described::WriteDwarf1ElfWithSourceInfo, false, true},
    {"Vdebug", "-XN", "dbgn.elf", described::WriteVdebugElf, false, false},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class OlderFormatTest : public TargetSessionTest, public testing::WithParamInterface<Format> {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    program_ = described::DbgProgram(ReadTestFile(kData + "/dbg.elf"));
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{GetParam().option});
    session_->Start();
    WriteTestFile(GetParam().file, GetParam().write(program_));
  }
  std::string Load() { return Run(std::string("L ") + GetParam().file); }
  // A listing without its pauses: through a log file.
  std::string Listing(const std::string& command) {
    Run(">x.log");
    Run(command);
    Run(">");
    return ReadTestFile("x.log");
  }
  static uint32_t LineOf(uint32_t address) {
    uint32_t line = 0;
    return AddressToLine(address, &line) ? line : 0;
  }

  Program program_;
};

TEST_P(OlderFormatTest, LoadDownloadsTheProgramAndSetsThePc) {
  gTargetRegs[kRowPc] = 0;
  std::string out = Load();
  EXPECT_NE(out.find("Complete"), std::string::npos) << out;
  for (const described::Section& s : program_.sections) {
    std::vector<uint8_t> got = PeekBytes(s.address, s.bytes.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), s.bytes) << s.name;
  }
  EXPECT_EQ(gTargetRegs[kRowPc], program_.entry);
}

// X lists every global symbol, every scope record and every line entry the description has.
TEST_P(OlderFormatTest, XListsWhatTheDescriptionHolds) {
  Load();
  std::set<std::string> globals, listed;
  for (const described::Unit& u : program_.units) {
    for (const described::Function& f : u.functions)
      if (!f.isStatic || !GetParam().coff) globals.insert("_" + f.name);
    for (const described::Global& g : u.globals)
      if (!g.isStatic) globals.insert("_" + g.name);
  }
  for (const described::Label& l : program_.labels) globals.insert(GetParam().coff ? "_" + l.name : l.name);
  for (const std::string& line : Lines(Listing("X")))
    if (line.size() > 9 && line[8] == ' ') listed.insert(line.substr(9));
  EXPECT_EQ(listed, globals);

  // Scope records by kind: units, blocks (bodies and nested blocks), variables.
  std::map<std::string, int> kinds;
  for (const std::string& line : Lines(Listing("X %%LOCAL%%"))) {
    size_t t = line.find("t:");
    if (t != std::string::npos) ++kinds[line.substr(t, 3)];
  }
  int units = 0, blocks = 0, frameVariables = 0, statics = 0;
  for (const described::Unit& u : program_.units) {
    ++units;
    for (const described::Function& f : u.functions) {
      blocks += 1 + static_cast<int>(f.blocks.size());
      frameVariables += static_cast<int>(f.parameters.size() + f.locals.size());
      for (const described::Block& b : f.blocks) frameVariables += static_cast<int>(b.locals.size());
      statics += f.isStatic;  // its label
    }
    for (const described::Global& g : u.globals) statics += g.isStatic;
  }
  EXPECT_EQ(kinds["t:1"], units);
  EXPECT_EQ(kinds["t:2"], blocks);
  EXPECT_EQ(kinds["t:3"], statics);
  EXPECT_EQ(kinds["t:4"], frameVariables);

  // Each module's entries: a row whose line repeats the one before it adds none.
  std::map<std::string, int> expected, entries;
  for (const described::Unit& u : program_.units) {
    uint32_t last = 0;
    for (const described::Function& f : u.functions)
      for (const described::Row& r : f.rows) {
        if (r.line != last) ++expected[" " + u.file];
        last = r.line;
      }
  }
  std::string module;
  for (const std::string& line : Lines(Listing("X %%LINE%%"))) {
    if (line[0] == ' ') module = line;
    else if (line[0] == '\t') ++entries[module];
  }
  for (auto& [name, count] : expected) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(entries[upper], count) << name;
  }
}

TEST_P(OlderFormatTest, GlobalsHoldTheirInitialisers) {
  Load();
  for (const auto& c : kDbgGlobalValues) EXPECT_EQ(Run(c.line), c.output) << c.line;
}

// A breakpoint on walk, the locals of its frames, K, and source steps in the description's lines.
TEST_P(OlderFormatTest, BreakpointLocalsCallStackAndSourceSteps) {
  Load();
  Run("BP walk");
  EXPECT_NE(Run("G").find("\n  _walk(depth=4)"), std::string::npos);
  EXPECT_EQ(Run("? depth"), "\n(int ) 4 (0x4)\n");
  Run("G");
  Run("G");
  Run("T");  // past the prologue, to the first line of the body
  EXPECT_EQ(LineOf(gTargetRegs[kRowPc]), 34u);
  EXPECT_EQ(Run("? depth"), "\n(int ) 2 (0x2)\n");
  std::string k = Run("K");
  std::string expected = "\n"
                         " DBGMAIN.C   :  52 : 001001D8 _main+C8()\n"
                         " DBGMAIN.C   :  36 : 001000D0 _walk+3C(depth=4)\n"
                         " DBGMAIN.C   :  36 : 001000D0 _walk+3C(depth=3)\n"
                         " DBGMAIN.C   :  34 : 001000A6 _walk+12(depth=2)\n";
  if (!GetParam().argumentsInFrames) {
    for (std::string* text : {&k, &expected})
      for (size_t open = text->find('('); open != std::string::npos; open = text->find('(', open + 1))
        text->erase(open + 1, text->find(')', open) - open - 1);
  }
  EXPECT_EQ(k, expected);
  Run("BC *");
  Run("P");
  EXPECT_EQ(LineOf(gTargetRegs[kRowPc]), 35u);
  EXPECT_EQ(Run("? local"), "\n(int ) 20 (0x14)\n");
  Run("P");
  Run("P");  // over the call walk(1), into the nested block's line 37
  EXPECT_EQ(LineOf(gTargetRegs[kRowPc]), 37u);
  EXPECT_EQ(Run("? inner"), "\n(int ) 10 (0xA)\n");  // walk(1) = 10 + walk(0)
  // An outer frame's local, through the frame the evaluator selects.
  EXPECT_EQ(Run("? tota*,_main"), "\n(int )total = 40016 (0x9C50)\n");
}

// A static function's frame lists its parameters: its typed label wins over the ELF symbol of
// the same code, which has no type. The stop line names the function as K does (COFF has no
// symbol for it, only the label).
TEST_P(OlderFormatTest, AStaticFunctionsFrameListsItsParameters) {
  Load();
  Run("BP 10002E");  // area's first line past its prologue (COFF's label is not seen from _start)
  std::string stop = Run("G");
  EXPECT_NE(stop.find("area+E:\t"), std::string::npos) << stop;
  std::string k = Run("K");
  EXPECT_NE(k.find("area+E(s=*00100360)\n"), std::string::npos) << k;
}

// The line table keeps 16 bits: a line above 65,535 is left out, never wrapped round to 0 or to
// a small number.
TEST_P(OlderFormatTest, LinesPastTheTablesRangeAreLeftOut) {
  described::Function& area = program_.units[0].functions[0];
  ASSERT_GE(area.rows.size(), 3u);
  area.rows[0].line = 65530;
  area.rows[1].line = 65535;
  for (size_t i = 2; i < area.rows.size(); ++i) area.rows[i].line = static_cast<uint32_t>(65534 + i);
  WriteTestFile(GetParam().file, GetParam().write(program_));
  ASSERT_NE(Load().find("Complete"), std::string::npos);
  EXPECT_EQ(LineOf(area.rows[1].address), 65535u);
  for (size_t i = 2; i < area.rows.size(); ++i) {
    EXPECT_EQ(LineOf(area.rows[i].address), 0u) << i;  // no entry of its own
    EXPECT_EQ(gFoundLine, 65535u) << i;                // the line at or below it
  }
  const described::Row& next = program_.units[0].functions[1].rows[0];
  EXPECT_EQ(LineOf(next.address), next.line);
  // K shows such a line whole, bit 15 too.
  char breakpoint[32];
  std::snprintf(breakpoint, sizeof breakpoint, "BP %X", area.rows[1].address);
  Run(breakpoint);
  Run("G");
  std::string k = Run("K");
  EXPECT_NE(k.find(":65535 : "), std::string::npos) << k;
}

// The code is GCC's: run to the end, it leaves the results the GNU simulator gave.
TEST_P(OlderFormatTest, TheProgramRunsToItsResults) {
  Load();
  Run("G");
  ASSERT_EQ(gRunState, kRunStopped);
  const auto expected = simtest::ReadExpectedResult(simtest::TestDataPath("dbg.expect"));
  EXPECT_EQ(gTargetRegs[kRowPc], expected.halt_pc + 4);
  for (size_t i = 0; i < expected.words.size(); ++i)
    EXPECT_EQ(qmx_test::PeekWord(expected.results_address + 4 * static_cast<uint32_t>(i)), expected.words[i]) << i;
}

// Bit fields in units of 1, 2 and 4 bytes, each placed by its own storage unit.
TEST_P(OlderFormatTest, BitFieldsSitInTheirStorageUnits) {
  using described::Type;
  Program p;
  p.types = {{Type::kBase, described::Base::kUChar, -1, {}, "", 1, {}, {}},
             {Type::kBase, described::Base::kUShort, -1, {}, "", 2, {}, {}},
             {Type::kBase, described::Base::kUInt, -1, {}, "", 4, {}, {}},
             {Type::kStruct, described::Base::kInt, -1, {}, "flags", 8,
              {{"a", 0, 0, 3, 0, 1}, {"b", 0, 1, 6, 0, 1}, {"c", 1, 2, 12, 0, 2}, {"d", 2, 4, 20, 5, 4}}, {}}};
  // a = 5, b = 0x21, c = 0xABC, d = 0x12345 << 5
  p.sections = {{".data", 0x100400, std::string("\x05\x21\xBC\x0A\xA0\x68\x24\x00", 8)}};
  p.units = {{"flags.c", "", 0, 0, {}, {{"flags", 3, 0x100400}}}};
  p.entry = 0x100400;
  WriteTestFile(GetParam().file, GetParam().write(p));
  ASSERT_NE(Load().find("Complete"), std::string::npos);
  EXPECT_EQ(Run("? flags.a"), "\n(uchar ) '\\x05'   5 (0x5)\n");
  EXPECT_EQ(Run("? flags.b"), "\n(uchar ) '!'     33 (0x21)\n");
  EXPECT_EQ(Run("? flags.c"), "\n(ushort ) 2748 (0xABC)\n");
  EXPECT_EQ(Run("? flags.d"), "\n(uint ) 74565 (0x12345)\n");
}

// Enumerations of 1 and 2 bytes read only their own bytes, not their neighbours'; one of 1 byte
// without negative constants is unsigned.
TEST_P(OlderFormatTest, SmallEnumerationsReadTheirOwnSize) {
  using described::Type;
  Program p;
  p.types = {{Type::kEnum, described::Base::kInt, -1, {}, "small", 1, {}, {{"S_A", 1}, {"S_B", 2}, {"S_C", 200}}},
             {Type::kEnum, described::Base::kInt, -1, {}, "mid", 2, {}, {{"M_A", -300}, {"M_B", 1}}}};
  // small = 200, mid = -300, each followed by bytes of other variables
  p.sections = {{".data", 0x100400, std::string("\xC8\x55\xD4\xFE\x34\x12\x55\x55", 8)}};
  p.units = {{"enums.c", "", 0, 0, {}, {{"sm", 0, 0x100400}, {"md", 1, 0x100402}}}};
  p.entry = 0x100400;
  WriteTestFile(GetParam().file, GetParam().write(p));
  ASSERT_NE(Load().find("Complete"), std::string::npos);
  EXPECT_EQ(Run("? sm"), "\n(enum small ) S_C  (200)\n");
  EXPECT_EQ(Run("? md"), "\n(enum mid ) M_A  (-300)\n");
}

// A file with two debug formats: the one the load reads keeps its sections, before or after the
// other format's, and the load holds what a file of that format alone gives.
class MixedFormatTest : public TargetSessionTest {
 protected:
  using Sections = std::vector<std::pair<std::string, std::string>>;  // name, bytes

  static Sections SectionsOf(const std::string& elf, std::initializer_list<const char*> names) {
    Sections sections;
    for (const char* name : names) sections.emplace_back(name, described::ElfSectionBytes(elf, name));
    return sections;
  }
  static std::string FileWith(const Program& program, const Sections& first, const Sections& second) {
    ElfBuilder b = described::ProgramElf(program);
    for (const Sections* part : {&first, &second})
      for (const auto& [name, bytes] : *part)
        b.sections.push_back({name, name == ".vdbstrtab" ? 3u : 1u, 0, 0, bytes});
    return b.Build();
  }
  // The symbols, scopes and line tables the load left.
  std::string Store(const std::string& option, const std::string& file) {
    session_.reset();
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{option});
    session_->Start();
    WriteTestFile("mixed.elf", file);
    std::string out = Run("L mixed.elf");
    EXPECT_NE(out.find("Complete"), std::string::npos) << out;
    Run(">store.log");
    for (const char* command : {"X", "X %%LOCAL%%", "X %%LINE%%"}) Run(command);
    Run(">");
    return ReadTestFile("store.log");
  }
};

TEST_F(MixedFormatTest, TheFormatTheLoadReadsKeepsItsSectionsInEitherOrder) {
  const std::string dbgElf = ReadTestFile(kData + "/dbg.elf");
  const Program program = described::DbgProgram(dbgElf);
  const Sections dwarf1 = SectionsOf(described::WriteDwarf1Elf(program), {".debug", ".line"});
  const Sections vdebug = SectionsOf(described::WriteVdebugElf(program), {".vdebug", ".vline", ".vdbstrtab"});
  const Sections dwarf2 = SectionsOf(dbgElf, {".debug_info", ".debug_abbrev", ".debug_loc", ".debug_line", ".debug_str"});
  const struct {
    const char* option;
    const Sections& read;
    const Sections& other;
  } cases[] = {
      {"-X", dwarf1, vdebug}, {"-XG", dwarf1, vdebug}, {"-XCW", dwarf1, vdebug},
      {"-XN", vdebug, dwarf1}, {"-XN", vdebug, dwarf2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.read[0].first + " with " + c.other[0].first);
    const std::string alone = Store(c.option, FileWith(program, c.read, {}));
    ASSERT_NE(alone.find("DBGMAIN.C"), std::string::npos) << alone;
    EXPECT_EQ(Store(c.option, FileWith(program, c.read, c.other)), alone);
    EXPECT_EQ(Store(c.option, FileWith(program, c.other, c.read)), alone);
  }
}

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

INSTANTIATE_TEST_SUITE_P(Formats, OlderFormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
