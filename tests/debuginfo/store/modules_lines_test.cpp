// Modules with their line tables, and the scope table's searches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"
#include "tests/debuginfo/store_fixture.h"

namespace {

using namespace store_fixture;

constexpr uint32_t kInt = 0x82;

class ModulesAndLines : public ::testing::Test {
 protected:
  // With path mode 0 a module is kept under its bare file name in capitals, so "src/main.c" is
  // found as "MAIN.C". The extension set here is the one tried first for a name given without any.
  void SetUp() override {
    FreshStore();
    gSelectedFrameLinks = SelectedFrameLinks{};  // the scopes alone, without a stack walk
    gModulePathMode = 0;
    std::strcpy(gSourceExtension, ".C");
  }
  // The path mode is a global that outlives a test, and one test below switches it to 1.
  void TearDown() override { gModulePathMode = 0; }

  // Gives "NAME:line", or "-" when the lookup returns null. The plain lookup needs an entry at
  // exactly this address; the containing one also accepts addresses between two entries of a
  // module.
  static std::string Line(uint32_t address, bool containing = false) {
    uint32_t line = 0;
    const char* name = containing ? AddressToContainingLine(address, &line) : AddressToLine(address, &line);
    return name ? std::string(name) + ":" + std::to_string(line) : "-";
  }
};

TEST_F(ModulesAndLines, EntriesMergeAndSort) {
  AddModule("src/main.c", {{10, 0x120}, {10, 0x124}, {11, 0x110}, {12, 0x110}, {13, 0x100}});
  SortSymbolsByAddress();  // finishes the line tables
  ModuleRecord* m = FindModuleByName("MAIN.C");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lineCount, 3u);
  EXPECT_EQ(m->unsorted, 0);
  EXPECT_EQ(m->highestLine, 13u);
  EXPECT_EQ(m->span, 0x20u);
  EXPECT_EQ(Line(0x100), "MAIN.C:13");
  EXPECT_EQ(Line(0x110), "MAIN.C:12");
  EXPECT_EQ(Line(0x120), "MAIN.C:10");
  EXPECT_EQ(Line(0x124), "-");
  EXPECT_EQ(gLineTablesPending, 0);
}

TEST_F(ModulesAndLines, AddressesAndLinesAcrossModules) {
  AddModule("MAIN.C", {{1, 0x100}, {3, 0x110}, {5, 0x120}, {3, 0x130}, {8, 0x140}});
  AddModule("SUB.C", {{20, 0x200}, {22, 0x208}});
  AddModule("EMPTY.C", {});
  FinishLineTables();
  EXPECT_EQ(Line(0x110), "MAIN.C:3");
  EXPECT_EQ(Line(0x208), "SUB.C:22");
  EXPECT_EQ(Line(0x114), "-");
  EXPECT_EQ(Line(0x114, true), "MAIN.C:3");
  EXPECT_EQ(Line(0x150), "-");
  // 0x150 lies past MAIN.C's last entry at 0x140, and 0x1FF before SUB.C's first at 0x200. The
  // containing search does not stretch a module's last line over the gap.
  EXPECT_EQ(Line(0x150, true), "-");
  EXPECT_EQ(Line(0x1FF, true), "-");
  // The symbol text with its source position, as listings show it.
  EXPECT_STREQ(FormatSymbolText(InternName("main"), 0, true, 0x110), "MAIN.C      :   3 : 00000110 main");
  EXPECT_STREQ(FormatSymbolText(InternName("main"), 4, true, 0x114), "MAIN.C      :   3 : 00000114 main+4");
  EXPECT_STREQ(FormatSymbolText(InternName("main"), 0, true, 0x150), "                  : 00000150 main");
  // The nearest entry above an address, whatever module holds it.
  Line(0x204);
  // The exact lookup of 0x204 fails but leaves its position in these globals: module 1 is SUB.C,
  // and entry 1, counted from zero, is the one at 0x208.
  EXPECT_EQ(gNextEntryModule, 1);
  EXPECT_EQ(gNextEntry, 1u);

  // The result is the line really used: a line without code moves up to the next that has some, so
  // 2 gives 3 and 6 gives 8. Past the last line it is 0, for a module without entries 0xFFFF, and
  // for an unknown module -1; in these three cases the address stays untouched, as 0xDEAD shows.
  struct Case {
    const char* file;
    uint32_t line;
    int32_t found;
    uint32_t address;
  } cases[] = {{"main.c", 1, 1, 0x100}, {"MAIN.C", 2, 3, 0x110}, {"MAIN.C", 6, 8, 0x140},
               {"SUB.C", 21, 22, 0x208}, {"MAIN.C", 9, 0, 0xDEAD}, {"EMPTY.C", 1, 0xFFFF, 0xDEAD},
               {"NONE.C", 1, -1, 0xDEAD}};
  for (const Case& c : cases) {
    uint32_t address = 0xDEAD;
    EXPECT_EQ(LineToAddress(c.file, c.line, &address), c.found) << c.file << ":" << c.line;
    EXPECT_EQ(address, c.address) << c.file << ":" << c.line;
  }
  // Line 3 has code twice: the first entry, and the next one of the same line, every time.
  for (int i = 0; i < 2; ++i) {
    uint32_t address = 0;
    EXPECT_EQ(LineToAddress("MAIN.C", 3, &address), 3);
    EXPECT_EQ(gLineEntryFound, 2u);
    EXPECT_EQ(gSameLineNext, 4u);
  }
}

