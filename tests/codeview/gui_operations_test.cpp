// The front end's entries into the engine on dbg.elf: ExecuteGuiCommand's operations and their
// failures, the code windows' saved view state and locks, the plug-in's requests, typed input
// queued from a text, and the target's re-initialisation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codeview/code_view_state.h"
#include "debuginfo/store/modules_lines.h"
#include "engine/async_requests.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/key_input.h"
#include "engine/text_page.h"
#include "target/run/breakpoints.h"
#include "tests/codeview/dbg_program_fixture.h"

namespace {

// Characters and attributes of the code view's rows.
std::string ViewCells()
{
    const uint8_t* first = gTextPage + CodeViewFirstRow() * kPageRowBytes;
    return std::string(reinterpret_cast<const char*>(first),
                       static_cast<size_t>(CodeViewEndRow() - CodeViewFirstRow()) * kPageRowBytes);
}

int InstructionRow(uint32_t address)
{
    for (int r = CodeViewFirstRow(); r < CodeViewEndRow(); ++r)
        if (GetCodeRow(r).kind == kRowInstruction && GetCodeRow(r).value == address) return r;
    return -1;
}

class GuiOperationsTest : public DbgProgramTest {
protected:
    void SetUp() override
    {
        DbgProgramTest::SetUp();
        gStatusCode = 0;
    }
    // The plug-in's request, carried out at the next resume of the engine.
    void Request(uint32_t code, uint32_t argument, const char* file = nullptr)
    {
        ASSERT_TRUE(PostPluginRequest(code, argument, file));
        session_->ClearRecords();
        session_->Tick();
        EXPECT_EQ(gPluginRequest.code, PRQ_NONE);
    }
    bool Requested(uint16_t code, intptr_t arg1) const
    {
        for (const EngineSession::Request& r : session_->Requests())
            if (r.code == code && r.arg1 == arg1) return true;
        return false;
    }
};

TEST_F(GuiOperationsTest, AFailedOperationIsAStatusAndLeavesTheConsoleAsItWas)
{
    Run("V .dbgmain.c:1");
    // Half a line typed: the engine waits in the line editor, reading from its own line.
    session_->TypeText("DB 1000");
    const char* lexPos = gLexPos;
    gRadix = 10;
    struct Case {
        int operation;
        const char* text;
        uint16_t status;  // message + 1
    };
    const Case cases[] = {
        {GOP_ADDRESS_COUNT, "10,zz", MSG_ADDRESS_ERROR + 1},  // aborts after the first number
        {GOP_NUMBER, "", MSG_ADDRESS_ERROR + 1},
        {GOP_HARDWARE_BREAK, "zz", MSG_DATA_ERROR + 1},
        {GOP_REAL_TIME, "1000", MSG_COMMAND_ERROR + 1},  // a command the probe does not have
        {GOP_GO_TO, "12x", MSG_DATA_ERROR + 1},
        {GOP_GO_TO, "60", MSG_DATA_ERROR + 1},  // the file has 59 lines
        {GOP_LOAD_BREAKS + 100, "", MSG_COMMAND_ERROR + 1},
    };
    const std::string view = ViewCells();
    for (const Case& c : cases) {
        gStatusCode = 0;
        EXPECT_EQ(ExecuteGuiCommand(c.text, c.operation), 1) << c.operation;
        EXPECT_EQ(gStatusCode, c.status) << c.operation << " " << (c.text ? c.text : "");
        EXPECT_EQ(gPendingMessage, 0) << c.operation;
        EXPECT_EQ(gErrorFlag, 0) << c.operation;
        EXPECT_EQ(gLexPos, lexPos) << c.operation;
        EXPECT_EQ(gRadix, 10) << c.operation;
        EXPECT_EQ(gGuiCommandFlag, 0u);
    }
    EXPECT_TRUE(view == ViewCells());
    gRadix = 16;
    // The line typed before goes on as if nothing had happened.
    session_->ClearTranscript();
    session_->TypeLine("00");
    EXPECT_NE(session_->TranscriptUtf8().find("00100000 "), std::string::npos) << session_->TranscriptUtf8();
}

TEST_F(GuiOperationsTest, NumbersBreakpointsAndEnteredValues)
{
    EXPECT_EQ(ExecuteGuiCommand("1F0,20", GOP_ADDRESS_COUNT), 0);
    EXPECT_EQ(gRequestArg1, 0x1F0);
    EXPECT_EQ(gRequestArg2, 20);
    EXPECT_EQ(ExecuteGuiCommand("main+2", GOP_NUMBER), 0);
    EXPECT_EQ(gRequestArg1, static_cast<intptr_t>(Symbol("main") + 2));

    // BP through the command table; saved quietly, cleared, replayed.
    EXPECT_EQ(ExecuteGuiCommand("walk", GOP_BREAK_POINT), 0);
    ASSERT_EQ(gBreakPointCount, 1);
    EXPECT_EQ(gBreakPoints[0].address, Symbol("walk"));
    EXPECT_EQ(ExecuteGuiCommand(nullptr, GOP_SAVE_BREAKS), 0);
    Run("BC *");
    ASSERT_EQ(gBreakPointCount, 0);
    EXPECT_EQ(ExecuteGuiCommand(nullptr, GOP_LOAD_BREAKS), 0);
    EXPECT_EQ(gBreakPointCount, 1);

    // Values from the Memory view: W in hex, then D in decimal; the bytes written come back.
    gRequestArg1 = kRam;
    gRequestArg2 = 16;
    gRequestArg3 = 'W';
    EXPECT_EQ(ExecuteGuiCommand("1234,5678", GOP_ENTER_VALUES), 0);
    EXPECT_EQ(gRequestResult, 4);
    EXPECT_EQ(PeekBytes(kRam, 4), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56}));
    gRequestArg2 = 10;
    gRequestArg3 = 'D';
    EXPECT_EQ(ExecuteGuiCommand("100", GOP_ENTER_VALUES), 0);
    EXPECT_EQ(PeekBytes(kRam, 4), (std::vector<uint8_t>{100, 0, 0, 0}));
    EXPECT_EQ(gStatusCode, 0);  // no request was left that the GUI side cannot serve
    EXPECT_EQ(ExecuteGuiCommand("1,,2", GOP_ENTER_VALUES), 1);
    EXPECT_EQ(gStatusCode, MSG_DATA_ERROR + 1);
}

