// Acting on the code view's cursor through the console's keys, on dbg.elf: the expression under
// the cursor inspected, watched and typed, the run to the cursor line, the breakpoint toggled
// there, INS and the module list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/navigation/cursor_word.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "engine/text_page.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
#include "target/run/breakpoints.h"
#include "tests/codeview/dbg_program_fixture.h"

namespace {

constexpr uint16_t kCodeWindow = 12;
constexpr uint16_t kStatusClass1 = 0x8015;

std::string DemoLine(const char* name, int n) {
  std::string text = ReadWhole(std::string(DEMO_SOURCES) + "/" + name);
  size_t at = 0;
  for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
  std::string line = text.substr(at, text.find('\n', at) - at);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

class SourceNavigationTest : public DbgProgramTest {
 protected:
  void SetUp() override {
    DbgProgramTest::SetUp();
    ASSERT_EQ(gCodeViewMode, kCodeViewSource);
  }
  void Key(const char* name) { ASSERT_TRUE(session_->TypeNamedKey(name)) << name; }
  void Post(uint16_t event) {
    gGuiEventKind = kCodeWindow;
    session_->TypeKeyEvent(0, event, 0);
  }
  // The cursor on the nth occurrence of word in line n of dbgmain.c (shown first when needed),
  // by a click as the code window sends it.
  void CursorOn(uint32_t line, const std::string& word, int occurrence = 1, int offset = 0) {
    if (SourceRow(line) < 0) Run("V dbgmain.c:" + std::to_string(line));
    const std::string text = DemoLine("dbgmain.c", static_cast<int>(line));
    size_t at = std::string::npos;
    for (int i = 0; i < occurrence; ++i) at = text.find(word, at == std::string::npos ? 0 : at + 1);
    ASSERT_NE(at, std::string::npos) << word;
    gRequestArg1 = kMarkColumns + static_cast<int>(at) + offset;
    gRequestArg2 = SourceRow(line);
    Post(GEV_CODE_CLICK);
    ASSERT_TRUE(CodeCursorBarOn());
    ASSERT_EQ(GetCodeRow(CodeViewFirstRow() + CodeCursorRow()).value, line);
  }
  // The program and its source from the fixtures, loaded.
  void LoadFixture(const char* program, const char* source) {
    for (const char* name : {program, source})
      WriteTestFile(name, ReadWhole(std::string(FIXTURE_PROGRAMS) + "/" + name));
    Run(std::string("L ") + program);
  }
  void LoadRecursion() { LoadFixture("recursion-O2.elf", "recursion.c"); }
  // The file shown at the line, the cursor on it.
  void CursorAtLine(const char* file, uint32_t line) {
    Run("V " + std::string(file) + ":" + std::to_string(line));
    gRequestArg1 = kMarkColumns;
    gRequestArg2 = SourceRow(line);
    Post(GEV_CODE_CLICK);
    ASSERT_EQ(GetCodeRow(CodeViewFirstRow() + CodeCursorRow()).value, line);
  }
  // recursion.c:21 shown, the cursor on it.
  void CursorOnRecursionLine21() { CursorAtLine("recursion.c", 21); }
  std::string Word(int mode = kWordExpression) {
    char text[200];
    return SelectWordAtCursor(text, sizeof text, mode) ? text : "";
  }
  EngineSession::Request Last(uint16_t code) const {
    EngineSession::Request found{};
    for (const auto& r : session_->Requests())
      if (r.code == code) found = r;
    return found;
  }
};

TEST_F(SourceNavigationTest, TheExpressionUnderTheCursor) {
  struct Case {
    uint32_t line;
    const char* at;
    int occurrence, offset;
    int mode;
    const char* expression;
  };
  const Case cases[] = {
      // total += scale(area(&shapes[i]), shapes[i].layer + 1);
      {49, "layer", 1, 2, kWordExpression, "shapes[i].layer"},
      {49, "i]", 2, 0, kWordExpression, "i"},  // a subscript's own variable stands alone
      {49, "shapes", 2, 0, kWordExpression, "shapes"},
      {49, "[i]", 2, 0, kWordExpression, "shapes[i]"},
      {49, "[i]", 2, 0, kWordPlain, "[i]"},
      {49, "(area", 1, 0, kWordExpression, "(area(&shapes[i]), shapes[i].layer + 1)"},
      {49, "]),", 1, 1, kWordExpression, "(&shapes[i])"},
      // results[5] = (unsigned int)shapes[0].tag.b[0];
      {56, "b[0]", 1, 0, kWordExpression, "shapes[0].tag.b"},
      {56, "0]", 2, 0, kWordExpression, "shapes[0].tag.b[0]"},
      // results[4] = (unsigned int)matrix[1][2];
      {55, "2]", 1, 0, kWordExpression, "matrix[1][2]"},
      {55, "= ", 1, 0, kWordExpression, ""},
      // int w = s->corner[1].x - s->corner[0].x;
      {26, "x -", 1, 0, kWordExpression, "s->corner[1].x"},
  };
  for (const Case& c : cases) {
    CursorOn(c.line, c.at, c.occurrence, c.offset);
    EXPECT_EQ(Word(c.mode), c.expression) << c.line << " " << c.at;
  }
  // The text must fit the buffer it is taken into: nothing is taken when it does not.
  CursorOn(49, "layer");
  char small[8];
  EXPECT_EQ(SelectWordAtCursor(small, sizeof small, kWordExpression), 0);
  EXPECT_EQ(small[0], 0);
}

TEST_F(SourceNavigationTest, AccessTokens) {
  struct Case {
    const char* text;
    int position, depth, token;
  };
  const Case cases[] = {
      {"a.b", 1, 0, 1},       {"p->q", 2, 0, 2},      {"a-b", 1, 0, 0},     {"a]", 1, 0, 0x4001},
      {"a[i]", 1, 1, 0x2001}, {"a[i]", 1, 0, 0},      {"a[3]", 1, 0, 0x8001}, {"a[-12]", 1, 0, 0x8001},
      {"a[0x1f]", 1, 0, 0x8001}, {"a[0x]", 1, 0, 0},  {"a[3", 1, 0, 0},     {"a+", 1, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyAccessToken(c.text, c.position, c.depth), c.token) << c.text;
}

TEST_F(SourceNavigationTest, InspectAtTheCursorShowsWhatQuestionMarkShows) {
  Run("G .dbgmain.c:51");
  ASSERT_EQ(PcLine(), 51u);
  const std::string value = Run("? total");  // "(int ) 40016 (0x9C50)"
  const std::string number = value.substr(value.find(") ") + 2, value.find(" (0x") - value.find(") ") - 2);

  // Ctrl+F8: the value line on the console row, then the prompt again.
  CursorOn(51, "total");
  session_->ClearTranscript();
  Key("Ctrl+F8");
  std::string shown = session_->TranscriptUtf8();
  EXPECT_NE(shown.find("total = " + number), std::string::npos) << shown << value;

  // F6: an Inspect view of it.
  session_->ClearRecords();
  Key("F6");
  const EngineSession::Request inspect = Last(REQ_OPEN_INSPECT);
  ASSERT_EQ(inspect.code, REQ_OPEN_INSPECT);
  EXPECT_STREQ(reinterpret_cast<const char*>(gRequestResult), "total");
  // So does a double click on the cursor's row.
  session_->ClearRecords();
  gRequestArg1 = CodeCursorColumn();
  gRequestArg2 = SourceRow(51);
  Post(GEV_CODE_DOUBLE_CLICK);
  EXPECT_EQ(Last(REQ_OPEN_INSPECT).code, REQ_OPEN_INSPECT);

  // A function's name shows its definition with the cursor on it.
  CursorOn(52, "walk");
  Key("F6");
  EXPECT_EQ(GetCodeRow(CodeViewFirstRow() + CodeCursorRow()).value, 32u);
  EXPECT_EQ(CodeCursorColumn(), kMarkColumns);

  // Nothing to inspect: the status says so.
  CursorOn(51, "= ");
  gStatusCode = 0;
  Key("F6");
  EXPECT_EQ(gStatusCode, kStatusClass1 + 2);

  // INS: the expression's value goes to an Inspect view; a text that names no variable is refused.
  session_->ClearRecords();
  Run("INS shapes[1]");
  EXPECT_EQ(Last(REQ_OPEN_INSPECT).code, REQ_OPEN_INSPECT);
  EXPECT_STREQ(reinterpret_cast<const char*>(gRequestResult), "shapes[1]");
  EXPECT_EQ(Run("INS 1+2"), "\n データ指定が誤りです\n");
  EXPECT_EQ(Run("INS " + std::string(300, 'a')), "\n データ指定が誤りです\n");
}

TEST_F(SourceNavigationTest, WatchAndTypeTheWordAtTheCursor) {
  CursorOn(51, "results");
  Key("Ctrl+F7");
  ASSERT_EQ(gWatchCount, 1);
  EXPECT_EQ(gWatchTable[0].text, "results");
  // Twice the same is refused, with the status.
  gStatusCode = 0;
  Key("Ctrl+F7");
  EXPECT_EQ(gWatchCount, 1);
  EXPECT_EQ(gStatusCode, kStatusClass1 + 4);

  // Ctrl+F9 types it on the command line.
  CursorOn(49, "layer");
  session_->ClearTranscript();
  Key("Ctrl+F9");
  EXPECT_NE(session_->TranscriptUtf8().find("shapes[i].layer"), std::string::npos);
  Key("Enter");
}

TEST_F(SourceNavigationTest, CtrlF9TypesTheInstructionOfTheDisassemblyCursorRow) {
  Run("U walk");
  ASSERT_EQ(RowText(CodeViewFirstRow()), "_walk:");
  ASSERT_NE(RowText(CodeViewFirstRow() + 2).find("ADD     -8,r3"), std::string::npos);
  gRequestArg1 = 20;
  gRequestArg2 = CodeViewFirstRow() + 2;
  Post(GEV_CODE_CLICK);
  session_->ClearTranscript();
  Key("Ctrl+F9");
  EXPECT_EQ(session_->TranscriptUtf8(), "ADD -8,r3");
  Key("Enter");
  // A label row has no instruction: a beep, nothing typed.
  gRequestArg2 = CodeViewFirstRow();
  Post(GEV_CODE_CLICK);
  session_->ClearTranscript();
  const int beeps = session_->Beeps();
  Key("Ctrl+F9");
  EXPECT_EQ(session_->Beeps(), beeps + 1);
  EXPECT_EQ(session_->TranscriptUtf8(), "");
}

TEST_F(SourceNavigationTest, RunToTheCursorLineStopsAtItsFirstExecutionInAnyFrame) {
  struct Case {
    uint32_t line;
    const char* at;
    const char* depth;
  };
  const Case cases[] = {
      {34, "local", " 4"},
      {34, "local", " 3"},      // the next call down
      {39, "counter", " 0"},    // reached only in the deepest call
      {37, "local", " 1"},      // walk(1) gets there first, on the way back
      {41, "return", " 1"},
  };
  for (const Case& c : cases) {
    CursorOn(c.line, c.at);
    Key("F7");
    ASSERT_EQ(PcLine(), c.line);
    EXPECT_NE(Run("? depth").find(c.depth), std::string::npos) << c.line;
    EXPECT_EQ(gBreakPointCount, 0);
  }

  // A line without code: the status says so and the target does not run.
  const uint32_t pc = Pc();
  CursorOn(22, "file_static");
  gStatusCode = 0;
  Key("F7");
  EXPECT_EQ(Pc(), pc);
  EXPECT_EQ(gStatusCode, kStatusClass1 + 3);
}

// The cursor's line gives the scope: stopped in area, total of main's line 49, whose code GCC
// gives in several rows, reads main's frame.
TEST_F(SourceNavigationTest, InspectAtTheCursorReadsTheScopeOfTheCursorsLine) {
  Run("G .dbgmain.c:28");
  ASSERT_EQ(PcLine(), 28u);
  CursorOn(49, "total");
  session_->ClearTranscript();
  Key("Ctrl+F8");
  const std::string shown = session_->TranscriptUtf8();
  EXPECT_NE(shown.find("(int )total = 0 (0x0)"), std::string::npos) << shown;
}

// recursion.c:21 begins at four places (0x10004E only goes on with the run that begins at
// 0x10004A, in its block); fact(6) never reaches the first, 0x100032. F7 arms the places that a
// point set by the line has for the run and disarms them at the stop: it stops at 0x10004A,
// then at 0x100060.
TEST_F(SourceNavigationTest, RunToACursorLineStopsWhereAPointSetByTheLineStops) {
  LoadRecursion();
  const std::vector<uint32_t> places = {0x100032, 0x10004A, 0x100060, 0x1001D4};
  for (uint32_t stop : {0x10004Au, 0x100060u}) {
    ASSERT_NO_FATAL_FAILURE(CursorOnRecursionLine21());
    qmx_test::ClearJournal();
    Key("F7");
    EXPECT_EQ(Pc(), stop);
    std::vector<uint32_t> armed, disarmed;
    for (const auto& e : qmx_test::Journal()) {
      if (e.call == qmx_test::Call::kSetBreakpoint) armed.push_back(e.address);
      if (e.call == qmx_test::Call::kRemoveBreakPoint) disarmed.push_back(e.address);
    }
    std::sort(armed.begin(), armed.end());
    std::sort(disarmed.begin(), disarmed.end());
    EXPECT_EQ(armed, places);
    EXPECT_EQ(disarmed, armed);
    EXPECT_FALSE(TemporaryBreakSet());
  }
}

// F9 on recursion.c:21 sets one point armed where the line begins: not at 0x10004E, in the
// block where it began at 0x10004A. G stops at 0x10004A, the first place reached; F9 again removes it whole.
TEST_F(SourceNavigationTest, F9OnALineWithCodeAtSeveralPlacesArmsEachPlaceTheLineBegins) {
  LoadRecursion();
  ASSERT_NO_FATAL_FAILURE(CursorOnRecursionLine21());
  const std::vector<uint32_t> places = {0x100032, 0x10004A, 0x100060, 0x1001D4};
  Key("F9");
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), places);
  EXPECT_EQ(GetPageCell(12, SourceRow(21)), kBreakBarAttribute);
  RunToStop("G");
  EXPECT_EQ(Pc(), 0x10004Au);
  ASSERT_NO_FATAL_FAILURE(CursorOnRecursionLine21());
  Key("F9");
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_TRUE(qmx_test::Target().breakpoints().addresses().empty());
}

// F9 sets or removes the cursor line's own point and no other line's: p4_statics.c:34 begins at
// 0x1000B6 and 0x10014E, line 41 at 0x10014E alone, and each point keeps its places whichever
// is toggled. Line 41's point is marked on line 41, though 0x10014E shows line 42. A line
// without code of its own gets no point.
TEST_F(SourceNavigationTest, F9TogglesOnlyTheCursorLinesOwnPoint) {
  LoadFixture("p4_statics-O2.elf", "p4_statics.c");
  auto toggle = [&](uint32_t line) {
    ASSERT_NO_FATAL_FAILURE(CursorAtLine("p4_statics.c", line));
    Key("F9");
  };
  auto armed = [] { return qmx_test::Target().breakpoints().addresses(); };
  toggle(34);
  toggle(41);
  ASSERT_EQ(gBreakPointCount, 2);
  EXPECT_EQ(armed(), (std::vector<uint32_t>{0x1000B6, 0x10014E}));
  EXPECT_EQ(GetPageCell(12, SourceRow(41)), kBreakBarAttribute);
  EXPECT_EQ(GetPageCell(12, SourceRow(42)), 7);
  toggle(41);
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].line, 34u);
  EXPECT_EQ(armed(), (std::vector<uint32_t>{0x1000B6, 0x10014E}));
  toggle(41);
  toggle(34);
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].line, 41u);
  EXPECT_EQ(armed(), std::vector<uint32_t>{0x10014E});
  gStatusCode = 0;
  toggle(37);
  EXPECT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gStatusCode, kStatusClass1 + 3);
}