TEST_F(ModulesAndLines, NamesAndTheExtensionFallback) {
  AddModule("c:\\work\\main.h", {{1, 0x10}});
  AddModule("main.c", {{1, 0x20}});
  AddModule("util.h", {{1, 0x30}});
  // The buffer is both input and output. MAIN.C wins although main.h was added first, and "util"
  // falls back to the only module with that stem.
  char name[64] = "main";
  EXPECT_NE(GetModuleFileName(name, sizeof name), nullptr);
  EXPECT_STREQ(name, "MAIN.C");
  std::strcpy(name, "util");
  EXPECT_NE(GetModuleFileName(name, sizeof name), nullptr);
  EXPECT_STREQ(name, "UTIL.H");
  EXPECT_EQ(FindModuleByName("mai"), nullptr);
  // A loose match is no reason to add to that module.
  ASSERT_EQ(BeginModule("main", nullptr), 0);
  EndModule();
  EXPECT_EQ(gModuleCount, 4);
  // With directories kept, the default drive goes in front of a directory that has none.
  gModulePathMode = 1;
  gDefaultDrive = 'D';
  ASSERT_EQ(BeginModule("x.c", "/src/lib"), 0);
  EndModule();
  char stored[64];
  GetModuleName(GetModuleRecord(gModuleCount - 1), stored, sizeof stored);
  EXPECT_STREQ(stored, "D:\\SRC\\LIB\\X.C");
  EXPECT_NE(FindModuleByName("x.c"), nullptr);
  // TearDown resets only the path mode, so the drive is put back here.
  gDefaultDrive = 0;
}

TEST_F(ModulesAndLines, LinePagesRunOut) {
  ASSERT_EQ(BeginModule("big.c", nullptr), 0);
  uint32_t n = 0;
  while (AddLineEntry(1 + (n & 1), n * 2) == 0) {
    ++n;
    ASSERT_LE(n, 200000u);
  }
  EndModule();
  EXPECT_EQ(n, 102400u);
  EXPECT_EQ(GetModuleRecord(0)->lineCount, 102400u);
  FinishLineTables();
  EXPECT_EQ(Line(2 * 102399), "BIG.C:2");
}

