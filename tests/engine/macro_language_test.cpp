// The macro language typed at the console: user macros with parameters, the loop and IF
// statements, KILL, MLIST, PRINTF and the screen statements.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <initializer_list>

#include "engine/engine_seams.h"
#include "engine/line_executor.h"
#include "engine/text_page.h"
#include "platform/host/host_clock.h"
#include "tests/drive/engine_session.h"

namespace {

class MacroLanguage : public ::testing::Test {
 protected:
  void SetUp() override { session_.Start(); }
  void TearDown() override { gEngineSeams = EngineSeams{}; }

  std::string Type(std::initializer_list<std::string> lines) { return session_.TypeLinesUtf8(lines); }
  std::string Type(const std::string& line) { return Type({line}); }

  EngineSession session_;
};

TEST_F(MacroLanguage, MacroWithParametersPrintsTheirSum) {
  EXPECT_EQ(Type({"{ADD", "PF '&d',%0+%1", "}"}), "{ADD\n?PF '&d',%0+%1\n?}\n>");
  EXPECT_EQ(Type("ADD 9,9"), "ADD 9,9\n>PF '&d',9+9\r\n18\n>");  // 9 + 9 in radix 16
}

TEST_F(MacroLanguage, ParametersBracketsAndPercentSigns) {
  Type({"{SHOW", "PF '<%0|%1|%2|%3|%%>'", "}"});
  EXPECT_EQ(Type("SHOW a,[b,c],d"), "SHOW a,[b,c],d\n>PF '<a|b,c|d||%>'\r\n<a|b,c|d||%>\n>");
}

TEST_F(MacroLanguage, TheLongestMatchingNameWinsWithoutRegardToCase) {
  Type({"{QQ", "PF 'QQ:%0'", "}", "{QQQ", "PF 'QQQ:%0'", "}"});
  EXPECT_EQ(Type("qqq5"), "qqq5\n>PF 'QQQ:5'\r\nQQQ:5\n>");
  EXPECT_EQ(Type("QQX"), "QQX\n>PF 'QQ:X'\r\nQQ:X\n>");
  // Second bytes of double-byte names are no letters: ニ is not カ, and both keep their names.
  Type({"SALL", "{ニ", "PF 'ni'", "}", "{カ", "PF 'ka'", "}"});
  EXPECT_EQ(Type("ニ"), "ニni\n>");
  EXPECT_EQ(Type("MLIST ニ"), "MLIST ニ\nPF 'ni'\n>");
  Type("KILL ニ");
  EXPECT_EQ(Type("カ"), "カka\n>");
}

TEST_F(MacroLanguage, IfRunsExactlyOneBranch) {
  Type({"SALL", "{PICK", "IF{ %0==1", "PF 'one'", "}ELSEIF{ %0==2", "IF{ 1", "PF 'two'", "}ELSE{",
        "PF 'never'", "}", "}ELSE{", "PF 'other'", "}", "PF '.'", "}"});
  EXPECT_EQ(Type("PICK 1"), "PICK 1one.\n>");
  EXPECT_EQ(Type("PICK 2"), "PICK 2two.\n>");
  EXPECT_EQ(Type("PICK 3"), "PICK 3other.\n>");
  EXPECT_EQ(gIfLevel, 0);
  // A false IF{ skips a nested IF block whole, whatever its branches.
  Type({"{NEST", "IF{ 0", "IF{ 1", "PF 'a'", "}ELSE{", "PF 'b'", "}", "}ELSE{", "PF 'c'", "}", "}"});
  EXPECT_EQ(Type("NEST"), "NESTc\n>");
}

TEST_F(MacroLanguage, BreakLeavesOnlyTheInnerLoop) {
  // Typed at the console; %%0 of the inner block becomes %0 when the outer block collects it.
  EXPECT_EQ(Type({"SALL", "REPEAT{ 1,2", "REPEAT{ a,b", "PF 'i%%0'", "BREAK", "}", "PF 'o%0'", "}"}),
            "SALL\n>REPEAT{ 1,2\n?REPEAT{ a,b\n?PF 'i%%0'\n?BREAK\n?}\n?PF 'o%0'\n?}iao1iao2\n>");
}

TEST_F(MacroLanguage, LoopsWithTheirConditions) {
  // __ERR__ is the error status of the previous line: FS fails, PF does not.
  Type("SALL");
  EXPECT_EQ(Type({"WHILE{ __ERR__==0", "PF 'w'", "FS", "}"}),
            "WHILE{ __ERR__==0\n?PF 'w'\n?FS\n?}w\n コマンド エラー\n>");
  Type("PF ''");
  EXPECT_EQ(Type({"DO{", "PF 'd'", "FS", "}WHILE __ERR__==0"}),
            "DO{\n?PF 'd'\n?FS\n?}WHILE __ERR__==0d\n コマンド エラー\n>");
  EXPECT_EQ(Type({"FOR{ [PF 'init'],__ERR__==0,[FS]", "PF 'body'", "}"}),
            "FOR{ [PF 'init'],__ERR__==0,[FS]\n?PF 'body'\n?}initbody\n コマンド エラー\n>");
  EXPECT_EQ(Type({"DO{", "PF 'd'", "}"}), "DO{\n?PF 'd'\n?}\n コマンド エラー\n>");
  // A loop's start and step assign as its body's lines do: without a confirmation at each pass.
  EXPECT_EQ(Type({"FOR{ J=0,J<2,J=J+1", "PF '&d',J", "}"}), "FOR{ J=0,J<2,J=J+1\n?PF '&d',J\n?}\n>PF '&d',J\r\n0\n>PF '&d',J\r\n1\n>");
}

TEST_F(MacroLanguage, ASelfCallingMacroStopsAtTheNestingLimit) {
  Type({"{DEEP", "DEEP", "}"});
  std::string shown = Type("DEEP");
  std::string echo;
  for (int i = 0; i < 15; ++i) echo += "\n>DEEP\r";
  EXPECT_EQ(shown, "DEEP" + echo + "\n マクロが１６レベル以上入れ子になっています\n>");
  EXPECT_EQ(gMacroDepth, 0);
  EXPECT_EQ(Type("PF 'ok'"), "PF 'ok'\nok\n>");
}

TEST_F(MacroLanguage, StatementErrorsEndTheWholeMacroOtherErrorsOnlyTheirLine) {
  Type({"SALL", "{TWO", "FS", "PF 'after FS'", "PF", "PF 'after PF'", "}"});
  EXPECT_EQ(Type("TWO"), "TWO\n コマンド エラーafter FS\n コマンド エラー\n>");
}

TEST_F(MacroLanguage, DefinitionsThatCannotStand) {
  EXPECT_EQ(Type("{D"), "{D\n マクロ名が内部コマンドと重複しています\n>");
  Type({"{OUTER", "{INNER", "}", "}"});
  EXPECT_EQ(Type("OUTER"), "OUTER\n>{INNER\r\n マクロ内でのマクロ定義はできません\n>");
  Type({"{KILLER", "KILL OUTER", "}"});
  EXPECT_EQ(Type("KILLER"), "KILLER\n>KILL OUTER\r\n マクロ内でのマクロ削除はできません\n>");
}

TEST_F(MacroLanguage, KillRemovesOneMacroAndKeepsTheOthersWhole) {
  Type({"SALL", "{J1", "PF 'one'", "}", "{J2", "PF 'two'", "}", "{J3", "PF 'three'", "}"});
  EXPECT_EQ(Type("KILL j2"), "KILL j2\n>");
  EXPECT_EQ(Type("J1"), "J1one\n>");
  EXPECT_EQ(Type("J3"), "J3three\n>");
  EXPECT_EQ(Type("KILL J2"), "KILL J2\nJ2 は登録されていません\n>");
  EXPECT_EQ(Type("KILL D"), "KILL D\nD は登録されていません\n>");
  EXPECT_EQ(Type("KILL"), "KILL\n コマンドのフォーマットが不正です\n>");
  EXPECT_EQ(Type("MLIST"), "MLIST\nJ1\nJ3\nQ\n>");  // Q is a built-in name with a macro body
  EXPECT_EQ(Type("MLIST J3"), "MLIST J3\nPF 'three'\n>");
  // KILL * forgets every user macro; the built-in names come back.
  Type("LALL");
  EXPECT_EQ(Type("KILL *"), "KILL *\n>");
  EXPECT_EQ(Type("J1"), "J1\n コマンド エラー\n>");
  EXPECT_EQ(Type("MLIST Q"), "MLIST Q\nEXIT %0\n>");
  EXPECT_EQ(Type("PF 'still'"), "PF 'still'\nstill\n>");
}

TEST_F(MacroLanguage, LongListingsPauseAfterEachWindowOfLines) {
  for (int i = 1; i <= 7; ++i) Type({"{J" + std::to_string(i), "* nothing", "}"});
  const std::string pause = "\n 中断：＾Ｃキー，継続：その他のキー";
  // The command region has 5 rows: 4 lines, then the pause, which a key other than Esc ends.
  EXPECT_EQ(Type("MLIST"), "MLIST\nJ1\nJ2\nJ3\nJ4" + pause);
  session_.ClearTranscript();
  session_.TypeKey(' ');
  std::string rest = session_.TranscriptUtf8();
  EXPECT_EQ(rest.substr(rest.find("J5")), "J5\nJ6\nJ7\nQ\n>");
  EXPECT_EQ(Type("MLIST"), "MLIST\nJ1\nJ2\nJ3\nJ4" + pause);
  session_.ClearTranscript();
  session_.TypeKey(27);
  EXPECT_EQ(session_.TranscriptUtf8().find("J5"), std::string::npos);
  EXPECT_EQ(Type("PF 'ok'"), "PF 'ok'\nok\n>");
}

TEST_F(MacroLanguage, AnAbortedDefinitionLeavesTheTableAsItWas) {
  EngineSession small({"-B,1"});  // the smallest macro area
  small.Start();
  for (const char* line : {"SALL", "{KEEP", "PF 'kept'", "}", "{BIG"}) small.TypeLine(line);
  for (int i = 0; i < 100 && small.TranscriptUtf8().find("いっぱい") == std::string::npos; ++i)
    small.TypeLine("PF '" + std::string(60, 'x') + "'");
  EXPECT_NE(small.TranscriptUtf8().find("\n マクロ バッファがいっぱいです\n>"), std::string::npos);
  small.ClearTranscript();
  small.TypeLine("MLIST");
  small.TypeLine("KEEP");
  // The abort also turned the echo of macro lines on again.
  EXPECT_EQ(small.TranscriptUtf8(), "MLIST\nKEEP\nQ\n>KEEP\n>PF 'kept'\r\nkept\n>");
}

TEST_F(MacroLanguage, PrintfFormatsAndEscapes) {
  // Values in radix 16; "%" is an ordinary character; octal and other escapes.
  EXPECT_EQ(Type("PF '&04x|&-3d|&c|100%|\\101\\t\\\\',10,-1,41"),
            "PF '&04x|&-3d|&c|100%|\\101\\t\\\\',10,-1,41\n0010|-1 |A|100%|A\t\\\n>");
  // Second bytes that look like a backslash are no escapes.
  EXPECT_EQ(Type("PF 'ソ表\\n'"), "PF 'ソ表\\n'\nソ表\n>");
  EXPECT_EQ(Type("PF"), "PF\n\n コマンド エラー\n>");
  EXPECT_EQ(Type("PF '&d',("), "PF '&d',(\n\n コマンド エラー\n>");
}

TEST_F(MacroLanguage, ScreenStatements) {
  session_.SetWindowRows(4, 6);  // command region: rows 4-9
  Type({"SALL", "{SCREEN", "CLS", "LOCATE 3,1", "PF 'here'", "HOME", "PF 'top'", "}"});
  Type("SCREEN");
  EXPECT_EQ(session_.PageRowUtf8(4), "top");
  EXPECT_EQ(session_.PageRowUtf8(5), "   here");
  // NLIST: nothing reaches the console until LIST.
  EXPECT_EQ(Type({"LALL", "NLIST", "PF 'hidden'", "LIST", "PF 'shown'"}),
            "LALL\n>NLIST\n>PF 'shown'\nshown\n>");
  int beeps = session_.Beeps();
  Type("BEL");
  EXPECT_EQ(session_.Beeps(), beeps + 1);
}

TEST_F(MacroLanguage, EchoOfMacroLinesFollowsSallAndLall) {
  Type({"{HI", "* a comment", "PF 'hi'", "}"});
  EXPECT_EQ(Type("HI"), "HI\n>* a comment\r\n>PF 'hi'\r\nhi\n>");
  Type("SALL");
  EXPECT_EQ(Type("HI"), "HIhi\n>");
  Type("LALL");
  EXPECT_EQ(Type("HI"), "HI\n>* a comment\r\n>PF 'hi'\r\nhi\n>");
}

TEST_F(MacroLanguage, AKeyinLineShowsOnceAsTyped) {
  Type({"{ASK", "KEYIN", "PF '.'", "}"});
  EXPECT_EQ(Type({"ASK", "PF 'keyed'"}), "ASK\n>PF 'keyed'\nkeyed\n>PF '.'\r\n.\n>");
}

TEST_F(MacroLanguage, EscStopsEveryRunningMacroAndLoop) {
  host::FakeClock clock;  // WAIT sleeps on it, and the key checks follow it
  host::SetClock(&clock);
  Type({"SALL", "{SPIN", "WHILE{ 1", "WAIT 1", "}", "PF 'spin after'", "}", "{OUTER", "SPIN",
        "PF 'outer after'", "}"});
  session_.TypeKeyWhenBusy(27);
  EXPECT_EQ(Type("OUTER"), "OUTER\n>");
  EXPECT_EQ(gMacroBreak, 0);
  EXPECT_EQ(Type("PF 'ok'"), "PF 'ok'ok\n>");
  uint32_t before = clock.Ticks();
  Type("WAIT 5");
  EXPECT_EQ(clock.Ticks() - before, 500u);
  host::SetClock(nullptr);
}

std::map<std::string, uint32_t> gSymbols;

TEST_F(MacroLanguage, UserSymbolsGoToTheSymbolStore) {
  EXPECT_EQ(Type(". N=1"), ". N=1\n シンボルを登録しました\n>");
  gSymbols.clear();
  gEngineSeams.addUserSymbol = [](const char* name, uint32_t value) {
    if (gSymbols.size() >= 2) return false;  // a store with room for two
    gSymbols[name] = value;
    return true;
  };
  gEngineSeams.removeUserSymbol = [](const char* name) { return gSymbols.erase(name) > 0; };
  EXPECT_EQ(Type(". N=1+2"), ". N=1+2\n シンボルを登録しました\n>");
  EXPECT_EQ(Type("M=10"), "M=10\n シンボルを登録しました\n>");
  EXPECT_EQ(gSymbols, (std::map<std::string, uint32_t>{{"M", 0x10}, {"N", 3}}));
  EXPECT_EQ(Type(". N=CAN"), ". N=CAN\n>");
  EXPECT_EQ(Type(". N=CAN"), ". N=CAN\n データ指定が誤りです\n>");
  EXPECT_EQ(Type(". N=("), ". N=(\n データ指定が誤りです\n>");
  EXPECT_EQ(Type({". O", "7"}), ". O\n7\n シンボルを登録しました\n>");
  EXPECT_EQ(Type(". P=1"), ". P=1\n デバッグ情報領域がいっぱいです(起動時の-Bｵﾌﾟｼｮﾝ参照)\n>");
}

}  // namespace