TEST_F(SourceNavigationTest, F9TogglesTheBreakpointOfTheCursorLine) {
  CursorOn(51, "results");
  session_->ClearRecords();
  Key("F9");
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_NE(Run("BP").find("DBGMAIN.C:51"), std::string::npos);
  EXPECT_EQ(GetPageCell(12, SourceRow(51)), kBreakBarAttribute);
  EXPECT_EQ(Last(REQ_REFRESH_BREAKS).arg1, 1);
  Key("F9");
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_EQ(GetPageCell(12, SourceRow(51)), 7);
  EXPECT_EQ(Last(REQ_REFRESH_BREAKS).arg1, 0);
}

TEST_F(SourceNavigationTest, ActionsAtTheCursorAreRefusedWhileTheTargetRuns) {
  const uint8_t loop[] = {0x85, 0x05};  // "br ." in external RAM
  ASSERT_TRUE(qmx_test::LoadBytes(0x1FF000, loop, sizeof loop));
  Run("_PC=1FF000");
  Run("G");
  ASSERT_EQ(gRunState, kRunRunning);
  CursorOn(51, "results");  // G took the cursor bar away
  const std::string refusal = host::Utf8ToCp932("ﾀｰｹﾞｯﾄCPUは実行中です");
  // Break at the cursor, inspect, watch, and leaving the source view.
  for (const char* key : {"F9", "Ctrl+I", "Ctrl+F7", "Ctrl+F3"}) {
    session_->ClearRecords();
    Key(key);
    EXPECT_NE(std::find(session_->StatusTexts().begin(), session_->StatusTexts().end(), refusal),
              session_->StatusTexts().end())
        << key;
  }
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_EQ(gWatchCount, 0);
  EXPECT_EQ(gCodeViewMode, kCodeViewSource);
  EXPECT_EQ(Last(REQ_OPEN_INSPECT).code, 0);
  session_->TypeKey(27);
  for (int i = 0; i < 100 && gRunState != kRunStopped; ++i) session_->Tick();
  EXPECT_EQ(gRunState, kRunStopped);
}

