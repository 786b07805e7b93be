// The stack walk against the true call chains of GCC-built programs (tests/target/data/
// backtraces, from an interpreter that recorded every call and return): at each stop the walk
// must find exactly the recorded return addresses and callers' stack pointers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "target/run/call_stack.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

struct Stop {
    uint64_t n = 0;
    uint32_t pc = 0;
    std::vector<std::string> callers;  // "RA/SP", innermost first
};

std::vector<Stop> ReadStops(const std::string& file)
{
    std::ifstream in(std::string(TARGET_TEST_DATA) + "/backtraces/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<Stop> stops;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Stop s;
        std::string pc, sp, caller;
        fields >> s.n >> pc >> sp;
        s.pc = static_cast<uint32_t>(std::stoul(pc, nullptr, 16));
        while (fields >> caller) s.callers.push_back(caller);
        stops.push_back(s);
    }
    return stops;
}

std::string Hex8(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// What the walk finds from the current registers: each caller's return address and SP.
std::vector<std::string> WalkCallers()
{
    std::vector<std::string> callers;
    BeginStackWalk();
    for (int frame = 0; frame < 64; ++frame) {
        if (!UnwindStackFrame(kUnwindFrameSearch)) break;
        uint32_t start = 0, type = 0;
        if (!LookupFunctionFrameInfo(gStackWalk.framePc, &start, &type)) break;
        callers.push_back(Hex8(gStackWalk.framePc) + "/" + Hex8(gStackWalk.frameSp));
        if (gStackWalk.walkEnded) break;
    }
    return callers;
}

class CallStackTest : public TargetSessionTest {
protected:
    // Starts the engine for GCC's dialect and loads the program.
    void Load(const std::string& program)
    {
        qmx_test::ResetProbe();
        session_ = std::make_unique<EngineSession>(std::vector<std::string>{"-XG"});
        session_->Start();
        WriteTestFile(program, ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/" + program));
        Run("L " + program);
    }

    // Runs the program from its entry to each stop and compares the walk with the truth.
    void CheckStops(const std::string& program, const std::string& truth)
    {
        Load(program);
        v850sim::Machine& target = qmx_test::Target();
        target.set_pc(gTargetRegs[kRowPc]);
        uint64_t executed = 0;
        int wrong = 0;
        std::vector<Stop> stops = ReadStops(truth);
        ASSERT_FALSE(stops.empty());
        for (const Stop& stop : stops) {
            if (stop.n > executed) target.Execute(stop.n - executed, true);
            executed = stop.n;
            ReadRegisters(kRowAllRegisters);
            ASSERT_EQ(gTargetRegs[kRowPc], stop.pc) << truth << " stop " << stop.n;
            std::vector<std::string> found = WalkCallers();
            if (found != stop.callers && ++wrong <= 5) {
                ADD_FAILURE() << truth << " stop " << stop.n << " at " << Hex8(stop.pc) << ": found "
                              << testing::PrintToString(found) << ", true "
                              << testing::PrintToString(stop.callers);
            }
        }
        EXPECT_EQ(wrong, 0) << truth << ": " << stops.size() << " stops";
    }
};

TEST_F(CallStackTest, EveryStopOfTheUnoptimisedProgram) { CheckStops("dbg.elf", "dbg.tsv"); }

TEST_F(CallStackTest, EveryStopOfTheOptimisedProgram) { CheckStops("dbg-o1.elf", "dbg-o1.tsv"); }

TEST_F(CallStackTest, SampleOfTheLargeProgram) { CheckStops("large.elf", "large-sample.tsv"); }

TEST_F(CallStackTest, KListsTheCallersOutermostFirst)
{
    Load("dbg.elf");
    qmx_test::Target().set_pc(gTargetRegs[kRowPc]);
    qmx_test::Target().Execute(41, true);  // in area, called from main
    ReadRegisters(kRowAllRegisters);
    std::vector<std::string> lines;
    std::istringstream out(Run("K"));
    for (std::string line; std::getline(out, line);)
        if (!line.empty()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " DBGMAIN.C   :  49 : 00100168 _main+58()");
    EXPECT_EQ(lines[1].rfind(" DBGMAIN.C   :  25 : 0010002A _area+A(s=", 0), 0u) << lines[1];
    EXPECT_EQ(BuildBackTrace(), 2);
    char line[kBackTraceLineSize];
    GetBackTraceLine(line, 2);
    EXPECT_STREQ(line, "");
}

// GCC's -mprolog-function code under -XG: prologues call a shared routine with jarl ..., r10
// (it saves through ep), epilogues jump to a shared one. At every instruction stop the walk
// finds the calls a shadow stack of the run recorded (inside the save routine itself the frame
// is its caller's, half built: those stops are not compared).
TEST_F(CallStackTest, SharedPrologueAndEpilogueRoutines)
{
    Load("pr.elf");
    uint32_t save = 0, restore = 0;
    ASSERT_TRUE(LookupSymbolAddress("__save_r29_r31", &save));
    ASSERT_TRUE(LookupSymbolAddress("__return_r29_r31", &restore));
    v850sim::Machine& target = qmx_test::Target();
    target.set_pc(gTargetRegs[kRowPc]);
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // return address and SP of each call
    int compared = 0;
    for (int n = 0; n < 200 && target.pc() != 0x100010; ++n) {
        const uint16_t hw = qmx_test::PeekWord(target.pc()) & 0xFFFF;
        const uint32_t pc = target.pc(), sp = target.gpr(3);
        target.Execute(1, true);
        if ((hw & 0xFFC0) == 0xFF80) calls.push_back({pc + 4, sp});  // jarl disp22, lp
        if (!calls.empty() && target.pc() == calls.back().first && target.gpr(3) == calls.back().second)
            calls.pop_back();
        if (calls.empty() || (target.pc() >= save && target.pc() < restore)) continue;
        ReadRegisters(kRowAllRegisters);
        std::vector<std::string> expected;
        for (auto c = calls.rbegin(); c != calls.rend(); ++c) expected.push_back(Hex8(c->first) + "/" + Hex8(c->second));
        EXPECT_EQ(WalkCallers(), expected) << "at " << Hex8(target.pc());
        ++compared;
    }
    EXPECT_GT(compared, 20);
    // The fixture's true chain at _g's nop, and G @ back along it.
    Run("L pr.elf");
    Run("G 100046");
    const std::vector<std::string> chain = {"00100036/001FFFC8", "00100020/001FFFD8", "0010000C/001FFFF0"};
    EXPECT_EQ(WalkCallers(), chain);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        Run("G @");
        EXPECT_EQ(Hex8(gTargetRegs[kRowPc]) + "/" + Hex8(gTargetRegs[3]), chain[i]);
    }
    // main is the outermost frame: there G @ does not run.
    EXPECT_EQ(Run("G @"), "\n\n アドレス指定が誤りです\n");
    EXPECT_EQ(Hex8(gTargetRegs[kRowPc]) + "/" + Hex8(gTargetRegs[3]), chain[1]);
}

// K pages like every listing: from main down to the frame where the target stopped, 25 deep.
TEST_F(CallStackTest, KShowsEveryFramePageByPage)
{
    Load("large.elf");
    Run("BP .part0.c:86");
    Run("G");
    const std::string pause = "中断：＾Ｃキー，継続：その他のキー";
    std::string out = Run("K");
    int pages = 1;
    for (; out.find(pause) != std::string::npos && pages < 20; ++pages) {
        out.erase(out.find(pause), pause.size());
        session_->ClearTranscript();
        session_->TypeKey(' ');
        out += session_->TranscriptUtf8();
    }
    EXPECT_GT(pages, 1);
    std::vector<std::string> frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" : 00") != std::string::npos) frames.push_back(line);
    ASSERT_EQ(frames.size(), 25u) << out;
    EXPECT_NE(frames.front().find("_main+"), std::string::npos) << frames.front();
    EXPECT_NE(frames.back().find("_f0_23+9C("), std::string::npos) << frames.back();
}

