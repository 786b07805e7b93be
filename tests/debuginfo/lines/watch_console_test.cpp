// Watches, their lines and #define texts at the console, on GCC's test program (dbgmain.c of the
// fixture programs): each watch line shows what ? and D show for the same expression or range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "debuginfo/lines/watch_lines.h"
#include "debuginfo/lines/watch_table.h"
#include "platform/host/host_text.h"
#include "tests/target/target_session.h"

namespace {

// Runs console commands on compiled fixture programs and checks the watch lines, local lines and
// #define list they lead to, against the console's own output or fixed texts. Each test begins
// with Load, which starts the session and loads a program from the directory kData. W and Y change
// the watch table, while BP, G and _PC= change where the target stands. A refresh call then
// returns the number of model lines, and their texts are fetched by index. An expansion adds or
// removes lines, so an index found before a toggle may name another line after the next refresh.
const std::string kData = ORV_DEBUGINFO_DATA;

class Watches : public TargetSessionTest {
 protected:
  // The program is copied under its own name from the fixture directory to a test file, because L
  // is given the bare name. Start comes first, since Run needs a session.
  void Load(const std::string& program = "dbg.elf") {
    Start();
    WriteTestFile(program, ReadTestFile(kData + "/" + program));
    Run("L " + program);
  }
  // Reads a line of the local model as the last RefreshLocalLines left it, so a caller refreshes
  // first.
  std::string LocalLine(uint16_t n) {
    char text[kModelTextSize];
    GetLocalLineText(text, n);
    return text;
  }
  // The watch model as the Watch view reads it.
  std::vector<std::string> WatchLines() {
    std::vector<std::string> lines;
    // The count bounds the indexes that may be read, and refreshing on each call lets a test see
    // the effect of the command or toggle just before it.
    const uint16_t n = RefreshWatchLines();
    for (uint16_t i = 0; i < n; ++i) {
      char text[kModelTextSize];
      GetWatchLineText(text, i);
      lines.push_back(text);
    }
    return lines;
  }
  // What the watch line of expression number n shows: ?'s type, the text and ?'s value.
  std::string ExpectedLine(int n, const std::string& expression) {
    std::string shown = Run("? " + expression);  // "\n(type) value\n"
    // Drops the newline at each end, which leaves for example "(int ) 1 (0x1)".
    shown = shown.substr(1, shown.size() - 2);
    // Index of the blank after the type's closing parenthesis. For "(int ) 1 (0x1)" it is 6, so
    // the pieces joined below give " 1| (int )counter = 1 (0x1)": the type, the expression, " ="
    // and the value with its leading blank.
    const size_t type = shown.find(") ") + 1;
    char number[8];
    std::snprintf(number, sizeof number, "%2d| ", n);
    return number + shown.substr(0, type) + expression + " =" + shown.substr(type);
  }
  // What D shows for a range of units, as a watch's line with number n.
  std::string ExpectedDumpLine(int n, const std::string& dump) {
    std::string shown = Run(dump);
    // Keeps only the first line of the dump, without the newlines around it, so the range must fit
    // on one dump line.
    shown = shown.substr(1, shown.find('\n', 1) - 1);
    char number[8];
    std::snprintf(number, sizeof number, "%2d| ", n);
    return number + shown;
  }
};

TEST_F(Watches, LinesFollowTheTargetAsQuestionMarkAndDumpShowThem) {
  Load();
  const std::vector<std::string> expressions = {"counter", "shapes[1].corner[1].y"};
  for (const std::string& e : expressions) EXPECT_EQ(Run("W ?" + e), "\n") << e;
  EXPECT_EQ(Run("W 1003AC,,4"), "\n");
  EXPECT_EQ(gWatchCount, 3);
  // The empty first entry runs no command, so the lines are also compared straight after the load,
  // before the target has run.
  for (const char* stop : {"", "BP walk", "G", "G", "G", "G", "G", "G"}) {
    if (*stop) Run(stop);
    const std::vector<std::string> lines = WatchLines();
    // An assertion, not an expectation, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u) << stop;
    EXPECT_EQ(lines[0], ExpectedLine(1, "counter")) << stop;
    EXPECT_EQ(lines[1], ExpectedLine(2, "shapes[1].corner[1].y")) << stop;
    EXPECT_EQ(lines[2], ExpectedDumpLine(3, "DB 1003AC,,4")) << stop;
  }
  // walk counted once at depth 0; main stored its results.
  EXPECT_EQ(WatchLines()[0], " 1| (int )counter = 1 (0x1)");
  EXPECT_NE(WatchLines()[2].find("  50 9C  00 00  "), std::string::npos) << WatchLines()[2];
}

TEST_F(Watches, RefusedAndDeletedWatchesTellWhy) {
  Load();
  EXPECT_EQ(Run("W ?counter"), "\n");
  EXPECT_EQ(Run("W ?counter"), "\n ウォッチ指定が重複しています\n");
  EXPECT_EQ(Run("W ?5"), "\n データ指定が誤りです\n");         // names no variable
  EXPECT_EQ(Run("W ?nosuchname"), "\n データ指定が誤りです\n");
  EXPECT_EQ(Run("W 100,80"), "\n アドレス指定が誤りです\n");      // an end below the start
  // With the watch on counter already there and the refused ones not counted, these 15 ranges,
  // 100000 to 1000E0, fill the table to its 16 entries.
  for (int i = 0; i < 15; ++i) {
    char range[16];
    std::snprintf(range, sizeof range, "W %X", 0x100000 + 0x10 * i);
    EXPECT_EQ(Run(range), "\n") << range;
  }
  EXPECT_EQ(gWatchCount, 16);
  EXPECT_EQ(Run("W 200000"), "\n ウォッチの設定ができません\n");
  ASSERT_EQ(WatchLines().size(), 16u);
  // The two numbers are a list, not a range: only watches 2 (100000) and 16 (1000E0) go. The rest
  // close up, so the old watch 3 at 100010 becomes number 2 and the old 15 at 1000D0 becomes
  // number 14.
  EXPECT_EQ(Run("Y 2,16"), "\n");
  std::vector<std::string> lines = WatchLines();
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], " 1| (int )counter = 0 (0x0)");
  EXPECT_EQ(lines[1].substr(0, 14), " 2| 00100010  ");
  EXPECT_EQ(lines[13].substr(0, 14), "14| 001000D0  ");
  // After the renumbering 14 is the highest number, so 15 names nothing and the table stays as it
  // is.
  EXPECT_EQ(Run("Y 15"), "\n 指定された設定がありません\n");
  EXPECT_EQ(gWatchCount, 14);
  EXPECT_EQ(Run("Y"), "\n");
  EXPECT_TRUE(WatchLines().empty());
  // A load forgets the watches.
  Run("W ?counter");
  Run("L dbg.elf");
  EXPECT_EQ(gWatchCount, 0);
}