// A unit with a static and two functions; f has a parameter, a local and a nested block that
// hides the local.
void FillScopes() {
  SetLoadedCode(0x1000, 0x1000);
  AddUnit("main.c", 0x1000, 0x200);
  AddVariable(kScopeStatic, "counter", kInt, 0x8000);
  AddFunction("f", 0x1000, 0x100);
  AddVariable(kScopeRegister, "arg", kInt, 6);
  AddVariable(kScopeFrame, "local", kInt, static_cast<uint32_t>(-8));
  // The block covers 0x1040 to 0x105F, so 0x1050 lies inside it and 0x1010 only in f.
  BeginBlock(0x1040, 0x20);
  AddVariable(kScopeFrame, "local", kInt, static_cast<uint32_t>(-12));
  AddVariable(kScopeStatic, "inner", kInt, 0x8010);
  EndBlock();
  EndFunction();
  AddFunction("g", 0x1100, 0x100);
  AddVariable(kScopeFrame, "x", kInt, 4);
  // This record is found by the name of its typedef, "word_t", not by "%%S".
  AddVariable(kScopeFrame, "%%S", TypedefType(kInt, "word_t"), 8);
  EndFunction();
  AddUnit("other.c", 0x1200, 0x100);
  AddNamedScopeRecord(kScopeStatic, kInt, 0x9000, "counter");
}

TEST_F(ModulesAndLines, ScopeSearches) {
  FillScopes();
  auto value = [](uint32_t r) { return r ? GetScopeRecord(r)->value : 0xDEADu; };
  EXPECT_EQ(value(FindLocalByName("local", 0x1010)), static_cast<uint32_t>(-8));
  EXPECT_EQ(value(FindLocalByName("local", 0x1050)), static_cast<uint32_t>(-12));
  EXPECT_EQ(value(FindLocalByName("arg", 0x1050)), 6u);
  EXPECT_EQ(FindLocalByName("x", 0x1050), 0u);
  EXPECT_EQ(value(FindLocalByName("x", 0x1104)), 4u);
  EXPECT_EQ(value(FindLocalByName("word_t", 0x1104)), 8u);
  EXPECT_EQ(FindLocalByName("local", 0x3000), 0u);  // outside the loaded code
  EXPECT_EQ(value(FindStaticByName("counter", 0x1050)), 0x8000u);
  EXPECT_EQ(value(FindStaticByName("counter", 0x1280)), 0x9000u);
  EXPECT_EQ(GetScopeRecord(FindStaticByName("counter", 0x1280))->baseRegister, 0u);
  // A static declared inside a block is not among the unit's statics, yet FormatLocalSymbol below
  // finds it and adds the distance, 0x8012 - 0x8010 = 2.
  EXPECT_EQ(FindStaticByName("inner", 0x1050), 0u);
  EXPECT_EQ(value(FindNearestStatic(0x1000, 0x8004)), 0x8000u);
  EXPECT_EQ(FindNearestStatic(0x1000, 0xFFF), 0u);
  // Record numbers follow the order of adding: f is 4, arg 5, local 6, the block 7. A record added
  // before them in FillScopes shifts these values.
  EXPECT_EQ(FindInnermostScope(0x1050), 7u);
  EXPECT_EQ(FindEnclosingScope(7), 4u);
  EXPECT_EQ(FindEnclosingScope(4), 0u);
  EXPECT_STREQ(FormatLocalSymbol(0x1050, 0x8012, 129), "inner+2");
  EXPECT_STREQ(FormatLocalSymbol(0x1050, 6, 6), "arg");
  // A register must match exactly: 7 is not shown as "arg+1".
  EXPECT_EQ(FormatLocalSymbol(0x1050, 7, 7), nullptr);
  // The flag alone makes both searches find nothing, though the records are still in the table.
  gDebugInfoTruncated = 1;
  EXPECT_EQ(FindLocalByName("local", 0x1010), 0u);
  EXPECT_EQ(FindStaticByName("counter", 0x1050), 0u);
  gDebugInfoTruncated = 0;
}

