// The code view's cursor, its scrolling by keys and by the code windows' scroll bars, and the
// GUI events of the code windows and the Break and Back-trace views, on dbg.elf.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/text_page.h"
#include "target/run/breakpoints.h"
#include "target/probe/registers.h"
#include "tests/drive/temp_directory.h"
#include "tests/target/target_session.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Line n of a demo source, as the source view shows it after its number.
std::string DataLine(const char* name, int n) {
  std::istringstream in(ReadWhole(std::string(DEMO_SOURCES) + "/" + name));
  std::string line;
  for (int i = 0; i < n; ++i) std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string Numbered(const char* name, int n) {
  char number[8];
  std::snprintf(number, sizeof number, "%04d|", n);
  return number + DataLine(name, n);
}

constexpr int kViewRows = 38;           // a code window of 40 rows
constexpr uint32_t kMainLines = 59;     // dbgmain.c
constexpr uint32_t kLastMainTop = kMainLines - kViewRows + 1;
constexpr uint16_t kCommandWindow = 11, kCodeWindow = 12;

class CodeScrollTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    WriteTestFile("dbg.elf", ReadWhole(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
    for (const char* name : {"dbgmain.c", "dbgutil.c"})
      WriteTestFile(name, ReadWhole(std::string(DEMO_SOURCES) + "/" + name));
    Start();
    session_->SetWindowRows(40, 10);
    Run("L dbg.elf");
    first_ = CodeViewFirstRow();
    ASSERT_EQ(CodeViewEndRow() - first_, kViewRows);
  }
  void Key(const char* name) { ASSERT_TRUE(session_->TypeNamedKey(name)) << name; }
  void Post(uint16_t event, uint16_t kind = kCodeWindow, int16_t value = 0) {
    gGuiEventKind = kind;
    gGuiEventValue = value;
    session_->TypeKeyEvent(0, event, 0);
    EXPECT_EQ(gKeyCode, 0);
  }
  void Click(int column, int row) {
    gRequestArg1 = column;
    gRequestArg2 = row;
    Post(GEV_CODE_CLICK);
  }
  void BreakOperation(uint16_t selector) {
    gRequestArg1 = selector;
    Post(GEV_BREAK_OP, 5);
  }
  std::string Row(int offset) const { return session_->PageRowUtf8(first_ + offset); }
  std::string ViewText() const {
    std::string text;
    for (int r = 0; r < kViewRows; ++r) text += Row(r) + "\n";
    return text;
  }
  uint8_t Mark(int offset) const { return GetPageCell(0, first_ + offset); }
  // The last request of that code and window argument; code 0 when there was none.
  EngineSession::Request LastRequest(uint16_t code, intptr_t window) const {
    EngineSession::Request found{};
    for (const auto& r : session_->Requests())
      if (r.code == code && r.arg1 == window) found = r;
    return found;
  }
  static uint32_t Symbol(const char* name) {
    uint32_t address = 0;
    EXPECT_TRUE(LookupSymbolAddress(name, &address)) << name;
    return address;
  }
  bool ProbeBreakAt(uint32_t address) const { return qmx_test::Target().breakpoints().Contains(address); }

  int first_ = 0;
};

TEST_F(CodeScrollTest, KeysMoveTheCursorAndScrollTheSourceViewWhileTheCursorBarIsOn) {
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  Key("Home");  // the cursor bar on
  ASSERT_TRUE(CodeCursorBarOn());
  EXPECT_EQ(gCursorRow, first_);  // the caret goes with the cursor
  for (int i = 0; i < kViewRows - 1; ++i) Key("Down");
  EXPECT_EQ(CodeCursorRow(), kViewRows - 1);
  EXPECT_EQ(gCursorRow, first_ + kViewRows - 1);
  EXPECT_EQ(gSourceTopLine, 1u);
  EXPECT_EQ(Mark(kViewRows - 1), kCursorMarkAttribute);
  EXPECT_EQ(Mark(0), kMarkAttribute);

  // On the last row the view moves: the front end is told which rows move, then the position.
  session_->ClearRecords();
  Key("Down");
  EXPECT_EQ(gSourceTopLine, 2u);
  EXPECT_EQ(Row(0), Numbered("dbgmain.c", 2));
  EXPECT_EQ(Row(kViewRows - 1), Numbered("dbgmain.c", kViewRows + 1));
  EXPECT_EQ(Mark(kViewRows - 1), kCursorMarkAttribute);
  EXPECT_EQ(Mark(kViewRows - 2), kMarkAttribute);
  const EngineSession::Request repaint = LastRequest(REQ_REPAINT_TEXT, 1);
  EXPECT_EQ(repaint.arg2, (first_ + 1) | (first_ << 16));
  EXPECT_EQ(repaint.arg3, first_ + kViewRows - 1);
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 0).arg2, 1000 / static_cast<int>(kMainLines - kViewRows));

  // A page down stops where the file's last line is on the last row; the cursor keeps its row.
  Key("PgDn");
  EXPECT_EQ(gSourceTopLine, kLastMainTop);
  EXPECT_EQ(Row(kViewRows - 1), Numbered("dbgmain.c", kMainLines));
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 0).arg2, 1000);
  Key("Down");
  EXPECT_EQ(gSourceTopLine, kLastMainTop);
  EXPECT_EQ(CodeCursorRow(), kViewRows - 1);

  // Ctrl-Q PgUp: to the start, with the cursor on the first row; there Up moves nothing.
  Key("Ctrl+Q");
  Key("PgUp");
  EXPECT_EQ(gSourceTopLine, 1u);
  EXPECT_EQ(CodeCursorRow(), 0);
  EXPECT_EQ(Row(0), Numbered("dbgmain.c", 1));
  Key("Up");
  EXPECT_EQ(gSourceTopLine, 1u);

  // With the bar off the same keys leave the code view alone.
  Key("Home");
  EXPECT_FALSE(CodeCursorBarOn());
  EXPECT_EQ(gCursorRow, ConsoleLastRow());
  Key("Down");
  Key("PgDn");
  EXPECT_EQ(CodeCursorRow(), 0);
  EXPECT_EQ(gSourceTopLine, 1u);
}