TEST_F(Watches, ALongExpressionIsKeptWholeOrRefused) {
  Load();
  // Two texts alike for longer than a line shows: each line's record keeps its own whole text.
  std::string sum = "counter";
  while (sum.size() < 240) sum += " + counter";
  // The loop stops at 247 characters (7 + 24 * 10), so each text is 251 long, and the two differ
  // only in the last character.
  const std::vector<std::string> texts = {sum + " + 1", sum + " + 2"};
  for (const std::string& t : texts) EXPECT_EQ(Run("W ?" + t), "\n") << t.size();
  const std::vector<std::string> lines = WatchLines();
  ASSERT_EQ(lines.size(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    // The shown line is cut to what its buffer holds, one less than kModelTextSize for the
    // terminator.
    EXPECT_EQ(lines[i].size(), static_cast<size_t>(kModelTextSize - 1));
    char e[kModelExpressionSize];
    // The flag ORed into the index asks for the line's expression instead of its shown text, which
    // needs the larger buffer.
    GetWatchLineText(e, i | kExpressionTextIndex);
    EXPECT_EQ(e, texts[i]);
  }
  // 255 characters fit; 256 do not.
  std::string fits = sum;
  // Pads the 247 characters with blanks to 255; the '3' and '+' set next make the tail " + 3", so
  // the text is still a valid expression.
  fits.resize(kModelExpressionSize - 1, ' ');
  fits.back() = '3';
  fits[fits.size() - 3] = '+';
  EXPECT_EQ(Run("W ?" + fits), "\n");
  // The added 0 only turns 3 into 30, so the length alone can be the reason for the refusal.
  EXPECT_EQ(Run("W ?" + fits + "0"), "\n データ指定が誤りです\n");
  EXPECT_EQ(gWatchCount, 3);
}

TEST_F(Watches, ExpandedLinesNestTheirMembersAndElementsAndKeepTheirState) {
  Load();
  Run("W ?shapes[0]");
  // Finds a line by the start of its text in a fresh model and toggles it. The search is repeated
  // for each call because every expansion moves the lines below it.
  auto toggle = [&](const std::string& start) {
    std::vector<std::string> lines = WatchLines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return ToggleWatchLine(1, static_cast<uint16_t>(i)) == 1;
    ADD_FAILURE() << start;
    return false;
  };
  std::vector<std::string> lines = WatchLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 24), " 1|+(struct shape )shape");
  ASSERT_TRUE(toggle(" 1|+"));
  ASSERT_TRUE(toggle("     +corner"));
  ASSERT_TRUE(toggle("       +[1]"));
  lines = WatchLines();
  // Each pair holds the start of a line's text and its whole expression. A member appends its name
  // to the parent's expression, while an element puts the parent in parentheses first, as in
  // (shapes[0].corner)[1].x.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {" 1|-(struct shape )shapes[0] = @00100360 {colour=RED,", "shapes[0]"},
      {"      colour = RED  (0)", "shapes[0].colour"},
      {"     -corner = @00100364 { {x=1,y=2}, {x=3,y=4}}", "shapes[0].corner"},
      {"       +[0] = @00100364 {x=1,y=2}", "(shapes[0].corner)[0]"},
      {"       -[1] = @00100368 {x=3,y=4}", "(shapes[0].corner)[1]"},
      {"          x = 3 (0x3)", "(shapes[0].corner)[1].x"},
      {"          y = 4 (0x4)", "(shapes[0].corner)[1].y"},
      {"      visible = 1 (0x1)", "shapes[0].visible"},
      {"      layer = 3 (0x3)", "shapes[0].layer"},
      {"     +name = *00100306 \"first\"", "shapes[0].name"},
      {"     +tag = @00100374 {i=1020304,b= \"\\x04\\x03\\x02\\x01\"}", "shapes[0].tag"},
  };
  ASSERT_EQ(lines.size(), expected.size());
  // The watch is level 1, its members 2, the elements of corner 3 and their members 4. In the
  // texts above, each level below 2 indents by two more columns, and the sign column is blank on a
  // plain line.
  const uint8_t levels[] = {1, 2, 2, 3, 3, 4, 4, 2, 2, 2, 2};
  for (uint16_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, expected[i].first.size()), expected[i].first);
    char e[kModelExpressionSize];
    GetWatchLineText(e, i | kExpressionTextIndex);
    EXPECT_EQ(e, expected[i].second);
    EXPECT_EQ(gWatchLines.records[i].level, levels[i]) << i;
  }
  EXPECT_EQ(WatchLines(), lines);  // the state survives the next refresh
  // A plain line cannot be expanded.
  EXPECT_EQ(ToggleWatchLine(1, 1), 0);
  // Collapsing the structure takes its children and their state with it.
  ASSERT_TRUE(toggle(" 1|-"));
  EXPECT_EQ(WatchLines().size(), 1u);
  ASSERT_TRUE(toggle(" 1|+"));
  lines = WatchLines();
  // The structure and its six members; corner shows + again although it was open before the
  // collapse.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "     +corner = @00100364 { {x=1,y=2}, {x=3,y=4}}");
}

