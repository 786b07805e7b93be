// The store seen from the console: the X listings, user symbols in a full store, and the reset
// that keeps what the user made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "codeview/disassembler_links.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/command_history.h"
#include "engine/settings_file.h"
#include "tests/debuginfo/store_fixture.h"
#include "tests/drive/engine_session.h"

namespace {

using namespace store_fixture;

// Each test fills the store by direct calls and then types commands into a started session, so
// what is checked is the text a user would see. The store is global, and the session must be
// started before symbols are added.
class StoreAtTheConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.SetWindowRows(10, 40);  // listings fit without the pager's pause
    session_.Start();
  }
  void TearDown() override {
    // The flag is global and outlives the test; SymbolListings clears it.
    gCaseSensitive = 1;
  }

  // Types one line and returns only what it caused. The transcript is cleared first, so every
  // result begins with the echo of the line and ends with the next prompt.
  std::string Run(const std::string& line) {
    session_.ClearTranscript();
    session_.TypeLine(line);
    return session_.TranscriptUtf8();
  }
  EngineSession session_;
};

TEST_F(StoreAtTheConsole, EmptyStore) {
  EXPECT_EQ(Run("X"), "X\n デバッグ情報がありません\n>");
  EXPECT_EQ(Run("X %%LINE%%"), "X %%LINE%%\n デバッグ情報がありません\n>");
}

TEST_F(StoreAtTheConsole, SymbolListings) {
  // Added out of address order on purpose: the listing has to come out as 100, 200, 300. The third
  // argument comes back as CHAIN, so 0x82 is shown as 130(00000082).
  AddSymbol("sub", 0x300, 0);
  AddSymbol("main", 0x100, 0x82);
  AddSymbol("Main_loop", 0x200, 0x200);
  EXPECT_EQ(Run("X"), "X\n00000100 main\n00000200 Main_loop\n00000300 sub\n>");
  EXPECT_EQ(Run("X main*"), "X main*\n00000100 main\n>");
  gCaseSensitive = 0;
  EXPECT_EQ(Run("X MAIN*"), "X MAIN*\n00000100 main\n00000200 Main_loop\n>");
  EXPECT_EQ(Run("x %%global%% *u*"),
            "x %%global%% *u*\n00000300 sub CHAIN=0(00000000)\n>");
  EXPECT_EQ(Run("X %%GLOBAL%%"),
            "X %%GLOBAL%%\n00000100 main CHAIN=130(00000082)\n00000200 Main_loop CHAIN=512(00000200)\n"
            "00000300 sub CHAIN=0(00000000)\n>");
  // User labels go in at their place; a removed one is not listed.
  EXPECT_EQ(Run(". LAB=250"), ". LAB=250\n シンボルを登録しました\n>");
  // Defining LAB again moves it: the next listing has it at 280 only, between Main_loop and sub.
  EXPECT_EQ(Run(". LAB=280"), ". LAB=280\n シンボルを登録しました\n>");
  EXPECT_EQ(Run("X"), "X\n00000100 main\n00000200 Main_loop\n00000280 LAB\n00000300 sub\n>");
  EXPECT_EQ(Run(". LAB=CAN"), ". LAB=CAN\n>");
  EXPECT_EQ(Run("X"), "X\n00000100 main\n00000200 Main_loop\n00000300 sub\n>");
}