TEST_F(GuiOperationsTest, GoToALineInSourceViewAndToAnAddressInDisassembly)
{
    Run("V .dbgmain.c:1");
    ASSERT_EQ(gCodeViewMode, kCodeViewSource);
    EXPECT_EQ(ExecuteGuiCommand("52", GOP_GO_TO), 0);
    const int row = SourceRow(52);
    EXPECT_EQ(row - CodeViewFirstRow(), 12);
    EXPECT_EQ(CodeCursorRow(), 12);
    EXPECT_EQ(GetPageCell(0, row), kCursorMarkAttribute);

    const uint32_t walk = Symbol("walk");
    Run("U main");
    ASSERT_EQ(gCodeViewMode, kCodeViewDisassembly);
    char text[16];
    std::snprintf(text, sizeof text, "%X", walk);
    EXPECT_EQ(ExecuteGuiCommand(text, GOP_GO_TO), 0);
    EXPECT_EQ(GetCodeRow(CodeViewFirstRow()).value, walk);
    EXPECT_EQ(RowText(CodeViewFirstRow()), "_walk:");
    // Outside the memory map: message 108, the view stays.
    const std::string view = ViewCells();
    EXPECT_EQ(ExecuteGuiCommand("80000000", GOP_GO_TO), 1);
    EXPECT_EQ(gStatusCode, MSG_BUS_ERROR + 1);
    EXPECT_TRUE(view == ViewCells());
}

TEST_F(GuiOperationsTest, ShowExecutionPointBringsTheViewBackToThePc)
{
    Run("BP .dbgmain.c:52");
    Run("G");
    const int stop = RowsWith(kPcBarAttribute).at(0);
    Run("V .dbgutil.c:1");
    EXPECT_TRUE(RowsWith(kPcBarAttribute).empty());
    EXPECT_EQ(ExecuteGuiCommand(nullptr, GOP_SHOW_PC), 0);
    EXPECT_EQ(std::string(gCodeTitle), "DBGMAIN.C");
    EXPECT_EQ(RowsWith(kPcBarAttribute), std::vector<int>{stop});
    EXPECT_EQ(SourceRow(52), stop);
}