TEST_F(CodeScrollTest, TheCursorKeysMoveTheSourceCursorAlongItsLine) {
  ASSERT_EQ(DataLine("dbgmain.c", 5), "char greeting[] = \"Hello, V850\";");
  Key("Home");
  for (int i = 0; i < 4; ++i) Key("Down");
  ASSERT_EQ(GetCodeRow(first_ + CodeCursorRow()).value, 5u);
  struct Step {
    std::vector<const char*> keys;
    int textColumn;  // where the cursor stands on "char greeting[] = ..."
  };
  const Step steps[] = {
      {{"Right"}, 1},         {{"Ctrl+F"}, 5},        {{"Ctrl+F"}, 19},  // word right: greeting, Hello
      {{"Ctrl+A"}, 5},        {{"Ctrl+Q", "Right"}, 31},                 // word left; the line's end
      {{"Right"}, 31},        {{"Ctrl+Q", "Left"}, 0}, {{"Left"}, 0},
  };
  for (const Step& step : steps) {
    for (const char* key : step.keys) Key(key);
    EXPECT_EQ(CodeCursorColumn(), kMarkColumns + step.textColumn) << step.keys.back();
    EXPECT_EQ(gCursorColumn, kMarkColumns + step.textColumn);
  }
  // In disassembly the caret cycles over the address, the code and the mnemonic.
  Key("F3");
  ASSERT_EQ(gCodeViewMode, kCodeViewDisassembly);
  ASSERT_TRUE(CodeCursorBarOn());
  for (int column : {9, 21, 0}) {
    Key("Ctrl+F");
    EXPECT_EQ(gCursorColumn, column);
  }
}

TEST_F(CodeScrollTest, DisassemblyScrolledBackComesToTheRowsItShowedBefore) {
  const uint32_t walk = Symbol("walk");
  Run("U walk");
  ASSERT_EQ(gCodeViewMode, kCodeViewDisassembly);
  ASSERT_EQ(Row(0), "_walk:");
  const std::string shown = ViewText();
  const CodeRow lastRow = GetCodeRow(first_ + kViewRows - 1);

  Key("Home");
  session_->ClearRecords();
  Key("Up");  // on the first row: the row above walk's label comes into view
  EXPECT_EQ(Row(1), "_walk:");
  EXPECT_EQ(GetCodeRow(first_).kind, kRowInstruction);
  EXPECT_LT(GetCodeRow(first_).value, walk);
  EXPECT_EQ(LastRequest(REQ_REPAINT_TEXT, 1).arg2, first_ | ((first_ + 1) << 16));
  // The scroll bar's line down moves the view back down by one row.
  Post(GEV_LINE_DOWN);
  EXPECT_EQ(gScrollAnswer, 1);
  EXPECT_EQ(ViewText(), shown);

  Key("PgDn");
  EXPECT_EQ(GetCodeRow(first_).value, lastRow.value);
  EXPECT_EQ(GetCodeRow(first_).kind, lastRow.kind);
  Key("PgUp");
  EXPECT_EQ(ViewText(), shown);
}