TEST_F(Watches, AWatchOutOfScopeShowsItsTypeAndKeepsItsChildrenWithoutValues) {
  Load();
  Run("BP area");
  Run("G");
  Run("W ?s");
  std::vector<std::string> lines = WatchLines();
  EXPECT_EQ(lines[0], " 1|+(struct shape *)s = *00100360");
  ASSERT_EQ(ToggleWatchLine(1, 0), 1);
  lines = WatchLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " 1|-(struct shape *)s = *00100360");
  // An expanded pointer gets a single child, the element [0] it points to.
  EXPECT_EQ(lines[1].substr(0, 16), "     +[0] = @001");
  Run("BP scale");
  Run("G");  // in scale: area's s is gone
  lines = WatchLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " 1|-(struct shape *)s = ????");
  EXPECT_EQ(lines[1], "      [0] = ???");
  EXPECT_EQ(ToggleWatchLine(1, 1), 0);  // a placeholder that is not expanded
  Run("G");  // area again, for shapes[2]
  lines = WatchLines();
  ASSERT_EQ(lines.size(), 2u);
  // The same watch finds the s of the new call: a shape takes 18 hex bytes, so shapes[2] lies at
  // 100360 + 2 * 18 = 100390.
  EXPECT_EQ(lines[0], " 1|-(struct shape *)s = *00100390");
}