TEST_F(GuiOperationsTest, TheFrontEndsLoadNeitherYieldsNorShowsTheLoadLine)
{
    Run("U 0");
    session_->ClearRecords();
    EXPECT_EQ(ExecuteGuiCommand("L dbg.elf", GOP_LOAD), 0);
    EXPECT_EQ(gStatusCode, 0);
    EXPECT_EQ(gCodeViewMode, kCodeViewSource);
    EXPECT_EQ(session_->TranscriptUtf8().find("Load "), std::string::npos) << session_->TranscriptUtf8();

    // Without a name the stored one loads again; the GUI side has no console to ask "Sure ?".
    Run("BP walk");
    Run("G");
    ASSERT_EQ(Pc(), Symbol("walk"));
    gStatusCode = 0;
    session_->ClearRecords();
    EXPECT_EQ(ExecuteGuiCommand("L ", GOP_LOAD), 0);
    EXPECT_EQ(gStatusCode, 0);
    EXPECT_NE(Pc(), Symbol("walk"));
    EXPECT_EQ(session_->TranscriptUtf8().find("Sure"), std::string::npos) << session_->TranscriptUtf8();

    EXPECT_EQ(ExecuteGuiCommand("L missing.elf", GOP_LOAD), 1);
    EXPECT_NE(gStatusCode, 0);
}

// A code window's saved state: recorded, the view moved elsewhere (by the other window), then
// restored and drawn again gives the same rows, bars and marks included.
TEST_F(GuiOperationsTest, ARestoredStateDrawsTheSameRows)
{
    Run("BP .dbgmain.c:52");
    Run("G");
    // Each view with a jump bar (the plug-in's mark) besides the breakpoint and PC bars.
    struct Case {
        const char* view;
        uint32_t mark;
        const char* file;
    };
    const Case cases[] = {
        {"V .dbgmain.c:40", 44, "DBGMAIN.C"},
        {"U walk", Symbol("walk") + 4, nullptr},
    };
    for (const Case& c : cases) {
        const char* view = c.view;
        Run(view);
        Request(c.file ? PRQ_SHOW_SOURCE : PRQ_SHOW_ADDRESS, c.mark, c.file);
        ASSERT_EQ(RowsWith(kJumpBarAttribute).size(), 1u) << view;
        const std::string before = ViewCells();
        const int cursorRow = CodeCursorRow();
        const std::string file = ShownSourceFile();
        CodeViewState state;
        TransferCodeViewState(state, false);

        Run("V .dbgutil.c:3");
        Run("U 0");
        ASSERT_FALSE(before == ViewCells()) << view;
        TransferCodeViewState(state, true);
        EXPECT_EQ(ExecuteGuiCommand(nullptr, GOP_REDRAW_PAGE), 0);
        EXPECT_TRUE(before == ViewCells()) << view;
        EXPECT_EQ(CodeCursorRow(), cursorRow);
        EXPECT_EQ(std::string(ShownSourceFile()), file);
    }
}

TEST_F(GuiOperationsTest, RestoringAStateKeepsThePlaceOfTheFileItReplaces)
{
    Run("V .dbgmain.c:40");
    CodeViewState state;
    TransferCodeViewState(state, false);
    Run("V .dbgutil.c:3");
    Run("V .dbgutil.c:5");
    TransferCodeViewState(state, true);
    ASSERT_EQ(ExecuteGuiCommand(nullptr, GOP_REDRAW_PAGE), 0);
    ASSERT_EQ(GetCodeRow(CodeViewFirstRow()).value, 40u);
    // dbgutil.c comes back where it was left.
    Run("V .dbgutil.c:");
    EXPECT_EQ(GetCodeRow(CodeViewFirstRow()).value, 5u);
}

using StartUpCodeViewTest = TargetSessionTest;

// The start-up prompt row lies where the code windows' rows come: start-up draws disassembly at
// the PC over it, and a later re-layout draws it again; the address commands take it at once.
TEST_F(StartUpCodeViewTest, StartUpShowsDisassemblyAtThePc)
{
    Start();
    EXPECT_EQ(gCodeViewMode, kCodeViewDisassembly);
    for (uint16_t rows : {40, 30}) {
        gCodeRows = rows;
        gCommandRows = 10;
        SetConsoleGeometry(12);
        ASSERT_EQ(ExecuteGuiCommand(nullptr, GOP_REDRAW_PAGE), 0);
        const int first = CodeViewFirstRow();
        EXPECT_EQ(GetCodeRow(first).value, gTargetRegs[kRowPc]) << rows;
        EXPECT_EQ(RowText(first).rfind("00000000 ", 0), 0u) << RowText(first);
        EXPECT_EQ(RowAttribute(first), kPcBarAttribute) << rows;
        for (int r = first; r < CodeViewEndRow(); ++r) EXPECT_NE(RowText(r), ">") << rows << " " << r;
    }
    EXPECT_EQ(Run("UPUSH"), "\n");
    EXPECT_EQ(Run("UPOP"), "\n");
}