TEST_F(CodeScrollTest, ScrollBarEventsOfACodeWindowMoveItsViewAndKeepItsCursor) {
  Post(GEV_LINE_DOWN);
  EXPECT_EQ(gSourceTopLine, 2u);
  EXPECT_EQ(gScrollAnswer, 1);
  EXPECT_EQ(CodeCursorRow(), 0);
  EXPECT_FALSE(CodeCursorBarOn());
  EXPECT_EQ(Mark(0), kCursorMarkAttribute);
  for (int r = 1; r < kViewRows; ++r) EXPECT_EQ(Mark(r), kMarkAttribute) << r;  // one cursor mark
  Post(GEV_LINE_UP);
  Post(GEV_LINE_UP);
  EXPECT_EQ(gSourceTopLine, 1u);
  EXPECT_EQ(gScrollAnswer, 0);
  Post(GEV_PAGE_DOWN, 13);
  EXPECT_EQ(gSourceTopLine, kLastMainTop);
  Post(GEV_PAGE_UP);
  EXPECT_EQ(gSourceTopLine, 1u);
  Post(GEV_BOTTOM);
  EXPECT_EQ(gSourceTopLine, kLastMainTop);
  EXPECT_EQ(CodeCursorRow(), 0);
  // The command window's events leave the code view as it is.
  Post(GEV_TOP, kCommandWindow);
  EXPECT_EQ(gSourceTopLine, kLastMainTop);

  // Shown from a line past the last full page, a move down keeps the view where it is.
  Run("V .dbgmain.c:50");
  ASSERT_EQ(gSourceTopLine, 50u);
  for (uint16_t down : {GEV_PAGE_DOWN, GEV_BOTTOM, GEV_LINE_DOWN}) {
    Post(down);
    EXPECT_EQ(gSourceTopLine, 50u) << std::hex << down;
  }

  // The thumb: a share of the file's lines, or its end when less than a window would follow.
  struct Case {
    int16_t value;
    uint32_t top;
  };
  for (const Case c : {Case{0, 1}, Case{200, 11}, Case{500, kLastMainTop}, Case{1000, kLastMainTop}}) {
    Post(GEV_THUMB_POSITION, kCodeWindow, c.value);
    EXPECT_EQ(gSourceTopLine, c.top) << c.value;
    EXPECT_EQ(Row(0), Numbered("dbgmain.c", static_cast<int>(c.top))) << c.value;
  }
  Post(GEV_THUMB_TRACK, kCodeWindow, 0);  // a drag in progress moves nothing
  EXPECT_EQ(gSourceTopLine, kLastMainTop);

  // A file shorter than the window: the end is the whole file from line 1.
  Run("V .dbgutil.c:5");
  Post(GEV_THUMB_POSITION, kCodeWindow, 1000);
  EXPECT_EQ(gSourceTopLine, 1u);
  EXPECT_EQ(Row(0), Numbered("dbgutil.c", 1));
  EXPECT_EQ(Row(12), Numbered("dbgutil.c", 13));
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 0).arg2, 0);
}

TEST_F(CodeScrollTest, AViewOfOneRowScrollsItsTopAddressWithIt) {
  session_->SetWindowRows(3, 10);
  first_ = CodeViewFirstRow();
  ASSERT_EQ(CodeViewEndRow() - first_, 1);
  Run("U walk");
  // The label row, the source row, then the instructions: drawn again, each stays in place.
  for (int i = 0; i < 4; ++i) {
    Post(GEV_LINE_DOWN);
    const std::string shown = Row(0);
    EXPECT_EQ(gCodeViewAddress, GetCodeRow(first_).value) << shown;
    ASSERT_EQ(ExecuteGuiCommand(nullptr, GOP_REDRAW_PAGE), 0);
    EXPECT_EQ(Row(0), shown);
  }
}

