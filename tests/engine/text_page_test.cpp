// The text page seen through the console: a stand-in command prints bytes, the test reads the
// cells of the page and browses the scroll-back ring.
#include "engine/text_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/scroll_back_ring.h"
#include "tests/drive/engine_session.h"

namespace {

std::string gOutput;  // what FS prints

class TextPage : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCommandHandler(CMD_FS, [] {
      for (char c : gOutput) ConsolePutChar(static_cast<uint8_t>(c));
    });
    session_.Start();
    session_.SetWindowRows(4, 6);  // command region: rows 4-9
    session_.TypeLine("");
  }
  void TearDown() override { SetCommandHandler(CMD_FS, nullptr); }

  // Prints text as the output of one command line.
  void Print(const std::string& text) {
    gOutput = text;
    session_.TypeLine("FS");
  }
  static char Char(int column, int row) { return static_cast<char>(gTextPage[row * kPageRowBytes + column * 2]); }
  static uint8_t Attr(int column, int row) { return GetPageCell(column, row); }

  EngineSession session_;
};

TEST_F(TextPage, CommandLinesLandInTheCommandRegionWhichScrollsAlone) {
  gTextPage[2 * kPageRowBytes] = 'k';  // a cell of the code region
  for (int i = 0; i < 8; ++i) Print("\nline " + std::to_string(i));
  EXPECT_EQ(session_.CommandWindowUtf8(), "line 5\n>FS\nline 6\n>FS\nline 7\n>\n");
  EXPECT_EQ(gCursorY, 9);
  EXPECT_EQ(Char(0, 2), 'k');
}

TEST_F(TextPage, ColourEscapesSelectAttributesAndTakeNoCell) {
  Print("\nA\xFF\x03" "B\xFE" "C\xFF" "D");
  int row = gCursorY - 1;  // the prompt follows on the last row
  EXPECT_EQ(session_.PageRowUtf8(row), "ABCD");
  EXPECT_EQ(Attr(0, row), 7);
  EXPECT_EQ(Attr(1, row), 0x60);
  EXPECT_EQ(Attr(2, row), 7);
  EXPECT_EQ(Attr(3, row), 3);  // any byte other than 1-7 after 0xFF prints with attribute 3
}

TEST_F(TextPage, BackspaceAndTab) {
  Print("\n\bab\b\bc\td");
  EXPECT_EQ(session_.PageRowUtf8(gCursorY - 1), "c       d");
  Print("\nxy\b");
  EXPECT_EQ(Char(1, gCursorY - 1), ' ');
  EXPECT_EQ(Attr(1, gCursorY - 1), 7);
}

TEST_F(TextPage, DoubleByteCharacterInTheLastColumnBecomesABlank) {
  const std::string katakanaA = "\x83\x41";
  Print("\n" + std::string(198, 'x') + katakanaA + katakanaA + "z");
  EXPECT_EQ(Char(198, gCursorY - 1), static_cast<char>(0x83));
  EXPECT_EQ(Char(199, gCursorY - 1), static_cast<char>(0x41));
  Print("\n" + std::string(199, 'x') + katakanaA + "z");
  EXPECT_EQ(Char(198, gCursorY - 1), 'x');
  EXPECT_EQ(Char(199, gCursorY - 1), ' ');
}

TEST_F(TextPage, ScratchViewportCoversThePageWhateverTheGeometry) {
  SetCommandHandler(CMD_FS, [] {
    ClearTextRows(2);  // the code view that start-up drew there
    SwitchViewport(7, 0);
    ConsolePutString("top\nnext");
    SwitchViewport(0, 1);
    ConsolePutString("\nback");
  });
  session_.TypeLine("FS");
  EXPECT_EQ(session_.PageRowUtf8(0), "top");
  EXPECT_EQ(session_.PageRowUtf8(1), "next");
  EXPECT_EQ(session_.PageRowUtf8(gCursorY - 1), "back");
  EXPECT_EQ(gCurrentViewport, 0);
}

TEST_F(TextPage, ViewportTwoIgnoresLineFeeds) {
  static uint16_t column, row;
  SetCommandHandler(CMD_FS, [] {
    ExchangeViewport(0, 2);
    gCurrentViewport = 2;
    const uint16_t startRow = gCursorY;
    ConsolePutString("ab\ncd");
    column = gCursorX;
    row = gCursorY - startRow;
    RestoreDefaultViewport();
  });
  session_.TypeLine("FS");
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(gCurrentViewport, 0);
}