TEST_F(GuiOperationsTest, RedrawAfterASizeChangeKeepsTheCursorInsideTheView)
{
    Run("V .dbgmain.c:20");
    ASSERT_EQ(ExecuteGuiCommand("50", GOP_GO_TO), 0);
    ASSERT_EQ(CodeCursorRow(), 12);
    gCodeRows = 10;  // the view now has 8 rows
    SetConsoleGeometry(12);
    EXPECT_EQ(ExecuteGuiCommand(nullptr, GOP_REDRAW_PAGE), 0);
    EXPECT_EQ(CodeViewEndRow() - CodeViewFirstRow(), 8);
    EXPECT_EQ(CodeCursorRow(), 7);
    EXPECT_EQ(RowText(CodeViewFirstRow()).rfind("0038|", 0), 0u) << RowText(CodeViewFirstRow());
}

TEST_F(GuiOperationsTest, LocationTextsGiveTheModuleAndTheFunctionAtTheCursor)
{
    Run("V .dbgmain.c:1");
    ASSERT_EQ(ExecuteGuiCommand("34", GOP_GO_TO), 0);  // inside walk
    LocationText module, function;
    ASSERT_TRUE(GetLocationText(LocationVariant::kModule, module));
    EXPECT_EQ(std::string(module.text), "DBGMAIN.C");
    ASSERT_TRUE(GetLocationText(LocationVariant::kFunction, function));
    EXPECT_EQ(std::string(function.text), "_walk");
    const uint32_t walk = Symbol("walk"), main = Symbol("main");
    EXPECT_EQ(function.start, walk);
    EXPECT_TRUE(main - module.start < module.size);
    EXPECT_TRUE(walk - module.start < module.size);
    EXPECT_FALSE(main - function.start < function.size);
    EXPECT_TRUE(Symbol("scale") - module.start >= module.size);  // in dbgutil.c

    // In disassembly the cursor row's address counts; a comment line has no function.
    Run("U main");
    ASSERT_TRUE(GetLocationText(LocationVariant::kFunction, function));
    EXPECT_EQ(std::string(function.text), "_main");
    Run("V .dbgmain.c:1");
    ASSERT_EQ(ExecuteGuiCommand("22", GOP_GO_TO), 0);
    ASSERT_TRUE(GetLocationText(LocationVariant::kModule, module));
    Run("U 0");
    EXPECT_FALSE(GetLocationText(LocationVariant::kModule, module));
}

TEST_F(GuiOperationsTest, PluginRequestsShowCodeUnderTheJumpBar)
{
    // An address: the code window comes up, the view moves there and marks the instruction.
    const uint32_t walk = Symbol("walk");
    Request(PRQ_SHOW_ADDRESS, walk);
    EXPECT_TRUE(Requested(REQ_ACTIVATE_WINDOW, 12));
    EXPECT_EQ(gCodeViewMode, kCodeViewDisassembly);
    const int row = InstructionRow(walk);
    ASSERT_GE(row, 0);
    EXPECT_EQ(RowsWith(kJumpBarAttribute), std::vector<int>{row});
    EXPECT_EQ(CodeCursorRow(), row - CodeViewFirstRow());
    // An address already on screen only moves the bar.
    const uint32_t top = GetCodeRow(CodeViewFirstRow()).value;
    const int next = row + 3;
    Request(PRQ_SHOW_ADDRESS, GetCodeRow(next).value);
    EXPECT_EQ(GetCodeRow(CodeViewFirstRow()).value, top);
    EXPECT_EQ(RowsWith(kJumpBarAttribute), std::vector<int>{next});

    // A line: source view with the line a third down.
    Request(PRQ_SHOW_SOURCE, 52, "DBGMAIN.C");
    EXPECT_EQ(gCodeViewMode, kCodeViewSource);
    EXPECT_EQ(RowsWith(kJumpBarAttribute), std::vector<int>{CodeViewFirstRow() + 12});
    EXPECT_EQ(SourceRow(52), CodeViewFirstRow() + 12);

    // The memory view, at the address.
    Request(PRQ_SHOW_MEMORY, kRam);
    EXPECT_EQ(session_->Requests().at(0).code, REQ_ACTIVATE_WINDOW);
    EXPECT_EQ(session_->Requests().at(0).arg1, 1);
    EXPECT_EQ(session_->Requests().at(0).arg2, static_cast<intptr_t>(kRam));

    // Only one request at a time, and only the known ones.
    EXPECT_FALSE(PostPluginRequest(11, 0));
    ASSERT_TRUE(PostPluginRequest(PRQ_REFRESH, 0));
    EXPECT_FALSE(PostPluginRequest(PRQ_REFRESH, 0));
    session_->ClearRecords();
    session_->Tick();
    EXPECT_TRUE(Requested(REQ_REFRESH_VIEWS, session_->Requests().at(0).arg1));
    EXPECT_EQ(gPluginRequest.code, PRQ_NONE);
}