TEST_F(CodeScrollTest, TheThumbMovesTheDisassemblyThroughItsMemoryRange) {
  Run("U walk");
  struct Case {
    int16_t value;
    uint32_t top;
  };
  // The range 100000-1FFFFF: its share rounded down to a word, never nearer its end than 0x30.
  for (const Case c : {Case{0, 0x100000}, Case{500, 0x17FFFC}, Case{1000, 0x1FFFCC}}) {
    Post(GEV_THUMB_POSITION, kCodeWindow, c.value);
    EXPECT_EQ(gCodeViewAddress, c.top) << c.value;
    EXPECT_EQ(GetCodeRow(first_).value, c.top) << c.value;
  }
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 0).arg2, 999);
  Post(GEV_THUMB_POSITION, kCodeWindow, 0);
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 0).arg2, 0);
}

TEST_F(CodeScrollTest, ClicksMoveTheCursorAndTheMarginTogglesABreakpoint) {
  // Line 5 holds "signed char sc = -5;": a click on its text moves the cursor there.
  Click(10, first_ + 4);
  EXPECT_TRUE(CodeCursorBarOn());
  EXPECT_EQ(CodeCursorRow(), 4);
  EXPECT_EQ(CodeCursorColumn(), 10);
  EXPECT_EQ(Mark(4), kCursorMarkAttribute);
  EXPECT_EQ(Mark(0), kMarkAttribute);
  // Past the end of line 6 (20 characters) the cursor takes the row and the line's last
  // character; on the blank line 3 the first text column.
  struct PastEnd {
    int row, column;
  };
  for (const PastEnd c : {PastEnd{5, 24}, PastEnd{2, 5}}) {
    Click(60, first_ + c.row);
    EXPECT_EQ(CodeCursorRow(), c.row);
    EXPECT_EQ(CodeCursorColumn(), c.column) << c.row;
  }
  Click(10, first_ + 4);

  // The margin of walk's first line: a breakpoint there, the row under the breakpoint bar.
  const uint32_t walk = Symbol("walk");
  const int walkRow = 32;  // line 33
  session_->ClearRecords();
  Click(2, first_ + walkRow);
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].line, 33u);
  EXPECT_EQ(GetPageCell(12, first_ + walkRow), kBreakBarAttribute);
  EXPECT_EQ(CodeCursorRow(), 4);
  EXPECT_EQ(LastRequest(REQ_REFRESH_BREAKS, 1).code, REQ_REFRESH_BREAKS);
  EXPECT_TRUE(ProbeBreakAt(gBreakPoints[0].address));
  Click(2, first_ + walkRow);
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_EQ(GetPageCell(12, first_ + walkRow), 7);
  // Line 31, blank, has no code of its own: its margin sets no point at the code of line 33.
  gStatusCode = 0;
  Click(2, first_ + walkRow - 2);
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_NE(gStatusCode, 0);

  // A click into the command window switches the bar off.
  Click(3, first_ + kViewRows + 3);
  EXPECT_FALSE(CodeCursorBarOn());

  // An error of the toggle goes to the status bar, not to the console.
  for (uint32_t i = 0; i < kMaxBreakPoints; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "BP %X", 0x1F0000 + 4 * i);
    Run(line);
  }
  session_->ClearTranscript();
  Click(2, first_ + walkRow);
  EXPECT_EQ(gBreakPointCount, kMaxBreakPoints);
  EXPECT_EQ(gStatusCode, 14 + 1);  // message 14, the table is full
  EXPECT_EQ(session_->TranscriptUtf8(), "");
  Run("BC *");

  // Disassembly: the address columns toggle; further right only the cursor row moves.
  Run("U walk");
  Click(3, first_ + 2);
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].address, walk);
  Click(20, first_ + 5);
  EXPECT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(CodeCursorRow(), 5);
  Run("BC *");

  // A file of no module's lines has no code: its margin sets no breakpoint (at address 0).
  WriteTestFile("notes.txt", "one\ntwo\n");
  Run("V .notes.txt:1");
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  gStatusCode = 0;
  Click(2, first_);
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_NE(gStatusCode, 0);
}