TEST_F(StoreAtTheConsole, LinesScopesAndTypes) {
  AddModule("main.c", {{1, 0x1000}, {2, 0x1004}});
  AddModule("sub.c", {{7, 0x1100}});
  // The record is ten bytes: 83, the target 82 00 00 00, A0, then the packed name low byte first,
  // 64 72 6F 77 for "word".
  uint32_t word = TypedefType(0x82, "word");  // a short name is packed into its id
  AddType(std::vector<uint8_t>(40, 0x41));
  SetLoadedCode(0x1000, 0x200);
  AddUnit("main.c", 0x1000, 0x100);
  AddFunction("f", 0x1000, 0x10, 0x200);
  // The variable named %%S is listed under the name of its typedef, "word". Its value 0xFFFFFFF8
  // is -8 as a signed frame offset.
  AddVariable(kScopeFrame, "%%S", word, 0xFFFFFFF8, 3);
  BeginBlock(0x1004, 8);
  EndBlock();
  EndFunction();
  EXPECT_EQ(Run("X %%LINE%%"),
            "X %%LINE%%\n MAIN.C\n\t00001000 1\n\t00001004 2\n SUB.C\n\t00001100 7\n>");
  // The second type has 40 bytes, but the listing stops after 32 and puts ".." in place of the
  // rest.
  std::string bytes;
  for (int i = 0; i < 32; ++i) bytes += " 41";
  EXPECT_EQ(Run("X %%CHAIN%%"), "X %%CHAIN%%\n00000200    10 83 82 00 00 00 A0 64 72 6F 77\n"
                                "00000201    40" + bytes + " ..\n>");
  // In this listing n is the index of a linked record: the function's block, record 2, points to
  // the inner block 4, and that one to its end record 5.
  EXPECT_EQ(Run("X %%LOCAL%%"),
            "X %%LOCAL%%\n"
            "   0 t:1        c:0        s:100  n:0     00001000 main.c\n"
            "   1        t:3 c:200      s:0    n:0     00001000 f\n"
            "   2    t:2     c:0        s:10   n:4     00001000 \n"
            "   3        t:4 c:200      s:0    n:0     FFFFFFF8 word\n"
            "   4    t:2     c:0        s:8    n:5     00001004 \n"
            "   5    t:ff    c:0        s:0    n:0     00000000 \n>");
}

TEST_F(StoreAtTheConsole, FullStoreReportsAndKeepsWhatItHad) {
  uint32_t n = FillSymbolsUntilFull();
  // v5 already exists, yet giving it a new address is refused as well. It keeps 0x14, which is 5 *
  // 4 from the filling loop.
  EXPECT_EQ(Run(". v5=1"), ". v5=1\n デバッグ情報領域がいっぱいです(起動時の-Bｵﾌﾟｼｮﾝ参照)\n>");
  EXPECT_EQ(Run(". NEW=1"), ". NEW=1\n デバッグ情報領域がいっぱいです(起動時の-Bｵﾌﾟｼｮﾝ参照)\n>");
  EXPECT_EQ(Run("X v5"), "X v5\n00000014 v5\n>");
  EXPECT_EQ(gSymbolCount, n);
}

TEST_F(StoreAtTheConsole, DisassemblerNamesComeFromTheStore) {
  AddSymbol("table", 0x2000, 0);
  AddSymbol("end", 0x3000, 0);
  SortSymbolsByAddress();
  SetLoadedCode(0x1000, 0x100);
  AddUnit("m.c", 0x1000, 0x100);
  AddVariable(kScopeStatic, "s_var", 0x82, 0x2010);
  AddFunction("f", 0x1000, 0x100);
  AddVariable(kScopeRegister, "count", 0x82, 7);
  EndFunction();
  std::vector<SymbolCandidate> found;
  // For 0x2014 the global at or below it comes first, then the static of the unit that holds the
  // code address 0x1010, at 0x2010.
  gDisassemblerLinks.nearestSymbols(0x1010, 0x2014, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, "table");
  EXPECT_EQ(found[1].address, 0x2010u);
  EXPECT_EQ(found[1].text, "s_var");
  EXPECT_EQ(gDisassemblerLinks.registerVariable(0x1010, 7), "count");
  EXPECT_EQ(gDisassemblerLinks.registerVariable(0x1010, 8), "");
  // 0x3000 lies outside f, whose block covers 0x1000 to 0x10FF, so register 7 has no name there.
  EXPECT_EQ(gDisassemblerLinks.registerVariable(0x3000, 7), "");
}

TEST_F(StoreAtTheConsole, ResetKeepsHistoryAndDefines) {
  session_.TypeLine("DB 100");
  SetDefineText(0, "ONE 1");
  AddSymbol("gone", 0x100, 0);
  AddModule("main.c", {{1, 0x100}});
  MakePointerType(0x82, 's');

  // Called directly and not typed, so that "DB 100" is still the newest history line.
  ResetDebugInformation();
  EXPECT_EQ(gSymbolCount, 0u);
  EXPECT_EQ(gModuleCount, 0);
  EXPECT_EQ(gTypeCount, 0u);
  char newest[1024];
  ASSERT_TRUE(HistoryNewest(newest));
  EXPECT_STREQ(newest, "DB 100");
  EXPECT_STREQ(DefineText(0), "ONE 1");
}

}  // namespace