TEST_F(TextPage, AbortsInsidePushedViewportsNeverExhaustTheStack) {
  SetCommandHandler(CMD_FS, [] {
    SwitchViewport(7, 0);
    SwitchViewport(7, 0);
    SwitchViewport(7, 0);
    AbortCommand(MSG_DATA_ERROR);
  });
  for (int i = 0; i < 3; ++i) session_.TypeLine("FS");
  EXPECT_EQ(gCurrentViewport, 0);
  static uint16_t deepest;
  SetCommandHandler(CMD_FS, [] {
    SwitchViewport(7, 0);
    SwitchViewport(0x70, 0);
    SwitchViewport(7, 0);
    deepest = gCurrentViewport;
    for (int i = 0; i < 3; ++i) SwitchViewport(0, 1);
  });
  session_.TypeLine("FS");
  EXPECT_EQ(deepest, 3);
  EXPECT_EQ(gCurrentViewport, 0);
  EXPECT_EQ(gTextAttribute, 7);
}

TEST(TextPageGeometry, TheOtherRegionGivesWayWhenBothDoNotFit) {
  struct Case {
    int changedKind, code, command;
  } cases[] = {{11, 79, 80}, {12, 100, 59}};
  for (const Case& c : cases) {
    gCodeRows = 100;
    gCommandRows = 80;
    SetConsoleGeometry(c.changedKind);
    EXPECT_EQ(gCodeRows, c.code);
    EXPECT_EQ(gCommandRows, c.command);
    EXPECT_EQ(gConsoleRows, 159);
    EXPECT_EQ(GetViewport(0).top, c.code);
    EXPECT_EQ(GetViewport(0).end, 159);
    EXPECT_EQ(GetViewport(1).end, c.code - 1);
  }
  gCodeRows = gCommandRows = 10;
  SetConsoleGeometry(11);
}

std::string NumberedLine(int n) {
  char line[32];
  std::snprintf(line, sizeof line, "line %05d", n);
  return line;
}

TEST_F(TextPage, ScrollBackKeepsWholeLinesAndBrowsesThem) {
  // 2000 numbered lines of 11 bytes: far more than the ring holds.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "\n" + NumberedLine(i);
  Print(text);
  std::string live = session_.CommandWindowUtf8();
  ScrollViewPageUp(1);
  std::string oldest = session_.PageRowUtf8(4);
  ASSERT_EQ(oldest.substr(0, 5), "line ");  // a whole line, never the tail of one
  int first = std::stoi(oldest.substr(5));
  EXPECT_GT(first, 500);
  EXPECT_EQ(session_.PageRowUtf8(5), NumberedLine(first + 1));
  ScrollViewLineDown();
  EXPECT_EQ(session_.PageRowUtf8(4), NumberedLine(first + 1));
  EXPECT_TRUE(BrowsingScrollBack());
  EXPECT_EQ(ScrollViewPageDown(1), 0);
  EXPECT_FALSE(BrowsingScrollBack());
  EXPECT_EQ(session_.CommandWindowUtf8(), live);
  EXPECT_EQ(ScrollViewPageDown(0), 3);  // already at the live end
  // One page back: the window's old top line becomes its bottom line.
  ScrollViewPageUp(0);
  EXPECT_EQ(session_.PageRowUtf8(4), NumberedLine(1990));
  EXPECT_EQ(session_.PageRowUtf8(9), NumberedLine(1995));
  ScrollViewLineUp();
  EXPECT_EQ(session_.PageRowUtf8(9), NumberedLine(1994));
  // New output returns the window to the live end first.
  session_.TypeLine("");
  EXPECT_FALSE(BrowsingScrollBack());
  EXPECT_EQ(session_.PageRowUtf8(7), NumberedLine(1999));
}