// The stop line at walk's entry, "?" there and each K line give the frame's own depth: at the
// entry from the argument register, after the prologue from the slot GCC's code keeps it in.
TEST_F(CallStackTest, KAndTheEntryLineShowEachFramesArguments)
{
    Load("dbg.elf");
    Run("BP walk");
    EXPECT_NE(Run("G").find("\n  _walk(depth=4)"), std::string::npos);
    // The evaluator reads the parameter where the line does; its frame slot is not written yet.
    EXPECT_EQ(Run("? depth"), "\n(int ) 4 (0x4)\n");
    EXPECT_EQ(Run("? dept*"), "\n(int )depth = 4 (0x4)\n");
    EXPECT_NE(Run("G").find("\n  _walk(depth=3)"), std::string::npos);
    EXPECT_NE(Run("G").find("\n  _walk(depth=2)"), std::string::npos);
    Run("T");  // past the prologue: depth is read from walk(2)'s own frame
    EXPECT_EQ(Run("K"), "\n"
                        " DBGMAIN.C   :  52 : 001001D8 _main+C8()\n"
                        " DBGMAIN.C   :  36 : 001000D0 _walk+3C(depth=4)\n"
                        " DBGMAIN.C   :  36 : 001000D0 _walk+3C(depth=3)\n"
                        " DBGMAIN.C   :  34 : 001000A6 _walk+12(depth=2)\n");
}

