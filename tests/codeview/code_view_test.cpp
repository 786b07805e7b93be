// The code view's rows and bars in the text page, after loads, breakpoints, G and T on dbg.elf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "codeview/code_view_state.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/text_page.h"
#include "platform/host/host_text.h"
#include "target/run/breakpoints.h"
#include "target/probe/registers.h"
#include "tests/drive/temp_directory.h"
#include "tests/codeview/dbg_program_fixture.h"

namespace {

std::string Hex8(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

using CodeViewTest = DbgProgramTest;

TEST_F(CodeViewTest, SourceViewMarksBreakpointsAndMovesTheExecutionPointBar)
{
    ASSERT_EQ(gCodeViewMode, kCodeViewSource);
    Run("BP .dbgmain.c:52");
    Run("BP walk");
    ASSERT_EQ(gBreakPointCount, 2);
    const uint32_t walkLine = gBreakPoints[1].line;
    Run("G");
    ASSERT_EQ(PcLine(), 52u);

    // The stop row shows line 52 under the PC bar, a third of the view below the top.
    int stop = SourceRow(52);
    ASSERT_GE(stop, 0);
    EXPECT_EQ(stop - CodeViewFirstRow(), 38 / 3);
    EXPECT_NE(RowText(stop).find("|    results[1] = (unsigned int)walk(4);"), std::string::npos) << RowText(stop);
    EXPECT_EQ(RowsWith(kPcBarAttribute), std::vector<int>{stop});
    EXPECT_EQ(std::string(gCodeTitle), "DBGMAIN.C");

    // T into walk: its first line lies above the view, which is drawn again around it; line 52
    // keeps its breakpoint bar.
    Run("T");
    ASSERT_EQ(PcLine(), walkLine);
    int entry = SourceRow(walkLine);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(RowsWith(kPcBarAttribute), std::vector<int>{entry});
    EXPECT_EQ(RowsWith(kBreakBarAttribute), std::vector<int>{SourceRow(52)});
    // The break mark: the line number columns of a breakpoint row keep the mark colour.
    EXPECT_EQ(RowAttribute(SourceRow(52), 0), kMarkAttribute);

    // The next step only moves the bar; walk's own breakpoint bar comes back.
    Run("T");
    uint32_t next = PcLine();
    ASSERT_GT(next, walkLine);
    EXPECT_EQ(RowsWith(kPcBarAttribute), std::vector<int>{SourceRow(next)});
    EXPECT_EQ(RowsWith(kBreakBarAttribute), (std::vector<int>{entry, SourceRow(52)}));
    EXPECT_EQ(SourceRow(walkLine), entry);

    // A line past the end of the file leaves the view as it was.
    const std::string page(reinterpret_cast<const char*>(gTextPage), sizeof gTextPage);
    const uint32_t top = gSourceTopLine;
    EXPECT_EQ(ShowSourceFile("DBGMAIN.C", 5000, false), 1);
    EXPECT_TRUE(page == std::string(reinterpret_cast<const char*>(gTextPage), sizeof gTextPage));
    EXPECT_EQ(gSourceTopLine, top);
}

TEST_F(CodeViewTest, DisassemblyShowsLabelSourceAndInstructionRowsWithBars)
{
    const uint32_t walk = Symbol("walk");
    Run("U .");
    ASSERT_EQ(gCodeViewMode, kCodeViewDisassembly);
    Run("BP walk");
    Run("G");
    ASSERT_EQ(Pc(), walk);

    // A label row, the source line that starts there, then the instruction under both bars.
    const int top = CodeViewFirstRow();
    EXPECT_EQ(RowText(top), "_walk:");
    EXPECT_EQ(GetCodeRow(top).kind, kRowLabel);
    EXPECT_EQ(GetCodeRow(top + 1).kind, kRowSourceLine);
    EXPECT_NE(RowText(top + 1).find("DBGMAIN.C:"), std::string::npos) << RowText(top + 1);
    EXPECT_EQ(RowText(top + 2).rfind(Hex8(walk) + " ", 0), 0u) << RowText(top + 2);
    EXPECT_EQ(GetCodeRow(top + 2).kind, kRowInstruction);
    EXPECT_EQ(RowsWith(kPcBarAttribute), std::vector<int>{top + 2});
    EXPECT_EQ(std::string(gCodeTitle), "_walk");

    // T steps one instruction: the bar moves down, the breakpoint bar shows again.
    Run("T");
    ASSERT_NE(Pc(), walk);
    std::vector<int> bar = RowsWith(kPcBarAttribute);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_GT(bar[0], top + 2);
    EXPECT_EQ(GetCodeRow(bar[0]).value, Pc());
    EXPECT_EQ(RowText(bar[0]).rfind(Hex8(Pc()) + " ", 0), 0u) << RowText(bar[0]);
    EXPECT_EQ(RowsWith(kBreakBarAttribute), std::vector<int>{top + 2});

    // A breakpoint removed by BC is redrawn without its bar.
    Run("BC *");
    EXPECT_TRUE(RowsWith(kBreakBarAttribute).empty());
}

TEST_F(CodeViewTest, JumpHistoryKeepsThe32NewestPositions)
{
    const uint32_t base = Symbol("walk");
    for (uint32_t i = 0; i < 33; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "U %X", base + 2 * i);
        Run(line);
    }
    EXPECT_EQ(GetCodeRow(CodeViewFirstRow()).value, base + 2 * 32);
    for (int i = 0; i < 31; ++i) ASSERT_EQ(StepJumpHistory(false), 1) << i;
    // The oldest one kept is the second U's; the first was dropped.
    EXPECT_EQ(GetCodeRow(CodeViewFirstRow()).value, base + 2);
    EXPECT_EQ(StepJumpHistory(false), 0);
    EXPECT_EQ(StepJumpHistory(true), 1);
    EXPECT_EQ(GetCodeRow(CodeViewFirstRow()).value, base + 4);
}

TEST_F(CodeViewTest, ShiftPageKeysStepTheJumpHistory)
{
    const uint32_t walk = Symbol("walk"), main = Symbol("main");
    Run("U walk");
    Run("U main");
    const auto top = [] { return GetCodeRow(CodeViewFirstRow()).value; };
    ASSERT_EQ(top(), main);
    ASSERT_TRUE(session_->TypeNamedKey("Shift+PgUp"));  // back
    EXPECT_EQ(top(), walk);
    EXPECT_EQ(gCodeViewMode, kCodeViewDisassembly);
    ASSERT_TRUE(session_->TypeNamedKey("Shift+PgUp"));  // the load's source position
    EXPECT_EQ(gCodeViewMode, kCodeViewSource);
    ASSERT_TRUE(session_->TypeNamedKey("Shift+PgDn"));  // forward
    ASSERT_TRUE(session_->TypeNamedKey("Shift+PgDn"));
    EXPECT_EQ(top(), main);
    // Nothing newer: a beep, the view stays.
    const int beeps = session_->Beeps();
    ASSERT_TRUE(session_->TypeNamedKey("Shift+PgDn"));
    EXPECT_EQ(session_->Beeps(), beeps + 1);
    EXPECT_EQ(top(), main);
}

// Line n of a file of the test data, as the source view shows it after its number.
std::string DataLine(const char* name, int n)
{
    std::istringstream in(ReadWhole(std::string(DEMO_SOURCES) + "/" + name));
    std::string line;
    for (int i = 0; i < n; ++i) std::getline(in, line);
    return line;
}

TEST_F(CodeViewTest, VShowsAModuleFileAtALineAndWithoutPositionTheCurrentOne)
{
    Run("U .");
    ASSERT_EQ(gCodeViewMode, kCodeViewDisassembly);
    const uint16_t modules = gModuleCount;
    EXPECT_EQ(Run("V .dbgmain.c:40"), "\n");
    const int top = CodeViewFirstRow();
    EXPECT_EQ(gCodeViewMode, kCodeViewSource);
    EXPECT_EQ(RowText(top), "0040|" + DataLine("dbgmain.c", 40));
    EXPECT_EQ(RowText(top + 1), "0041|" + DataLine("dbgmain.c", 41));
    EXPECT_EQ(std::string(gCodeTitle), "DBGMAIN.C");
    EXPECT_EQ(gModuleCount, modules);

    // Without a position: in source mode the view stays; from disassembly it comes back to the
    // line it showed in that file.
    Run("V");
    EXPECT_EQ(GetCodeRow(top).value, 40u);
    Run("V .dbgutil.c:3");
    EXPECT_EQ(RowText(top), "0003|" + DataLine("dbgutil.c", 3));
    Run("V .dbgmain.c:");
    EXPECT_EQ(RowText(top), "0040|" + DataLine("dbgmain.c", 40));
    Run("U .");
    Run("V");
    EXPECT_EQ(gCodeViewMode, kCodeViewSource);
    EXPECT_EQ(RowText(top), "0040|" + DataLine("dbgmain.c", 40));

    // A position that does not parse, or a line past the end, is refused with the view as it was.
    for (const char* line : {"V .dbgmain.c:40 junk", "V .no_such_function", "V .dbgmain.c:5000"})
        EXPECT_EQ(Run(line), "\n データ指定が誤りです\n") << line;
    EXPECT_EQ(RowText(top), "0040|" + DataLine("dbgmain.c", 40));
}

TEST_F(CodeViewTest, VOpensAFileThatIsNoModuleAndRefusesAMissingOne)
{
    WriteTestFile("notes.c", "int a;\r\nint b;\r\nint c;\r\n");
    const uint16_t modules = gModuleCount;
    Run("V notes.c:2");
    const int top = CodeViewFirstRow();
    EXPECT_EQ(RowText(top), "0002|int b;");
    EXPECT_EQ(RowText(top + 1), "0003|int c;");
    EXPECT_EQ(gModuleCount, modules + 1);
    // Known now: a second V takes its module; the view keeps each file's place.
    Run("V .dbgmain.c:40");
    Run("V notes.c:");
    EXPECT_EQ(RowText(top), "0002|int b;");
    EXPECT_EQ(gModuleCount, modules + 1);

    EXPECT_EQ(Run("V missing.c:1"), "\n 指定ファイルがオープンできません\n");
    EXPECT_EQ(gModuleCount, modules + 1);
    EXPECT_EQ(RowText(top), "0002|int b;");
}

TEST_F(CodeViewTest, TheFrontEndsLineSourceReadsTheShownFileOrElseTheScrollBack)
{
    Run("V .dbgmain.c:40");
    // What the engine holds while it waits: a line being parsed, the module a lookup made current.
    std::strcpy(gDispatchLine, "PF 'kept'");
    ASSERT_NE(FindModuleByName("dbgutil.c"), nullptr);
    const uint16_t module = gCurrentModule;
    char text[kViewLineSize];
    for (int line : {57, 1, 59, 40, 2}) {  // below, above and on the view's rows
        EXPECT_EQ(GetViewLineText(text, line), 0) << line;
        EXPECT_EQ(std::string(text), DataLine("dbgmain.c", line)) << line;
    }
    for (int line : {60, 0, -1}) {
        EXPECT_EQ(GetViewLineText(text, line), kNoViewLine) << line;
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(ViewLineCount(), 59);
    EXPECT_STREQ(gDispatchLine, "PF 'kept'");
    EXPECT_EQ(gCurrentModule, module);

    Run("U .");
    const int count = ViewLineCount();
    ASSERT_EQ(GetViewLineText(text, count - 1), 0);
    EXPECT_STREQ(text, ">U .");
    EXPECT_EQ(GetViewLineText(text, count + 1), kNoViewLine);
}

TEST_F(CodeViewTest, TitleWithoutNameIsTheViewsOwn)
{
    uint16_t language = gLanguage;
    gLanguage = 1;
    SetCodeTitle("");
    EXPECT_EQ(std::string(gCodeTitle), host::Utf8ToCp932("コード"));
    SetCodeTitle("\xFF" "main.c");
    EXPECT_EQ(std::string(gCodeTitle), "main.c");
    gLanguage = language;
}

}  // namespace