TEST_F(TextPage, ScrollBackLinesAreNumberedFromTheOldestLineHeld) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "\n" + NumberedLine(i);
  Print(text);
  char line[64];
  const int count = ScrollBackLineCount();
  ScrollViewPageUp(1);
  ASSERT_EQ(GetScrollBackLine(1, line, sizeof line), 10);
  EXPECT_EQ(session_.PageRowUtf8(4), line);  // what the window shows as the oldest line
  ReturnToLiveEnd();
  const int first = std::stoi(line + 5);
  // Every line read backwards, then forwards, then skipping about.
  std::vector<int> order;
  for (int n = count; n >= 1; --n) order.push_back(n);
  for (int n = 1; n <= count; ++n) order.push_back(n);
  for (int n : {7, count - 3, 2, count / 2, 1, count}) order.push_back(n);
  for (int n : order) {
    ASSERT_EQ(GetScrollBackLine(n, line, sizeof line), 10) << n;
    ASSERT_EQ(line, NumberedLine(first + n - 1)) << n;
  }
  EXPECT_EQ(GetScrollBackLine(count + 1, line, sizeof line), 1);
  EXPECT_STREQ(line, ">");  // the live line
  EXPECT_EQ(GetScrollBackLine(count + 2, line, sizeof line), -1);
  EXPECT_EQ(GetScrollBackLine(0, line, sizeof line), -1);
  EXPECT_EQ(GetScrollBackLine(3, line, 4), 3);
  EXPECT_STREQ(line, "lin");
  // New lines push the oldest out: the numbers move on with them.
  Print("\nnewer");
  char fifth[64];
  GetScrollBackLine(5, fifth, sizeof fifth);
  GetScrollBackLine(1, line, sizeof line);
  const int dropped = std::stoi(line + 5) - first;
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(fifth, NumberedLine(first + dropped + 4));
  GetScrollBackLine(ScrollBackLineCount(), line, sizeof line);
  EXPECT_STREQ(line, "newer");
  // An empty line read on the way back.
  Print("\n\nlast");
  const int n = ScrollBackLineCount();
  for (auto [at, expected] : std::vector<std::pair<int, std::string>>{{n, "last"}, {n - 1, ""}, {n - 2, ">FS"}, {n - 3, "newer"}}) {
    EXPECT_EQ(GetScrollBackLine(at, line, sizeof line), static_cast<int>(expected.size()));
    EXPECT_EQ(line, expected);
  }
}

TEST_F(TextPage, ARingFilledToItsLastByteStillShowsItsOldestLine) {
  // 1024 lines of 16 bytes fill the ring exactly.
  ResetScrollBack();
  char line[32];
  for (int i = 0; i < 1024; ++i) {
    std::snprintf(line, sizeof line, "L%014d\n", i);
    for (const char* p = line; *p; ++p) PutScrollBackChar(static_cast<uint8_t>(*p));
  }
  ScrollViewPageUp(1);
  std::string oldest = session_.PageRowUtf8(4);
  ASSERT_EQ(oldest.substr(0, 1), "L");
  int first = std::stoi(oldest.substr(1));
  char next[32];
  std::snprintf(next, sizeof next, "L%014d", first + 1);
  EXPECT_EQ(session_.PageRowUtf8(5).substr(0, 15), next);
  ReturnToLiveEnd();
}

TEST_F(TextPage, TheCommandWindowsScrollPositionGoesToTheFrontEnd) {
  auto positions = [this] {
    std::vector<intptr_t> seen;
    for (const EngineSession::Request& r : session_.Requests())
      if (r.code == REQ_SET_SCROLL_POS && r.arg1 == 1) seen.push_back(r.arg2);
    return seen;
  };
  std::string text;
  for (int i = 0; i < 100; ++i) text += "\n" + NumberedLine(i);
  Print(text);
  Print("\nmore");
  // While the ring holds no more than a window of lines 0, then the live end, each once.
  EXPECT_EQ(positions(), (std::vector<intptr_t>{0, 1000}));
  session_.TypeNamedKey("PgUp");
  ASSERT_EQ(positions().size(), 3u);
  EXPECT_LT(positions().back(), 1000);
  EXPECT_GT(positions().back(), 900);
  session_.TypeNamedKey("PgDn");
  EXPECT_EQ(positions().back(), 1000);
}

TEST_F(TextPage, LongRunsWithoutLineFeedsKeepTheRingWhole) {
  // A progress display far beyond the ring's size: carriage returns and no line feed.
  std::string progress;
  for (int i = 0; i < 10000; ++i) progress += "12%\r";
  Print(progress + "\ndone");
  // A line longer than the page: what lies beyond column 200 is not kept.
  Print(std::string(5000, 'w') + "\nlast");
  for (int i = 0; i < 3; ++i) Print("\nx");
  EXPECT_EQ(ScrollBackLineCount(), 9);
  ScrollViewPageUp(1);
  EXPECT_EQ(session_.PageRowUtf8(4), "done");
  EXPECT_EQ(session_.PageRowUtf8(5), ">FS" + std::string(197, 'w'));
  EXPECT_EQ(session_.PageRowUtf8(6), "last");
  ScrollViewPageDown(1);
  EXPECT_EQ(session_.PageRowUtf8(gCursorY), ">");
  EXPECT_EQ(session_.PageRowUtf8(gCursorY - 1), "x");
}

}  // namespace