TEST_F(ModulesAndLines, ArgumentModeLocatesParameters) {
  SetLoadedCode(0x1000, 0x1000);
  AddUnit("a.c", 0x1000, 0x100);
  AddFunction("h", 0x1000, 0x100);
  uint32_t big = StructType("big", 12, {{"a", kInt, 0}, {"b", kInt, 4}, {"c", kInt, 8}});
  const char* names[] = {"p0", "s", "p2", "p3", "p4", "p5"};
  uint32_t types[] = {kInt, big, kInt, kInt, 0x81, kInt};
  // Every record gets value 0, so the expected locations can only come from the argument globals
  // and the parameters' order and types.
  for (int i = 0; i < 6; ++i) AddVariable(kScopeFrame, names[i], types[i], 0);
  EndFunction();
  gArgumentMode = 1;
  gArgumentCount = 6;
  gArgumentBase = 0x100;
  // The first four positions map to registers 6 to 9. The 12-byte structure goes to the stack at
  // 0x100 and leaves register 7 unused; p4 follows at 0x100 + 12 = 0x10C, and p5 one four-byte
  // slot later.
  struct Case {
    const char* name;
    uint32_t location;
    bool inRegister;
  } cases[] = {{"p0", 6, true}, {"s", 0x100, false}, {"p2", 8, true}, {"p3", 9, true},
               {"p4", 0x10C, false}, {"p5", 0x110, false}};
  for (const Case& c : cases) {
    ASSERT_NE(FindLocalByName(c.name, 0x1010), 0u) << c.name;
    EXPECT_EQ(gArgumentLocation, c.location) << c.name;
    EXPECT_EQ(gArgumentInRegister != 0, c.inRegister) << c.name;
  }
  gBigEndianTarget = 1;
  FindLocalByName("p4", 0x1010);
  // On a big-endian target the two-byte p4 sits at the high end of its slot, 0x10C + 4 - 2.
  EXPECT_EQ(gArgumentLocation, 0x10Eu);
  gBigEndianTarget = 0;
  gArgumentMode = 0;
}

TEST_F(ModulesAndLines, UnitRangesBecomeChains) {
  uint32_t start = 0, size = 0;
  // An empty range adds nothing. Ranges that touch at either end grow the single one, giving 0xF0
  // to 0x120.
  EXPECT_NE(AddAddressRange(&start, &size, 0x100, 0x100), 3);
  EXPECT_EQ(size, 0u);
  AddAddressRange(&start, &size, 0x100, 0x110);
  AddAddressRange(&start, &size, 0x110, 0x120);
  AddAddressRange(&start, &size, 0xF0, 0x100);
  EXPECT_EQ(start, 0xF0u);
  EXPECT_EQ(size, 0x30u);
  AddAddressRange(&start, &size, 0x400, 0x410);
  // A range that does not touch turns the pair into a chain: start becomes a marker and size a
  // pool id, so neither may be read as an address or length any more.
  EXPECT_EQ(start, kChainedRange);
  AddAddressRange(&start, &size, 0x410, 0x420);
  AddAddressRange(&start, &size, 0x800, 0x810);
  // Ends are exclusive, in a chain too; 0x41F is inside because 0x410 to 0x420 was added after
  // 0x400 to 0x410.
  struct Case {
    uint32_t address;
    int in;
  } cases[] = {{0xF0, 1}, {0x11F, 1}, {0x120, 0}, {0x41F, 1}, {0x420, 0}, {0x808, 1}, {0x7FF, 0}};
  for (const Case& c : cases) EXPECT_EQ(AddressInRange(c.address, start, size), c.in) << std::hex << c.address;
  // A chain whose pool id names nothing is no range.
  EXPECT_EQ(AddressInRange(0x10, kChainedRange, 0x7FFF0000), 0);
}

}  // namespace