TEST_F(GuiOperationsTest, PluginRequestsSetBreakpointsAndRunTheTarget)
{
    const uint32_t walk = Symbol("walk");
    Run("U walk");
    Request(PRQ_ADD_BREAK, walk);
    ASSERT_EQ(gBreakPointCount, 1);
    EXPECT_TRUE(Requested(REQ_REFRESH_BREAKS, 1));
    EXPECT_EQ(RowsWith(kBreakBarAttribute), std::vector<int>{InstructionRow(walk)});

    Request(PRQ_GO, 0);
    EXPECT_EQ(gTargetRegs[kRowPc], walk);
    Request(PRQ_REMOVE_BREAK, walk);
    EXPECT_EQ(gBreakPointCount, 0);
    // Step from a source view: one instruction, shown in disassembly.
    Run("V .dbgmain.c:1");
    Request(PRQ_STEP, 0);
    EXPECT_EQ(gCodeViewMode, kCodeViewDisassembly);
    EXPECT_NE(gTargetRegs[kRowPc], walk);
    EXPECT_EQ(RowsWith(kPcBarAttribute), std::vector<int>{InstructionRow(gTargetRegs[kRowPc])});

    // A stop while the target runs (an endless loop).
    const uint8_t loop[] = {0x85, 0x05};  // br .
    ASSERT_TRUE(qmx_test::LoadBytes(0x1FF000, loop, sizeof loop));
    gTargetRegs[kRowPc] = 0x1FF000;
    Run("G");
    ASSERT_EQ(gRunState, kRunRunning);
    Request(PRQ_STOP, 0);
    session_->Tick(5);
    EXPECT_EQ(gRunState, kRunStopped);
    EXPECT_EQ(gTargetRegs[kRowPc], 0x1FF000u);
}

TEST_F(GuiOperationsTest, QueuedTextIsTypedOnlyWhenAskedFor)
{
    EXPECT_EQ(QueueCommandText("DB 100000\r", 0), 10);
    session_->ClearTranscript();
    session_->Tick();
    EXPECT_TRUE(session_->Transcript().empty()) << session_->TranscriptUtf8();
    EXPECT_STREQ(gQueueBuffer, "DB 100000\r");

    EXPECT_EQ(QueueCommandText("DB 100010\r", 1), 10);
    session_->Tick();
    EXPECT_NE(session_->TranscriptUtf8().find("DB 100010\n00100010 "), std::string::npos) << session_->TranscriptUtf8();

    const std::string longText(2000, 'A');
    EXPECT_EQ(QueueCommandText(longText.c_str(), 0), 1023);
}

TEST_F(GuiOperationsTest, ReinitialisationStartsTheTargetAgain)
{
    Run("BP walk");
    Run("G");
    ASSERT_NE(gTargetRegs[kRowPc], 0u);
    ASSERT_NE(gModuleCount, 0);
    gErrorFlag = 1;
    ReinitialiseTargetGuarded();
    EXPECT_EQ(gModuleCount, 0);  // the program's debug information is dropped
    EXPECT_EQ(gRunState, kRunStopped);
    EXPECT_EQ(gErrorFlag, 0);
    EXPECT_EQ(gTargetRegs[kRowPc], 0u);  // INIT_PC of the board
    EXPECT_EQ(gTargetRegs[kRowSp], 0xFFFFEFF0u);
    EXPECT_EQ(gCurrentViewport, 0);
    // The console goes on.
    EXPECT_NE(Run("DB 100000").find("00100000 "), std::string::npos);

    // A start-up that aborts is given up; the console still goes on.
    auto startUp = gEngineSeams.startUpTarget;
    gEngineSeams.startUpTarget = [](int) { AbortToRecoveryPoint(); };
    ReinitialiseTargetGuarded();
    gEngineSeams.startUpTarget = startUp;
    EXPECT_EQ(gCurrentViewport, 0);
    EXPECT_NE(Run("DB 100000").find("00100000 "), std::string::npos);
}

}  // namespace