TEST_F(Watches, LocalLinesComeBackExpandedWhenTheirFunctionIsEnteredAgain) {
  Load();
  uint32_t top = 0;
  uint16_t cursor = 0;
  auto local = [&](uint16_t n) {
    char text[kModelTextSize];
    GetLocalLineText(text, n);
    return std::string(text);
  };
  Run("BP area");
  Run("G");
  ASSERT_GE(RefreshLocalLines(&top, &cursor), 4);
  EXPECT_EQ(local(0), " +s = *00100360");
  ASSERT_EQ(ToggleLocalLine(1, 0), 1);
  RefreshLocalLines(&top, &cursor);
  EXPECT_EQ(local(0), " -s = *00100360");
  // Scrolls area's lines by hand. The refresh in scale starts at the top again, and the one after
  // the return to area must bring back this 2 along with the expansion.
  top = 2;
  Run("BP scale");
  Run("G");
  RefreshLocalLines(&top, &cursor);
  EXPECT_EQ(top, 0u);
  EXPECT_EQ(local(0).substr(0, 6), "  v = ");
  Run("G");
  RefreshLocalLines(&top, &cursor);
  EXPECT_EQ(local(0), " -s = *00100390");
  EXPECT_EQ(top, 2u);
}

TEST_F(Watches, OnlyExpandedOrScrolledFunctionsTakeALocalHistoryEntry) {
  // Every f0_N has a pointer local s: a collapsed aggregate line that is no reason to remember it.
  Load("large.elf");
  uint32_t top = 0;
  uint16_t cursor = 0;
  // Moves the PC into the function and returns the index of its line for s. The two characters
  // skipped are the leading blank and the expansion sign, which the callers test as character 1.
  auto enter = [&](const std::string& function) {
    Run("_PC=" + function);
    const uint16_t n = RefreshLocalLines(&top, &cursor);
    for (uint16_t i = 0; i < n; ++i)
      if (LocalLine(i).substr(2, 4) == "s = ") return i;
    ADD_FAILURE() << function;
    return uint16_t{0};
  };
  const uint16_t s = enter("f0_23");
  ASSERT_EQ(ToggleLocalLine(1, s), 1);
  RefreshLocalLines(&top, &cursor);
  ASSERT_EQ(LocalLine(s)[1], '-');
  for (const char* other : {"f0_22", "f0_21", "f0_20", "f0_19", "f0_18", "f0_17"})
    EXPECT_EQ(LocalLine(enter(other))[1], '+') << other;
  // The six functions visited in between were neither expanded nor scrolled, so f0_23's entry must
  // still be there.
  EXPECT_EQ(LocalLine(enter("f0_23"))[1], '-');
}

TEST_F(Watches, AFunctionPointerIsAPlainValue) {
  Load("large.elf");
  EXPECT_EQ(Run("W ?shapes0_0[0].on_draw"), "\n");
  Run("W ?shapes0_0[0]");
  std::vector<std::string> lines = WatchLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 4), " 1| ") << lines[0];
  EXPECT_EQ(ToggleWatchLine(1, 0), 0);
  // As a member too: the structure's line expands, its function pointer's does not.
  ASSERT_EQ(ToggleWatchLine(1, 1), 1);
  lines = WatchLines();
  // The search starts after the two watches' own lines, because the first of them also contains
  // "on_draw = ".
  const auto member = std::find_if(lines.begin() + 2, lines.end(),
                                   [](const std::string& l) { return l.find("on_draw = ") != std::string::npos; });
  ASSERT_NE(member, lines.end());
  EXPECT_EQ(member->substr(0, 6), "      ") << *member;
  EXPECT_EQ(ToggleWatchLine(1, static_cast<uint16_t>(member - lines.begin())), 0);
  EXPECT_EQ(Run("? *shapes0_0[0].on_draw").find("fnction"), std::string::npos);
}

