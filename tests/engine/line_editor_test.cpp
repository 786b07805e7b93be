// The line editor and the command history, through typed keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command_history.h"
#include "engine/engine_state.h"
#include "engine/line_editor.h"
#include "engine/text_page.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/run_drive.h"

namespace {

const std::string kError = "\n コマンド エラー\n>";

std::string Drive(const std::string& input, const std::string& options = "") {
  int exitCode = -1;
  std::string out = RunEngineDrive(options, input, &exitCode);
  EXPECT_EQ(exitCode, 0);
  return out;
}

TEST(LineEditor, ShiftUpAndDownRecallLinesThatBeginWithTheTypedText) {
  EXPECT_EQ(Drive("jbc\njbd\njyz\n\\type jb\n\\key Shift+Up\n\\key Enter\n"),
            ">jbc" + kError + "jbd" + kError + "jyz" + kError + "jbd" + kError + "\n");
  EXPECT_EQ(Drive("jbc\njbd\njyz\n\\type jb\n\\key Shift+Up Shift+Up Enter\n"),
            ">jbc" + kError + "jbd" + kError + "jyz" + kError + "jbc" + kError + "\n");
  EXPECT_EQ(Drive("jbc\njbd\njyz\n\\type jb\n\\key Shift+Up Shift+Up Shift+Down Enter\n"),
            ">jbc" + kError + "jbd" + kError + "jyz" + kError + "jbd" + kError + "\n");
  // Past the oldest match the search starts over at the newest.
  EXPECT_EQ(Drive("jbc\njbd\njyz\n\\type jb\n\\key Shift+Up Shift+Up Shift+Up Enter\n"),
            ">jbc" + kError + "jbd" + kError + "jyz" + kError + "jbd" + kError + "\n");
  // Ctrl-W and, with -TVEXO, Ctrl-E recall the previous line as well.
  EXPECT_EQ(Drive("jbc\njyz\n\\key Ctrl+W Enter\n"), ">jbc" + kError + "jyz" + kError + "jyz" + kError + "\n");
  EXPECT_EQ(Drive("jbc\njyz\n\\key Ctrl+E Enter\n", "-TVEXO"),
            ">jbc" + kError + "jyz" + kError + "jyz" + kError + "\n");
}

// What "DB 100" prints on the default board (erased flash).
const std::string kDump = "\n00000100  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF  ................\n>";

TEST(LineEditor, BangRecallsForEditingWithoutRunning) {
  EXPECT_EQ(Drive("jbc\njyz\n!jb\n"), ">jbc" + kError + "jyz" + kError + "jbc\n");
  EXPECT_EQ(Drive("jbc\njyz\n!jb\n\\type d\n\\key Enter\n"),
            ">jbc" + kError + "jyz" + kError + "jbcd" + kError + "\n");
  EXPECT_EQ(Drive("DB 100\n!!\n"), ">DB 100" + kDump + "DB 100\n");
  // Nothing found: the line stays as typed.
  EXPECT_EQ(Drive("jbc\n!q\n"), ">jbc" + kError + "!q\n");
}

TEST(LineEditor, TemplateKeysCopyFromThePreviousLine) {
  EXPECT_EQ(Drive("DB 100\n\\key Shift+F1\n"), ">DB 100" + kDump + "D\n");
  EXPECT_EQ(Drive("DB 100\n\\key Shift+F1 Right Right\n"), ">DB 100" + kDump + "DB \n");
  EXPECT_EQ(Drive("DB 100\n\\key Shift+F3\n"), ">DB 100" + kDump + "DB 100\n");
  EXPECT_EQ(Drive("DB 100\n\\type DW\n\\key Shift+F3\n"), ">DB 100" + kDump + "DW 100\n");
  EXPECT_EQ(Drive("DB 100\n\\type DB\n\\key Ctrl+F Ctrl+F\n"), ">DB 100" + kDump + "DB 100\n");
}

TEST(LineEditor, EditingInsideTheLine) {
  // Insert, overwrite after Ins, delete at the start, append at the end.
  EXPECT_EQ(Drive("\\type ACD\n\\key Left Left B Ins X Ctrl+A Del Ctrl+F E Enter\n"), ">BXDE" + kError + "\n");
  EXPECT_EQ(Drive("\\type JBC\n\\key Left Backspace Enter\n"), ">JC" + kError + "\n");
  // Ctrl-U clears the line; Esc does not give up a command line.
  EXPECT_EQ(Drive("\\type ABC\n\\key Ctrl+U Esc\nFS\n"), ">FS" + kError + "\n");
  // A tab is shown up to the next multiple of 8 columns and passed on as it is.
  EXPECT_EQ(Drive("\\type A\n\\key Tab\n\\type B\n\\key Left Left Backspace Enter\n"), ">       B" + kError + "\n");
  // Double-byte characters move and delete whole.
  EXPECT_EQ(Drive("\\type あいう\n\\key Left Left Backspace Right X Enter\n"), ">いXう" + kError + "\n");
}

TEST(LineEditor, LineOfTheMaximumLengthIsTakenAtOnceAndNotRemembered) {
  std::string longText(1100, 'J');
  EXPECT_EQ(Drive(longText + "\n\\key Shift+Up Enter\n"),
            ">" + std::string(1023, 'J') + kError + std::string(77, 'J') + kError + std::string(77, 'J') +
                kError + "\n");
}

TEST(LineEditor, SameLineTwiceIsStoredOnceAndTheListShowsMatchesOldestFirst) {
  EngineSession session;
  session.Start();
  for (const char* line : {"DB 100", "FS", "DW 200", "DW 200", "DB 300"}) session.TypeLine(line);
  session.ClearTranscript();
  session.TypeText("D");
  session.TypeNamedKey("Shift+F2");
  ASSERT_EQ(session.ListDialogs().size(), 1u);
  EXPECT_EQ(session.ListDialogs()[0], (std::vector<std::string>{"DB 100", "DW 200", "DB 300"}));
  EXPECT_EQ(session.TranscriptUtf8(), "DB 300");
  // Cancel keeps the text as it was; a choice replaces it.
  session.TypeKey('\b');
  session.TypeKey('\b');
  session.TypeKey('\b');
  session.SetListDialogChoice(-1);
  session.TypeNamedKey("Shift+F2");
  EXPECT_EQ(session.TranscriptUtf8(), "DB ");
  session.SetListDialogChoice(0);
  session.TypeNamedKey("Shift+F2");
  EXPECT_EQ(session.TranscriptUtf8(), "DB 100");
  EXPECT_EQ(session.ListDialogs().back(), (std::vector<std::string>{"DB 100", "DB 300"}));
  // Nothing matches: the status "search text not found".
  session.TypeText("Q");
  session.TypeNamedKey("Shift+F2");
  EXPECT_EQ(session.ListDialogs().size(), 3u);
  EXPECT_EQ(gStatusCode, 0x8015 + 1);
}

TEST(LineEditor, ClearingTheHistoryLeavesNothingToRecall) {
  EXPECT_EQ(Drive("jbc\n\\type x\n\\key Shift+F8 Shift+Up\n\\type jj\n\\key Enter\n"), ">jbc" + kError + "jj" + kError + "\n");
}

TEST(LineEditor, SymbolCompletionListsMatchingNamesForTheWordAtTheEnd) {
  static const char* const kSymbols[] = {"_main", "_malloc", "_printf", "__mx", "_ss", nullptr};
  struct Case {
    const char* typed;
    std::vector<std::string> listed;
    int choice;
    const char* line;
  };
  // Names come as the comparison matched them: an underscore it passed over is left out.
  const Case cases[] = {
      {"D MA", {"main", "malloc"}, 1, ">D malloc"},
      {"D _M", {"_main", "_malloc"}, 1, ">D _malloc"},
      {"?s", {"ss"}, 0, ">?ss"},  // the ? command is no wildcard of the word
      {"? *x", {"_mx"}, 0, ">? _mx"},
  };
  for (const Case& c : cases) {
    EngineSession session;
    session.Start();
    // In place of the symbol store's names.
    gGlobalSymbolName = [](int i) { return i < 5 ? kSymbols[i] : nullptr; };
    session.TypeText(c.typed);
    session.SetListDialogChoice(c.choice);
    session.TypeNamedKey("Shift+F6");
    ASSERT_EQ(session.ListDialogs().size(), 1u) << c.typed;
    EXPECT_EQ(session.ListDialogs()[0], c.listed) << c.typed;
    EXPECT_EQ(session.TranscriptUtf8(), c.line) << c.typed;
    if (&c != &cases[0]) continue;
    // A line that does not end in a name: "search text not found".
    session.TypeText(" ");
    session.TypeNamedKey("Shift+F6");
    EXPECT_EQ(gStatusCode, 0x8015 + 1);
    EXPECT_EQ(session.ListDialogs().size(), 1u);
  }
  gGlobalSymbolName = nullptr;
}

TEST(LineEditor, TheTextPageShowsTheLineAsEdited) {
  EngineSession session;
  session.Start();
  session.TypeLine("jbcdefgh");
  session.TypeText("xACD");
  session.TypeNamedKey("Left");
  session.TypeNamedKey("Left");
  session.TypeText("B");
  session.TypeNamedKey("Ctrl+A");
  session.TypeNamedKey("Del");
  EXPECT_EQ(session.PageRowUtf8(ConsoleLastRow()), ">ABCD");
  session.TypeNamedKey("Ctrl+U");
  session.TypeNamedKey("Shift+Up");
  EXPECT_EQ(session.PageRowUtf8(ConsoleLastRow()), ">jbcdefgh");
  session.TypeNamedKey("Ctrl+U");
  session.TypeText("j");
  session.TypeKey('\r');
  // The scroll-back ring has the lines as entered, once each.
  std::string window = session.CommandWindowUtf8();
  EXPECT_NE(window.find(">jbcdefgh\n コマンド エラー\n>j\n コマンド エラー\n>\n"), std::string::npos) << window;
}

TEST(LineEditor, CaretFollowsTheTextCursor) {
  EngineSession session;
  session.Start();
  session.TypeText("ABC");
  EXPECT_EQ(gCursorColumn, 4);
  EXPECT_EQ(gCaretAtLineEnd, 1);
  EXPECT_EQ(GetPageCell(3, ConsoleLastRow()), 0x07);
  session.TypeNamedKey("Left");
  EXPECT_EQ(gCursorColumn, 3);
  EXPECT_EQ(gCaretAtLineEnd, 0);
  EXPECT_EQ(GetPageCell(3, ConsoleLastRow()), 0x70);  // the block cursor on "C"
  session.TypeNamedKey("Left");
  EXPECT_EQ(GetPageCell(3, ConsoleLastRow()), 0x07);
  EXPECT_EQ(GetPageCell(2, ConsoleLastRow()), 0x70);
  session.TypeText("X");  // the line is rewritten under the cursor
  EXPECT_EQ(session.PageRowUtf8(ConsoleLastRow()), ">AXBC");
  EXPECT_EQ(GetPageCell(2, ConsoleLastRow()), 0x07);
  EXPECT_EQ(GetPageCell(3, ConsoleLastRow()), 0x70);
  session.TypeKey('\r');
  Viewport console = GetViewport(0);
  for (int row = console.top; row < console.end; ++row)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(GetPageCell(c, row) & 0xF0, 0) << c << "," << row;
}

TEST(SymbolNames, WildcardComparison) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"MA*", "_main", true},  {"ma?n", "main", true},   {"_MA*", "_main", true}, {"_MA*", "main", false},
      {"*IN", "_main", true},  {"M*N", "_mxn_x", false}, {"*", "__x", true},      {"M?", "main", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// ---- The ring itself. ----

std::vector<std::string> AllLinesNewestFirst() {
  std::vector<std::string> lines;
  char line[kLineSize];
  HistoryBrowseFromNewest();
  while (HistoryRecall("", line, 1) && lines.size() < 1000) {
    if (!lines.empty() && lines.front() == line) break;  // round to the newest again
    lines.push_back(line);
  }
  return lines;
}

TEST(HistoryRing, FullRingDropsWholeOldestLines) {
  HistoryClear();
  for (int i = 0; i < 10; ++i) HistoryAdd(std::string(200, static_cast<char>('a' + i)).c_str());
  std::vector<std::string> lines = AllLinesNewestFirst();
  ASSERT_EQ(lines.size(), 6u);  // 6 lines of 201 bytes fit in 1400
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i], std::string(200, static_cast<char>('j' - i)));
  EXPECT_TRUE(HistoryRingIsSound(gHistory));
  // A line of the maximum length pushes out as many as it needs.
  HistoryAdd(std::string(1023, 'z').c_str());
  lines = AllLinesNewestFirst();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(1023, 'z'));
  EXPECT_EQ(lines[1], std::string(200, 'j'));
  HistoryClear();
}

}  // namespace