TEST_F(SourceNavigationTest, TheModuleListSwitchesTheShownFile) {
  session_->SetListDialogChoice(-1);
  Key("F1");
  ASSERT_EQ(session_->ListDialogs().size(), 1u);
  const std::vector<std::string>& list = session_->ListDialogs()[0];
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  const auto utility = std::find(list.begin(), list.end(), "DBGUTIL.C");
  ASSERT_NE(utility, list.end());
  EXPECT_NE(std::string(ShownSourceFile()), "DBGUTIL.C");  // cancelled

  session_->SetListDialogChoice(static_cast<int>(utility - list.begin()));
  Post(GEV_MODULE);
  EXPECT_EQ(std::string(ShownSourceFile()), "DBGUTIL.C");
  EXPECT_EQ(gCodeViewMode, kCodeViewSource);
  EXPECT_EQ(session_->PageRowUtf8(CodeViewFirstRow()).substr(0, 5), "0001|");
}
}  // namespace

namespace {

// multi-O0.elf is built from dirA/util.c and dirB/util.c (and zmain.c, Alpha.c): the two files
// of one name are two modules, named with their folders, and in util_b the view shows dirB's.
TEST_F(SourceNavigationTest, FilesOfOneNameInTwoFoldersAreTwoModules) {
  for (const char* folder : {"dirA", "dirB"}) std::filesystem::create_directory(folder);
  for (const char* name : {"multi-O0.elf", "zmain.c", "Alpha.c", "shared.h", "dirA/util.c", "dirB/util.c"})
    WriteTestFile(name, ReadWhole(std::string(FIXTURE_PROGRAMS) + "/multi/" + name));
  Run("L multi-O0.elf");
  session_->SetListDialogChoice(-1);
  Post(GEV_MODULE);
  ASSERT_EQ(session_->ListDialogs().size(), 1u);
  EXPECT_EQ(session_->ListDialogs()[0],
            (std::vector<std::string>{"ALPHA.C", "DIRA\\UTIL.C", "DIRB\\UTIL.C", "SHARED.H", "ZMAIN.C"}));

  Run("BP util_b");
  Run("G");
  for (int i = 0; i < 100 && gRunState != kRunStopped; ++i) session_->Tick();
  EXPECT_EQ(std::string(ShownSourceFile()), "DIRB\\UTIL.C");
  const int stop = SourceRow(PcLine());
  ASSERT_GE(stop, 0);
  EXPECT_NE(RowText(stop).find("int util_b(int v)"), std::string::npos) << RowText(stop);
  // The other is reached by its folder and name.
  const uint16_t modules = gModuleCount;
  EXPECT_EQ(Run("V .dirA\\util.c:2"), "\n");
  EXPECT_EQ(std::string(ShownSourceFile()), "DIRA\\UTIL.C");
  EXPECT_EQ(RowText(CodeViewFirstRow()), "0002|int util_a(int v) { return twice(v) + 1; }");
  // A '/' separates the folder as well.
  EXPECT_EQ(Run("V .dirB/util.c:1"), "\n");
  EXPECT_EQ(std::string(ShownSourceFile()), "DIRB\\UTIL.C");
  EXPECT_EQ(Run("V .dirA/util.c:2"), "\n");
  EXPECT_EQ(std::string(ShownSourceFile()), "DIRA\\UTIL.C");
  EXPECT_EQ(gModuleCount, modules);
}

TEST_F(SourceNavigationTest, TheModuleListNamesEveryUnitOfALargeProgramInFileNameOrder) {
  WriteTestFile("large.elf", ReadWhole(std::string(FIXTURE_PROGRAMS) + "/large.elf"));
  Run("L large.elf");
  session_->SetListDialogChoice(-1);
  Post(GEV_MODULE);
  ASSERT_EQ(session_->ListDialogs().size(), 1u);
  const std::vector<std::string>& list = session_->ListDialogs()[0];
  EXPECT_EQ(list.size(), gModuleCount);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  std::vector<std::string> units = {"MAIN.C"};
  for (int i = 0; i < 63; ++i) units.push_back("PART" + std::to_string(i) + ".C");
  for (const std::string& unit : units) EXPECT_NE(std::find(list.begin(), list.end(), unit), list.end()) << unit;
}

}  // namespace