TEST_F(CodeScrollTest, BreakViewOperationsAndTheSystemCallHookStaysArmed) {
  const uint32_t walk = Symbol("walk");
  Run("BP walk");
  Run("BP 1F0000");
  BreakOperation(0x0001);  // toggle row 1
  EXPECT_EQ(gBreakPoints[0].state, 0);
  EXPECT_FALSE(ProbeBreakAt(walk));
  BreakOperation(0x0001);
  EXPECT_EQ(gBreakPoints[0].state, 1);
  EXPECT_TRUE(ProbeBreakAt(walk));
  BreakOperation(0x2002);  // select only
  EXPECT_EQ(gBreakViewRow, 2);
  EXPECT_EQ(gBreakPointCount, 2);
  BreakOperation(0x4002);  // delete row 2
  EXPECT_EQ(gBreakPointCount, 1);
  EXPECT_FALSE(ProbeBreakAt(0x1F0000));
  BreakOperation(0x4009);  // no such row
  EXPECT_EQ(gBreakPointCount, 1);
  BreakOperation(0x8000);  // delete all
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_FALSE(ProbeBreakAt(walk));

  // A breakpoint on the hook's address: deleting it leaves the hook's own break.
  const uint32_t hook = 0x1F0100;
  const uint8_t nop[2] = {0, 0};
  ASSERT_TRUE(qmx_test::LoadBytes(hook, nop, sizeof nop));
  Run("SYSC 1F0100");
  Run("BP 1F0100");
  ASSERT_EQ(gBreakPointCount, 1);
  BreakOperation(0x4001);
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_TRUE(ProbeBreakAt(hook));
  EXPECT_NE(LastRequest(REQ_REFRESH_BREAKS, 0).code, 0);  // the Break view keeps its cursor
}

TEST_F(CodeScrollTest, ModeEventsSwitchAtTheExecutionPointAndTheBackTraceJumps) {
  Run("BP walk");
  Run("G");
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  Post(GEV_SET_MODE);  // already source
  EXPECT_EQ(gCodeViewMode, kCodeViewSource);
  Post(GEV_SET_MODE + 1);
  ASSERT_EQ(gCodeViewMode, kCodeViewDisassembly);
  bool pcShown = false;
  for (int r = 0; r < kViewRows; ++r)
    pcShown |= GetCodeRow(first_ + r).kind == kRowInstruction && GetCodeRow(first_ + r).value == Symbol("walk") &&
               GetPageCell(12, first_ + r) == kPcBarAttribute;
  EXPECT_TRUE(pcShown);
  Post(GEV_SET_MODE);
  EXPECT_EQ(gCodeViewMode, kCodeViewSource);

  // The caller's frame line of the back-trace: line 52 a third of the view from the top.
  uint32_t address = 0;
  ASSERT_GT(LineToAddress("DBGMAIN.C", 52, &address), 0);
  char frame[80];
  std::snprintf(frame, sizeof frame, " DBGMAIN.C   :  52 : %08X _main+C8()", address);
  std::snprintf(gQueueBuffer, kQueueBufferSize, "%s", frame);
  Post(GEV_JUMP_FRAME, 8);
  EXPECT_EQ(Row(kViewRows / 3), Numbered("dbgmain.c", 52));
  EXPECT_EQ(CodeCursorRow(), kViewRows / 3);
  EXPECT_EQ(Mark(kViewRows / 3), kCursorMarkAttribute);
  // In disassembly the line's address is the new top.
  Post(GEV_SET_MODE + 1);
  std::snprintf(gQueueBuffer, kQueueBufferSize, "%s", frame);
  Post(GEV_JUMP_FRAME, 8);
  EXPECT_EQ(gCodeViewAddress, address);
  EXPECT_EQ(gCodeViewMode, kCodeViewDisassembly);
}

TEST_F(CodeScrollTest, SelectionValueLineAndProgramLoadedEvents) {
  Key("Home");
  Post(GEV_SELECTION_BEGIN);
  EXPECT_EQ(Mark(0), kMarkAttribute);
  Post(GEV_SELECTION_END);
  EXPECT_EQ(Mark(0), kCursorMarkAttribute);
  Key("Home");  // without the cursor bar a selection leaves the mark alone
  Post(GEV_SELECTION_BEGIN);
  EXPECT_EQ(Mark(0), kCursorMarkAttribute);

  // The value line goes over the line being typed, which then follows on a new row.
  session_->TypeText("PF");
  std::snprintf(gQueueBuffer, kQueueBufferSize, "%s", "sc = -5");
  Post(GEV_VIEW_VALUE, 9);
  std::string window = session_->CommandWindowUtf8();
  EXPECT_NE(window.find("\nsc = -5\n>PF\n"), std::string::npos) << window;
  session_->TypeLine(" 'typed'");
  window = session_->CommandWindowUtf8();
  EXPECT_NE(window.find(">PF 'typed'\ntyped\n>"), std::string::npos) << window;

  session_->ClearRecords();
  Post(GEV_PROGRAM_LOADED, kCommandWindow);
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 0).code, REQ_SET_SCROLL_POS);
  EXPECT_EQ(LastRequest(REQ_SET_SCROLL_POS, 1).code, REQ_SET_SCROLL_POS);
}

}  // namespace