TEST_F(Watches, AFullModelSaysThatLinesAreMissing) {
  Load("wt2-o1.elf");
  for (const char* e : {"big", "nodes", "heads"}) EXPECT_EQ(Run(std::string("W ?") + e), "\n") << e;
  ASSERT_EQ(WatchLines().size(), 3u);
  ASSERT_EQ(ToggleWatchLine(1, 0), 1);
  const std::vector<std::string> lines = WatchLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kModelLines));
  EXPECT_EQ(lines[kModelBuildLimit - 1].substr(0, 12), "      [157] ");
  EXPECT_EQ(host::Cp932ToUtf8(lines.back()), "･･･ 表示しきれない行があります ･･･");
  // The notice stands for no watch or member: it cannot be toggled and its expression is empty.
  EXPECT_EQ(ToggleWatchLine(1, kModelBuildLimit), 0);
  char e[kModelExpressionSize];
  GetWatchLineText(e, kModelBuildLimit | kExpressionTextIndex);
  EXPECT_STREQ(e, "");
  // Collapsed again, every watch has its line and nothing is said.
  ASSERT_EQ(ToggleWatchLine(1, 0), 1);
  EXPECT_EQ(WatchLines().size(), 3u);
}

TEST_F(Watches, DefinitionsAreUsedInExpressionsAndSurviveARestart) {
  Load();
  EXPECT_EQ(Run("DEF TWO 2   /* a comment */"), "\n");
  // Another spelling of DEF; both add to the same list, which shows them in the order they were
  // defined.
  EXPECT_EQ(Run("#DEFINE ROW shapes[TWO]"), "\n");
  EXPECT_EQ(Run("DEF"), "\n#define TWO 2\n#define ROW shapes[TWO]\n");
  // Replacements are not scanned again: ROW gives shapes[TWO], which names no variable.
  EXPECT_EQ(Run("? matrix[1][TWO]"), "\n(int ) 6 (0x6)\n");
  EXPECT_EQ(Run("? ROW.layer"), "\n Ｃの変数が見つかりません\n");
  EXPECT_EQ(Run("W ?matrix[0][TWO]"), "\n");
  // The watch keeps the text as typed, with TWO in it, and replaces the name only to find the
  // value.
  EXPECT_EQ(WatchLines()[0], " 1| (int )matrix[0][TWO] = 3 (0x3)");
  EXPECT_EQ(Run("DEF NONE"), "\n データ指定が誤りです\n");
  // A name without a text removes its definition; NONE above was refused because it has none.
  EXPECT_EQ(Run("DEF ROW"), "\n");
  session_->Quit();
  session_.reset();
  Start();
  EXPECT_EQ(Run("DEF"), "\n#define TWO 2\n");
  EXPECT_EQ(Run("DEF *"), "\n");
  EXPECT_EQ(Run("DEF"), "\n");
}

TEST_F(Watches, TheLastOfThirtyTwoDefinitionsGivesWay) {
  Load();
  for (int i = 0; i < 32; ++i) Run("DEF N" + std::to_string(i) + " " + std::to_string(i));
  // N0 to N31 have filled the table, so EXTRA takes the place of N31 and is listed right after
  // N30.
  Run("DEF EXTRA 99");
  const std::string listed = Run("DEF");
  EXPECT_NE(listed.find("#define N30 30\n#define EXTRA 99\n"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("N31"), std::string::npos);
  Run("DEF *");
}

TEST_F(Watches, AnExpansionThatWouldOverflowSubstitutesNothing) {
  Load();
  // One replacement makes 600 characters, but X+X would grow to 1201.
  Run("DEF X " + std::string(600, '1'));
  // Two replacements of 600 characters would not fit: the text is used as it stands.
  EXPECT_EQ(Run("? X+X"), "\n データ指定が誤りです\n Ｃの変数が見つかりません\n");
  Run("DEF *");
}

}  // namespace