// In a function's prologue, before r29 is set up, its locals are read where the prologue will
// put them, never in the caller's frame: each address stays the same through the prologue.
TEST_F(CallStackTest, LocalsInThePrologueAreWhereThePrologueWillPutThem)
{
    Load("large.elf");
    Run("BP f0_23");
    Run("G");
    Run("U .");  // T steps single instructions
    const std::string total = Run("? &total"), s = Run("? &s");
    for (int step = 0; step < 4; ++step) {  // add -8,sp; st.w r29,0[sp]; addi -24,sp,sp; mov sp,r29
        SCOPED_TRACE(step);
        EXPECT_EQ(Run("? &total"), total);
        EXPECT_EQ(Run("? &s"), s);
        Run("T");
    }
    Run("T");
    EXPECT_EQ(Run("? &total"), total);
}

// Without a dialect there is no walk, but the current function is read the same way: its
// parameters from their registers at its first instruction, its locals where its prologue will
// put them.
TEST_F(CallStackTest, WithoutADialectTheCurrentFunctionIsReadAlike)
{
    Start();
    WriteTestFile("dbg.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
    Run("L dbg.elf");
    Run("BP walk");
    Run("G");
    Run("U .");
    EXPECT_EQ(Run("? depth"), "\n(int ) 4 (0x4)\n");
    const std::string local = Run("? &local");
    for (int step = 0; step < 5; ++step) {  // through the prologue and past its mov sp,r29
        Run("T");
        EXPECT_EQ(Run("? &local"), local) << step;
    }
}

// "?d" reads word d at the caller's SP while the function's procedure type has that many
// parameters: walk has one.
TEST_F(CallStackTest, FrameWordsAsManyAsTheFunctionsParameters)
{
    Load("dbg.elf");
    Run("BP walk");
    Run("G");
    const char* text = "?0";
    uint32_t word = EvaluateNumeric(&text);
    EXPECT_EQ(gErrorFlag, 0);
    EXPECT_EQ(word, ReadTargetDword(gTargetRegs[3]));
    text = "?1";
    EvaluateNumeric(&text);
    EXPECT_NE(gErrorFlag, 0);
    gErrorFlag = 0;
}

// The locals of an outer frame are read through the registers its callees saved.
TEST_F(CallStackTest, OuterFramesLocalsAreReadInTheirOwnFrame)
{
    std::vector<Stop> stops = ReadStops("dbg.tsv");
    const Stop* inMain = nullptr;  // main, just before it calls walk(4)
    const Stop* deepest = nullptr;  // walk(0), after its prologue
    for (const Stop& s : stops) {
        if (s.callers.size() == 1 && s.pc >= 0x1001C0 && s.pc < 0x1001D8 && !deepest) inMain = &s;
        if (s.callers.size() == 6 && s.pc >= 0x1000A6 && s.pc < 0x100100 && !deepest) deepest = &s;
    }
    ASSERT_TRUE(inMain && deepest);
    Load("dbg.elf");
    v850sim::Machine& target = qmx_test::Target();
    target.set_pc(gTargetRegs[kRowPc]);
    target.Execute(inMain->n, true);
    ReadRegisters(kRowAllRegisters);
    std::string total = Run("? tota*,_main");
    EXPECT_NE(total.find("40016"), std::string::npos) << total;
    target.Execute(deepest->n - inMain->n, true);
    ReadRegisters(kRowAllRegisters);
    EXPECT_EQ(Run("? tota*,_main"), total);
    // The selection lasts one command: then the innermost frame, walk(0), is read again.
    EXPECT_EQ(Run("? depth"), "\n(int ) 0 (0x0)\n");
    EXPECT_EQ(Run("? dept*,_walk"), "\n(int )depth = 0 (0x0)\n");
    // A name with a scope is looked up, read and assigned in that function's frame as well.
    EXPECT_EQ(Run("? total,_main"), "\n(int ) 40016 (0x9C50)\n");
    EXPECT_EQ(Run("VAL total=5,_main"), "\n(int ) 5 (0x5)\n");
    EXPECT_EQ(Run("? tota*,_main"), "\n(int )total = 5 (0x5)\n");
    EXPECT_EQ(Run("? local"), "\n(int ) 0 (0x0)\n");
    // No frame runs scale: nothing of it can be read.
    EXPECT_EQ(Run("? v,_scale"), "\n Ｃの変数が見つかりません\n");
}

// At -O1 an outer frame's variables are found where they live at its call, not at the function's
// start: main's total sits in r27 from the loop on.
TEST_F(CallStackTest, OuterFramesLocationListsAreReadAtTheirCall)
{
    std::vector<Stop> stops = ReadStops("dbg-o1.tsv");
    const Stop* inScale = nullptr;  // the second call of scale, after total became 16
    for (const Stop& s : stops)
        if (s.callers.size() == 2 && s.pc >= 0x100146 && s.pc < 0x100174) inScale = &s;
    ASSERT_TRUE(inScale);
    Load("dbg-o1.elf");
    v850sim::Machine& target = qmx_test::Target();
    target.set_pc(gTargetRegs[kRowPc]);
    target.Execute(inScale->n, true);
    ReadRegisters(kRowAllRegisters);
    EXPECT_EQ(Run("? *,_main"), "\n(int )total = 16 (0x10)\n");
    EXPECT_EQ(Run("? total,_main"), "\n(int ) 16 (0x10)\n");
}

// Run control's return-address target and its function-entry line come from the walk.
TEST_F(CallStackTest, ReturnAddressAndTheLineAtAFunctionsEntry)
{
    std::vector<Stop> stops = ReadStops("dbg.tsv");
    const Stop* entry = nullptr;  // walk's first instruction, called from walk
    for (const Stop& s : stops)
        if (s.pc == 0x100094 && s.callers.size() == 3 && !entry) entry = &s;
    ASSERT_TRUE(entry);
    Load("dbg.elf");
    qmx_test::Target().set_pc(gTargetRegs[kRowPc]);
    qmx_test::Target().Execute(entry->n, true);
    ReadRegisters(kRowAllRegisters);
    uint32_t address = 0, callerSp = 0;
    ASSERT_TRUE(CurrentReturnAddress(&address, &callerSp));
    EXPECT_EQ(Hex8(address) + "/" + Hex8(callerSp), entry->callers[0]);
    session_->ClearTranscript();
    EXPECT_TRUE(ShowCallAtEntry());
    EXPECT_EQ(session_->TranscriptUtf8().rfind("\n  _walk(", 0), 0u) << session_->TranscriptUtf8();
    qmx_test::Target().Execute(1, true);
    ReadRegisters(kRowAllRegisters);
    EXPECT_FALSE(ShowCallAtEntry());
}

TEST_F(CallStackTest, StackViewLines)
{
    Load("dbg.elf");
    gTargetRegs[3] = 0x100100;
    const uint8_t words[] = {0x10, 0x01, 0x10, 0x00, 0x78, 0x56, 0x34, 0x12};  // _main, a number
    ASSERT_TRUE(qmx_test::LoadBytes(0x100100, words, sizeof words));
    char line[kBackTraceLineSize];
    GetStackWindowCell(line, 0, 0);
    EXPECT_STREQ(line, " SP     : 00100110");
    GetStackWindowCell(line, 1, kStackShowAddress);
    EXPECT_STREQ(line, " SP+  4[00100104] : 12345678");
    GetStackWindowCell(line, 0, kStackShowSymbol);
    EXPECT_STREQ(line, " SP     : 00100110 _main");
    ChangeRunState(kRunRunning);
    GetStackWindowCell(line, 0, kStackShowSymbol);
    EXPECT_STREQ(line, " SP     : FFFFFFFF");
    ResetRunState();
}

TEST_F(CallStackTest, KPrintsNothingWithoutADialectOrSymbols)
{
    Start();  // no -X option
    EXPECT_EQ(Run("K"), "\n");
    EXPECT_EQ(BuildBackTrace(), 0);
}

}  // namespace
