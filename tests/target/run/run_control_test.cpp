// Breakpoints, G, T and P on hand-assembled programs in the simulated target's RAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "codeview/code_view.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/text_page.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_files.h"
#include "platform/host/host_text.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "target/run/breakpoints.h"
#include "target/probe/probe_run.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"
#include "target/run/system_calls.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/encode.h"
#include "tests/v850sim/program_image.h"

using namespace simtest;

namespace {

inline Code CmpI5(int imm, unsigned r2) { return {F1(0x13, static_cast<unsigned>(imm) & 0x1F, r2)}; }
constexpr unsigned kLp = 31, kSp = 3;

class RunControlTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  void Place(uint32_t address, const Code& code) {
    auto bytes = Bytes(code);
    ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
  }
  void SetPc(uint32_t pc) { Run("_PC=" + Hex(pc)); }
  // Every line runs until the target no longer runs.
  std::string Run(const std::string& line) { return RunToStop(line); }
  // The line, leaving the target running.
  void StartRun(const std::string& line) { TargetSessionTest::Run(line); }
  void TypeEscAndSettle() {
    session_->ClearTranscript();
    session_->TypeKey(27);
    for (int i = 0; i < 1000 && (gRunState & kRunRunning); ++i) session_->Tick();
  }
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
  }
  bool ProbeBreakAt(uint32_t address) { return qmx_test::Target().breakpoints().Contains(address); }
  uint32_t Pc() const { return gTargetRegs[kRowPc]; }
  std::string Utf8(const char* cp932) { return host::Cp932ToUtf8(cp932); }
};

// A loop that counts in r10: the add at +2 runs once a pass.
const Code kCountingLoop = Join({MovI5(0, 10), AddI5(1, 10), Nop(), Br(-4)});

TEST_F(RunControlTest, BreakpointTableCommands) {
  Run("BP 100000");
  Run("BP 100000");
  EXPECT_EQ(gBreakPointCount, 1);
  Run("BP 100000,0");
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_FALSE(ProbeBreakAt(kRam));

  Run("BP 100010,3,BL");
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].passCount, 3);
  EXPECT_EQ(gBreakPoints[0].command, "BL");

  for (uint32_t i = 1; i < 15; ++i) Run("BP " + Hex(kRam + 0x100 + 2 * i));
  EXPECT_EQ(gBreakPointCount, 15);
  EXPECT_EQ(Run("BP 100400"), "\n ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません（最大15ポイント）\n");
  EXPECT_EQ(gBreakPointCount, 15);
  EXPECT_FALSE(ProbeBreakAt(kRam + 0x400));

  Run("BC *");
  Run("BP 100000");
  Run("BP 100002");
  Run("BP 100004");
  EXPECT_EQ(Run("BD 2,9"), "\n 指定された設定がありません\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gBreakPoints[i].state, 1);
  Run("BC 1,3");
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].address, kRam + 2);
  EXPECT_FALSE(ProbeBreakAt(kRam));
  EXPECT_TRUE(ProbeBreakAt(kRam + 2));
  EXPECT_EQ(Run("BP x"), "\n アドレス指定が誤りです\n");
  EXPECT_EQ(Run("BP 100001"), "\n アドレス指定が誤りです\n");
  EXPECT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(Run("BP 100000,y"), "\n データ指定が誤りです\n");
}

TEST_F(RunControlTest, SavedPointsComeBackWithTheirStatesAndOnlyEnabledOnesArmed) {
  Run("BP 100000,2,R");
  Run("BP 100008");
  Run("BD 2");
  EXPECT_EQ(Run("BS"), "\nSave Break Point\n");
  EXPECT_EQ(gSavedBreakText, "E 0x100000,2,R\r\nD 0x100008,1\r\n");
  Run("BC *");
  EXPECT_FALSE(ProbeBreakAt(kRam));
  std::string listing = Run("BL");
  ASSERT_EQ(gBreakPointCount, 2);
  EXPECT_EQ(gBreakPoints[0].state, 1);
  EXPECT_EQ(gBreakPoints[1].state, 0);
  EXPECT_TRUE(ProbeBreakAt(kRam));
  EXPECT_FALSE(ProbeBreakAt(kRam + 8));
  EXPECT_EQ(listing,
            "\nNO E/D Address\t      Pass\t\t    Command\n"
            " 1  E  00100000          2                 : R\n"
            " 2  D  00100008          1                 : \n");
  // The Break view: the number, E or D, the address at column 8, the pass count at 33 and the
  // command text from 40.
  char line[128];
  GetBreakWindowLine(line, sizeof line, 1);
  EXPECT_STREQ(line, "  1  E  00100000                     2 :R");
  // Then the access break heading, its two points and the break event.
  EXPECT_EQ(CountBreakWindowLines(), 3 + 4);
  Run("BC *");
  EXPECT_EQ(Run("BS"), "\n コマンド エラー\n");
}
TEST_F(RunControlTest, SavedLinesAreWholeAndALineBlCannotReadIsReported) {
  const std::string longText(300, 'x');
  Run("BP 100000,1," + longText);
  Run("BS");
  Run("BC *");
  Run("BL");
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].command, longText);
  // A point saved under a name that makes its line longer than a command line.
  Run("." + std::string(1000, 's') + "=100004");
  Run("BP 100004,1," + std::string(100, 'y'));
  ASSERT_EQ(gBreakPointCount, 2);
  Run("BS");
  Run("BC *");
  EXPECT_EQ(Run("BL").rfind("\n アドレス指定が誤りです\n", 0), 0u);
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].address, kRam);
}

TEST_F(RunControlTest, PassCountStopsAtItsHitAndAtEveryHitAfter) {
  Place(kRam, kCountingLoop);
  SetPc(kRam);
  Run("BP 100002,3");
  std::string stop = Run("G");
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(Pc(), kRam + 2);
  EXPECT_EQ(gTargetRegs[10], 2u);
  EXPECT_NE(stop.find("00100002:\tADD\t1,r10"), std::string::npos) << stop;
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(Utf8(session_->StatusTexts().back().c_str()), "ﾌﾞﾚｰｸ No.= 1");
  Run("G");
  EXPECT_EQ(gTargetRegs[10], 3u);
}

TEST_F(RunControlTest, GToTheEndShowsTheStopCause) {
  Place(kRam, Join({MovI5(7, 10), Halt()}));
  SetPc(kRam);
  Run("G");
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(Pc(), kRam + 6);
  EXPECT_EQ(gTargetRegs[10], 7u);
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(session_->StatusTexts().back(), "HALT instruction executed");
}

TEST_F(RunControlTest, TemporaryBreakOnAUserPointLeavesTheUserPointArmed) {
  Place(kRam, kCountingLoop);
  SetPc(kRam);
  Run("BP 100004");
  Run("G 100004");
  EXPECT_EQ(Pc(), kRam + 4);
  EXPECT_EQ(gTargetRegs[10], 1u);
  EXPECT_EQ(gBreakPointCount, 1);
  EXPECT_TRUE(ProbeBreakAt(kRam + 4));
  Run("G");
  EXPECT_EQ(Pc(), kRam + 4);
  EXPECT_EQ(gTargetRegs[10], 2u);
  // The temporary break alone goes with its run.
  Run("G 100002");
  Run("BC *");
  EXPECT_FALSE(ProbeBreakAt(kRam + 2));
  EXPECT_FALSE(ProbeBreakAt(kRam + 4));
}

TEST_F(RunControlTest, EscStopsAnEndlessLoop) {
  Place(kRam, Br(0));
  SetPc(kRam);
  StartRun("G");
  EXPECT_EQ(gRunState, kRunRunning);
  EXPECT_EQ(TargetSessionTest::Run("BP 100000"), "\n ターゲット実行中は使用できません\n");
  TypeEscAndSettle();
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(Pc(), kRam);
  EXPECT_NE(session_->TranscriptUtf8().find("00100000:\tBR\t"), std::string::npos) << session_->TranscriptUtf8();
}

TEST_F(RunControlTest, StepsIntoAndOverCalls) {
  constexpr uint32_t f = kRam + 0x40;
  Place(kRam, Join({Jarl(0x40, kLp), Nop(), Mov32(f, 10), Jarl(4, kLp), AddI5(4, kLp), Jmp(10), Nop(),
                    Jarl(0x2A, 0)}));
  Place(f, Join({AddI5(1, 11), Jmp(kLp)}));
  struct Case {
    uint32_t start;
    const char* command;
    uint32_t pc;
    uint32_t calls;  // runs of the called function
  };
  const Case cases[] = {
      {0x00, "T", 0x40, 0},
      {0x00, "P", 0x04, 1},
      // GCC's call through a register: "jarl .+4,lp; add 4,lp; jmp [r10]".
      {0x06, "P 4", 0x14, 1},
      // A JARL that links into r0 is a jump.
      {0x16, "P", 0x40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SetPc(kRam + c.start);
    uint32_t before = gTargetRegs[11];
    Run(c.command);
    EXPECT_EQ(Pc(), kRam + c.pc);
    EXPECT_EQ(gTargetRegs[11] - before, c.calls);
  }
}

TEST_F(RunControlTest, StepOverCountsThePassOfAPointInTheCallee) {
  constexpr uint32_t f = kRam + 0x40;
  Place(kRam, Join({Jarl(0x40, kLp), Nop()}));
  Place(f, Join({AddI5(1, 11), Jmp(kLp)}));
  Run("BP 100040,2");
  SetPc(kRam);
  Run("P");
  EXPECT_EQ(Pc(), kRam + 4);
  EXPECT_EQ(gBreakPoints[0].passCount, 1);
  EXPECT_EQ(gBreakHitNumber, 0);
  // Its count now says stop: the next step over stops in the callee.
  SetPc(kRam);
  Run("P");
  EXPECT_EQ(Pc(), f);
  EXPECT_EQ(gBreakHitNumber, 1);
}

TEST_F(RunControlTest, StepOverARecursiveCallStopsInTheCallersFrame) {
  constexpr uint32_t f = kRam + 0x20;
  Place(kRam, Join({MovI5(3, 6), Jarl(0x1E, kLp), Halt()}));
  Place(f, Join({AddI5(-8, kSp), StW(kLp, 4, kSp), CmpI5(0, 6), Bcond(2, 12), AddI5(-1, 6), Jarl(-12, kLp),
                 AddI5(1, 10), Nop(), LdW(4, kSp, kLp), AddI5(8, kSp), Jmp(kLp)}));
  SetPc(kRam);
  Run("G 10002C");
  ASSERT_EQ(Pc(), f + 12);
  uint32_t sp = gTargetRegs[kSp];
  Run("P");
  EXPECT_EQ(Pc(), f + 16);
  EXPECT_EQ(gTargetRegs[kSp], sp);
  EXPECT_EQ(gTargetRegs[10], 2u);  // the two deeper returns passed the same address first

}

TEST_F(RunControlTest, StepCountEndsAtABreakpoint) {
  Place(kRam, kCountingLoop);
  SetPc(kRam);
  Run("BP 100004");
  size_t before = session_->Requests().size();
  Run("T 5");
  EXPECT_EQ(Pc(), kRam + 4);
  EXPECT_EQ(gBreakHitNumber, 1);
  // The views are refreshed once, after the last step.
  int refreshes = 0;
  for (size_t i = before; i < session_->Requests().size(); ++i) refreshes += session_->Requests()[i].code == REQ_REFRESH_VIEWS;
  EXPECT_EQ(refreshes, 1);
}

TEST_F(RunControlTest, CtrlZeroEndsARunningMultiStep) {
  HurriedClock clock;  // the steps look at the keyboard within a few steps
  host::SetClock(&clock);
  Place(kRam, kCountingLoop);
  // A plain 0 is no break: all the steps run.
  SetPc(kRam);
  session_->TypeKeyWhenBusy('0');
  Run("T 400");  // 0x400 steps
  const uint32_t passes = gTargetRegs[10];
  ASSERT_GT(passes, 100u);
  SetPc(kRam);
  session_->TypeKeyWhenBusy('0', kCtrlBit);
  Run("T 400");
  EXPECT_LT(gTargetRegs[10], passes / 4);
  EXPECT_EQ(gRunState, kRunStopped);
  // The request ends that multi-step only: three more steps are one more pass.
  const uint32_t before = gTargetRegs[10];
  Run("T 3");
  EXPECT_EQ(gTargetRegs[10], before + 1);
  host::SetClock(nullptr);
}

TEST_F(RunControlTest, TheFirstKeyAfterARunMessageDrawsTheCodeViewAgain) {
  Place(kRam, kCountingLoop);
  Place(kRam + 0x100, Br(0));
  uint8_t& firstCell = gTextPage[CodeViewFirstRow() * kPageRowBytes];
  // Why the target stopped: the next key draws the view again, the one after leaves it.
  Run("BP 100004");
  Run("G=100000");
  ASSERT_EQ(gBreakHitNumber, 1);
  const uint8_t drawn = firstCell;
  for (bool redrawn : {true, false}) {
    firstCell = '#';
    session_->TypeKey(' ');
    EXPECT_EQ(firstCell, redrawn ? drawn : '#') << redrawn;
  }
  session_->TypeKey('\b');
  session_->TypeKey('\b');
  // The busy message: not while the target runs.
  Run("BC *");
  session_->ClearRecords();
  StartRun("G=100100");
  for (int i = 0; i < 100 && session_->StatusTexts().empty(); ++i) session_->Tick();
  ASSERT_EQ(Utf8(session_->StatusTexts().back().c_str()), "ターゲット実行中   ");  // without its leading blanks
  ASSERT_EQ(gRunState, kRunRunning);
  firstCell = '#';
  session_->TypeKey(' ');
  EXPECT_EQ(firstCell, '#');
  session_->TypeKey('\b');
  TypeEscAndSettle();
}

// The History view hears of a run's trace once the engine waits for a key again, once a run;
// the first run after start-up tells it also that the target runs.
TEST_F(RunControlTest, EveryStopHasTheHistoryViewRebuiltOnce) {
  Place(kRam, kCountingLoop);
  Run("BP 100004");
  const auto refreshes = [&] {
    int n = 0;
    for (const auto& r : session_->Requests()) n += r.code == REQ_REFRESH_HISTORY;
    session_->ClearRecords();
    return n;
  };
  SetPc(kRam);
  session_->ClearRecords();
  Run("T");
  EXPECT_EQ(refreshes(), 2);
  struct Case {
    const char* line;
    int refreshes;
  } cases[] = {{"T", 1}, {"T 5", 1}, {"G=100000", 1}, {"P", 1}, {"DB 100000", 0}};
  for (const Case& c : cases) {
    Run(c.line);
    EXPECT_EQ(refreshes(), c.refreshes) << c.line;
  }
  // A stop found while the engine waits at the prompt.
  Run("BC *");
  Place(kRam + 0x100, Join({Nop(), Nop(), Nop(), Halt()}));
  StartRun("G=100100");
  for (int i = 0; i < 100 && gRunState != kRunStopped; ++i) session_->Tick();
  ASSERT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(refreshes(), 1);
}

TEST_F(RunControlTest, AStopThatTheProbeDoesNotAnswerResetsTheTarget) {
  Place(kRam, Br(0));
  SetPc(kRam);
  StartRun("G");
  qmx_test::SetIgnoreBreak(true);
  TypeEscAndSettle();
  qmx_test::SetIgnoreBreak(false);
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(Pc(), 0u);  // the reset address
}

TEST_F(RunControlTest, APointsCommandTextRunsAtItsStop) {
  Place(kRam, kCountingLoop);
  Run("BP 100002,2,MAP");
  std::string out = Run("G=100000");
  EXPECT_EQ(gTargetRegs[10], 1u);
  EXPECT_NE(out.find("MAP: [ 0]"), std::string::npos) << out;
  // Only once: the next stop without a command text runs nothing.
  Run("BC *");
  out = Run("G=100000,100004");
  EXPECT_EQ(Pc(), kRam + 4);
  EXPECT_EQ(out.find("MAP:"), std::string::npos) << out;
}

// A blank between G and "=" keeps the line G's: it runs from the new PC, it defines no symbol G.
TEST_F(RunControlTest, GoWithANewPcIsNoAssignment) {
  Place(kRam, kCountingLoop);
  for (const char* line : {"G=100000,100004", "G =100000,100004", "  g = 100000,100004"}) {
    SetPc(kRam + 2);
    const std::string out = Run(line);
    EXPECT_EQ(Pc(), kRam + 4) << line;
    EXPECT_EQ(out.find("シンボル"), std::string::npos) << line << out;
  }
}

// Steps typed from a key file hand the front end a turn at the keyboard check's pace, as typed
// ones do (the front end resumes a busy engine only at its next tick): with the clock standing
// still, 300 steps need no turn at all.
TEST(KeyPlaybackRun, StepsFromAKeyFileEndAsTypedOnesDo) {
  qmx_test::ResetProbe();
  host::FakeClock clock;
  host::SetClock(&clock);
  WriteTestFile("keys.txt", "_PC=100000\r\nT 300\r\n");  // RAM holds zeros: NOPs
  EngineSession session({"-KEY", "keys.txt"});
  session.Start();
  host::SetClock(nullptr);
  EXPECT_EQ(gTargetRegs[kRowPc], kRam + 0x600);  // T 300 counts in hexadecimal
  EXPECT_LT(session.BusyYields(), 10) << session.BusyYields();
}

// ---- The system-call service ----

constexpr uint32_t kHook = kRam + 0x100;

class SystemCallTest : public RunControlTest {
 protected:
  void SetUp() override {
    RunControlTest::SetUp();
    Place(kHook, Join({Nop(), Jmp(kLp)}));
  }
  // A call of the hook with request n and argument r2, appended to the program.
  void Call(Code& program, uint32_t n, uint32_t r2) {
    for (const Code& part : {Mov32(0xFE00 | n, 1), Mov32(r2, 2)}) program.insert(program.end(), part.begin(), part.end());
    uint32_t pc = kRam + static_cast<uint32_t>(program.size()) * 2;
    Code call = Jarl(static_cast<int>(kHook - pc), kLp);
    program.insert(program.end(), call.begin(), call.end());
  }
  void PlaceText(uint32_t address, const std::string& text) {
    ASSERT_TRUE(qmx_test::LoadBytes(address, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1));
  }
  void PlaceWords(uint32_t address, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
  }
  static std::string FileText(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(SystemCallTest, AProgramPrintsAndWritesAFile) {
  constexpr uint32_t text = kRam + 0x200, name = kRam + 0x220, data = kRam + 0x240;
  constexpr uint32_t open = kRam + 0x260, write = kRam + 0x270, close = kRam + 0x280;
  PlaceText(text, "hello");
  PlaceText(name, "C:\\out.txt");
  PlaceText(data, "0123456789");
  PlaceWords(open, {name, 0x0301, 0});  // write access, create, truncate
  PlaceWords(write, {0, data, 10});
  Code program;
  Call(program, 2, text);
  Call(program, 4, open);
  for (const Code& part : {Mov32(write, 20), StW(2, 0, 20), Mov32(close, 21), StW(2, 0, 21)})
    program.insert(program.end(), part.begin(), part.end());
  Call(program, 7, write);
  for (const Code& part : {Mov(2, 13)}) program.insert(program.end(), part.begin(), part.end());
  Call(program, 5, close);
  for (const Code& part : {Mov(2, 12), Halt()}) program.insert(program.end(), part.begin(), part.end());
  Place(kRam, program);

  EXPECT_EQ(Run("SYSC 100102"), "\n アドレス指定が誤りです\n");  // no NOP there
  Run("SYSC 100100");
  EXPECT_EQ(Run("SYSC"), "\nSYSTEM CALL = ON Entry Point=00100100\n");
  // A user point on the hook, disabled and cleared again, leaves the hook's own break.
  Run("BP 100100");
  Run("BD 1");
  Run("BC *");
  EXPECT_TRUE(ProbeBreakAt(kHook));
  SetPc(kRam);
  std::string out = Run("G");
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_NE(out.find("hello"), std::string::npos) << out;
  EXPECT_EQ(gTargetRegs[13], 10u);
  EXPECT_EQ(gTargetRegs[12], 0u);
  EXPECT_EQ(FileText("out.txt"), "0123456789");
  Run("SYSC OFF");
  EXPECT_FALSE(ProbeBreakAt(kHook));
}

TEST_F(SystemCallTest, AUserPointOnTheHookStopsAfterTheCallWasServiced) {
  constexpr uint32_t text = kRam + 0x200;
  PlaceText(text, "once");
  Code program;
  Call(program, 2, text);
  program.insert(program.end(), {0x07E0, 0x0120});
  Place(kRam, program);
  Run("SYSC 100100");
  Run("BP 100100");
  SetPc(kRam);
  std::string out = Run("G");
  EXPECT_EQ(Pc(), kHook);
  EXPECT_NE(out.find("once"), std::string::npos) << out;
  // A stop at the hook during a step is serviced too, but the step stands.
  Run("BC *");
  SetPc(kRam);
  out = Run("T 3");
  EXPECT_EQ(Pc(), kHook);
  EXPECT_NE(out.find("once"), std::string::npos) << out;
}

TEST_F(SystemCallTest, GetCharacterTakesATypedKeyAndEscStaysAStopRequest) {
  Code program;
  Call(program, 1, 0);
  for (const Code& part : {Mov(2, 12), Halt()}) program.insert(program.end(), part.begin(), part.end());
  Place(kRam, program);
  Run("SYSC 100100");
  SetPc(kRam);
  session_->TypeKeyForHaltedTarget('x');
  Run("G");
  EXPECT_EQ(gTargetRegs[12], static_cast<uint32_t>('x'));
  EXPECT_EQ(Pc(), kRam + static_cast<uint32_t>(program.size()) * 2);  // after the HALT
  // Esc is the program's key and also stops it, at the hook.
  SetPc(kRam);
  session_->TypeKeyForHaltedTarget(27);
  Run("G");
  EXPECT_EQ(gTargetRegs[2], 27u);
  EXPECT_EQ(Pc(), kHook);
  // The next G returns from the hook with the key.
  Run("G");
  EXPECT_EQ(gTargetRegs[12], 27u);
}

TEST_F(SystemCallTest, EscStopsAProgramThatMakesCallsWithEveryRegisterRead) {
  constexpr uint32_t text = kRam + 0x200;
  PlaceText(text, "");
  // r10 and r11 move on every pass, between calls of the hook.
  Code program = Join({AddI5(1, 10), AddI5(-1, 11)});
  Call(program, 2, text);
  Code back = Br(-static_cast<int>(program.size()) * 2);
  program.insert(program.end(), back.begin(), back.end());
  Place(kRam, program);
  Run("SYSC 100100");
  SetPc(kRam);
  StartRun("G");
  session_->Tick();
  TypeEscAndSettle();
  ASSERT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(gSysCallState, 0);
  const v850sim::Machine& cpu = qmx_test::Target();
  for (unsigned r = 0; r < 32; ++r) EXPECT_EQ(gTargetRegs[r], cpu.gpr(r)) << "r" << r;
}

TEST_F(SystemCallTest, FileHandlesAreCheckedSlotsAndTransfersStopAtTheFirstFailure) {
  constexpr uint32_t name = kRam + 0x200, block = kRam + 0x280;
  PlaceText(name, "f.txt");
  PlaceWords(block, {name, 0x0103, 0});  // read and write, create
  int baseline = host::OpenFileCount();
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ServiceSystemCallFile(4, block), i);
  EXPECT_EQ(ServiceSystemCallFile(4, block), 0xFFFFFFFFu);
  PlaceWords(block, {0xFFFFFFFF, 0, 0});
  EXPECT_EQ(ServiceSystemCallFile(5, block), 0u);
  EXPECT_EQ(host::OpenFileCount(), baseline);

  // Handles that name no open slot reach nothing, whatever the host has open.
  for (uint32_t bad : {0u, 2u, 16u, 0x7FFFu}) {
    PlaceWords(block, {bad, kRam, 4});
    EXPECT_EQ(ServiceSystemCallFile(7, block), 0xFFFFFFFFu) << bad;
    EXPECT_EQ(ServiceSystemCallFile(5, block), 0xFFFFFFFFu) << bad;
  }

  // A write that runs off the end of RAM writes only what was read.
  PlaceWords(block, {name, 0x0303, 0});
  uint32_t handle = ServiceSystemCallFile(4, block);
  PlaceWords(block, {handle, 0x1FF000, 10000});
  EXPECT_EQ(ServiceSystemCallFile(7, block), 4096u);
  PlaceWords(block, {handle, 0, 0});
  EXPECT_EQ(ServiceSystemCallFile(8, block), 0u);
  PlaceWords(block, {handle, kRam + 0x1000, 10000});
  EXPECT_EQ(ServiceSystemCallFile(6, block), 4096u);
  EXPECT_EQ(PeekBytes(kRam + 0x1000, 16), PeekBytes(0x1FF000, 16));
  // A read into a buffer that runs off the end of RAM delivers what fits, and the file position
  // follows the bytes delivered.
  PlaceWords(block, {handle, 0, 0});
  EXPECT_EQ(ServiceSystemCallFile(8, block), 0u);
  PlaceWords(block, {handle, 0x1FFF00, 0x200});
  EXPECT_EQ(ServiceSystemCallFile(6, block), 0x100u);
  PlaceWords(block, {handle, 0, 1});
  EXPECT_EQ(ServiceSystemCallFile(8, block), 0x100u);
  CloseSystemCallFiles();
  EXPECT_EQ(FileText("f.txt").size(), 4096u);
}

TEST(TargetPaths, StayUnderTheWorkingDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\dir\\f.txt", "dir/f.txt"}, {"\\\\f", "f"},    {"/etc/passwd", "etc/passwd"},
      {"..\\x", ""},                  {"a/../b", ""},       {"a..b", "a..b"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(MapTargetPath(name), path) << name;
}

// ---- A GCC program: dbg.elf, with its results after the HALT ----

class DebugProgramTest : public RunControlTest {
 protected:
  void SetUp() override {
    RunControlTest::SetUp();
    WriteTestFile("dbg.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
    Run("L dbg.elf");
  }
  static uint32_t Symbol(const char* name) {
    uint32_t address = 0;
    EXPECT_TRUE(LookupSymbolAddress(name, &address)) << name;
    return address;
  }
  static uint32_t LineOf(uint32_t address) {
    uint32_t line = 0;
    return AddressToLine(address, &line) ? line : 0;
  }
};

TEST_F(DebugProgramTest, BreakStepPassCountAndRunToTheEnd) {
  const uint32_t walk = Symbol("walk");
  Run("BP walk");
  Run("G");
  EXPECT_EQ(Pc(), walk);
  EXPECT_EQ(gTargetRegs[6], 4u);  // walk(4)
  Run("U .");  // the disassembly view: T steps one instruction
  Run("T");
  EXPECT_EQ(Pc(), walk + 2);
  // The third of the recursive calls after this one.
  Run("BC *");
  Run("BP walk,3");
  Run("G");
  EXPECT_EQ(Pc(), walk);
  EXPECT_EQ(gTargetRegs[6], 1u);

  Run("BC *");
  Run("G");
  EXPECT_EQ(gRunState, kRunStopped);
  const auto expected = simtest::ReadExpectedResult(simtest::TestDataPath("dbg.expect"));
  EXPECT_EQ(Pc(), expected.halt_pc + 4);
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(session_->StatusTexts().back(), "HALT instruction executed");
  for (size_t i = 0; i < expected.words.size(); ++i)
    EXPECT_EQ(qmx_test::PeekWord(expected.results_address + 4 * static_cast<uint32_t>(i)), expected.words[i]) << i;
}

TEST_F(DebugProgramTest, GoToTheReturnAddressStopsInTheCallersFrame) {
  // walk(3) returns into walk(4); the deeper instances reach the same address first.
  Run("BP walk,2");
  Run("G");
  ASSERT_EQ(gTargetRegs[6], 3u);
  Run("BC *");
  uint32_t sp = gTargetRegs[kSp];
  Run("G @");
  EXPECT_EQ(gTargetRegs[kSp], sp);  // at the entry, the caller's SP is the SP
  EXPECT_EQ(gTargetRegs[10], 60u);  // walk(3) = 30 + 20 + 10
  EXPECT_EQ(gBreakPointCount, 0);
}

// main is the outermost frame: G @ there has no caller to return to, and does not run.
TEST_F(DebugProgramTest, GoToTheReturnAddressIsRefusedInTheOutermostFrame) {
  // Its first instruction, and a line in its middle.
  const std::pair<const char*, uint32_t> stops[] = {{"main", LineOf(Symbol("main"))}, {".dbgmain.c:52", 52}};
  for (const auto& [at, line] : stops) {
    Run("L dbg.elf");
    Run(std::string("G ") + at);
    const uint32_t pc = Pc(), sp = gTargetRegs[kSp];
    ASSERT_EQ(LineOf(pc), line) << at;
    EXPECT_EQ(Run("G @"), "\n\n アドレス指定が誤りです\n") << at;
    EXPECT_EQ(Pc(), pc) << at;
    EXPECT_EQ(gTargetRegs[kSp], sp) << at;
    EXPECT_EQ(gBreakPointCount, 0);
  }
}

// Blanks before "=" keep a line an assignment (a register's, else a user symbol's), unless its
// first word is G alone: that is G with a new PC.
TEST_F(DebugProgramTest, AssignmentsWithBlanksBeforeTheirEqualsSign) {
  const uint32_t results = Symbol("results");
  auto symbol = [](const char* name) {
    uint32_t value = 0;
    return LookupSymbolAddress(name, &value) ? value : 0xDEADu;
  };
  struct Case {
    const char* line;
    std::function<uint32_t()> result;
    uint32_t expected;
  } cases[] = {
      {"_sp = 1fff00", [] { return gTargetRegs[kSp]; }, 0x1FFF00},
      {"_pc =100000", [this] { return Pc(); }, 0x100000},
      {"_r1= 5", [] { return gTargetRegs[1]; }, 5},
      {"_r2=6", [] { return gTargetRegs[2]; }, 6},
      {"x = 5", [&] { return symbol("x"); }, 5},
      {"VAL x = 3", [&] { return symbol("x"); }, 5},
      // main stores walk(4), 100, in results[1].
      {"G =_main", [&] { return qmx_test::PeekWord(results + 4); }, 100},
      {"G=_main", [&] { return qmx_test::PeekWord(results + 4); }, 100},
      {"g =_main", [&] { return qmx_test::PeekWord(results + 4); }, 100},
  };
  for (const Case& c : cases) {
    const uint8_t zero[4] = {};
    ASSERT_TRUE(qmx_test::LoadBytes(results + 4, zero, sizeof zero));
    const std::string out = RunToStop(c.line);
    EXPECT_EQ(c.result(), c.expected) << c.line;
    EXPECT_EQ(out.find("エラー"), std::string::npos) << c.line << out;
    EXPECT_EQ(symbol("G"), 0xDEADu) << c.line;
  }
}

TEST_F(DebugProgramTest, SourceStepsOverGccCallsToTheNextLine) {
  ASSERT_EQ(gCodeViewMode, kCodeViewSource);  // the load shows the program's source
  Run("G .dbgmain.c:52");
  ASSERT_EQ(LineOf(Pc()), 52u);
  Run("P");
  EXPECT_EQ(LineOf(Pc()), 53u);
  // T goes into the call, to the first line of walk.
  Run("L dbg.elf");
  Run("G .dbgmain.c:52");
  Run("T");
  EXPECT_EQ(LineOf(Pc()), 33u);
}

TEST_F(DebugProgramTest, RunKeysDoWhatTheirCommandsDo) {
  struct Case {
    const char* key;
    const char* command;
  };
  // Right after L (whose file name was the last text parsed) F5 runs the program to its end.
  session_->ClearRecords();
  ASSERT_TRUE(session_->TypeNamedKey("F5"));
  for (int i = 0; i < 1000 && (gRunState & kRunRunning); ++i) session_->Tick();
  EXPECT_TRUE(session_->Boxes().empty()) << session_->BoxLinesUtf8();
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(session_->StatusTexts().back(), "HALT instruction executed");

  const Case cases[] = {{"F5", "G"}, {"Ctrl+F5", "G @"}, {"F8", "T"}, {"F10", "P"}};
  // From the second stop at walk (so that the key runs after a breakpoint stop) the key, then
  // the command from the same place: both end at the same PC and SP, and no box appears.
  auto fromSecondStop = [&] {
    Run("L dbg.elf");
    Run("BP walk");
    Run("G");
    Run("G");
    ASSERT_EQ(gTargetRegs[6], 3u);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fromSecondStop();
    session_->ClearRecords();
    ASSERT_TRUE(session_->TypeNamedKey(c.key));
    for (int i = 0; i < 1000 && (gRunState & kRunRunning); ++i) session_->Tick();
    EXPECT_TRUE(session_->Boxes().empty()) << session_->BoxLinesUtf8();
    const uint32_t pc = Pc(), sp = gTargetRegs[kSp], r6 = gTargetRegs[6];
    fromSecondStop();
    Run(c.command);
    EXPECT_EQ(pc, Pc());
    EXPECT_EQ(sp, gTargetRegs[kSp]);
    EXPECT_EQ(r6, gTargetRegs[6]);
  }
}

// A run key pressed while a line is half typed: its output, then the prompt and the half line
// again on a row of their own, where the line goes on.
TEST_F(DebugProgramTest, ARunKeyShowsThePromptAndTheTypedLineAgainBelowItsOutput) {
  session_->TypeText("? coun");
  session_->ClearTranscript();
  ASSERT_TRUE(session_->TypeNamedKey("F8"));
  for (int i = 0; i < 1000 && (gRunState & kRunRunning); ++i) session_->Tick();
  EXPECT_EQ(session_->PageRowUtf8(gCursorY), ">? coun");
  session_->TypeLine("ter");
  const std::string shown = session_->TranscriptUtf8();
  EXPECT_NE(shown.find("PC:"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n>? counter\n(int ) 0 (0x0)"), std::string::npos) << shown;
}

TEST_F(DebugProgramTest, SavedPointsReadBackByNameAndLine) {
  Run("BP main");
  Run("BP .dbgmain.c:52");
  Run("BP walk+6");
  Run("BS");
  Run("BC *");
  Run("BL");
  ASSERT_EQ(gBreakPointCount, 3);
  EXPECT_EQ(gBreakPoints[0].address, Symbol("main"));
  EXPECT_EQ(LineOf(gBreakPoints[1].address), 52u);
  EXPECT_EQ(gBreakPoints[2].address, Symbol("walk") + 6);
  char location[64];
  FormatBreakLocation(location, sizeof location, Symbol("main"), 2);
  EXPECT_STREQ(location, ("main (" + Hex(Symbol("main")) + ")").c_str());
}

// A point set by a line is armed at every place where the line's code begins (a statement row
// whose code just below is of another line), the first in each block, as one point: the first
// place reached stops G, BC and ",0" remove it whole, and BS saves it as its file and line,
// which BL sets again whole. The form older project files hold, the line's distance from its
// function's, reads as the line too.
TEST_F(RunControlTest, APointSetByALineStopsWhereverTheLineBegins) {
  struct Case {
    const char* program;
    const char* line;
    std::vector<uint32_t> places;
    uint32_t stop;
    const char* saved;
    const char* older;
    const char* listed;
  };
  const Case cases[] = {
      // Not 0x10004E: the code just below it, from 0x10004A, is of line 21 too.
      {"recursion-O2.elf", ".recursion.c:21", {0x100032, 0x10004A, 0x100060, 0x1001D4}, 0x10004A,
       "E .RECURSION.C:21,1\r\n", "E .fact+4,1\r\n",
       " 1  E  RECURSION.C:21     1                 : \n"
       "       0010004A                           \n"
       "       00100060                           \n"
       "       001001D4                           \n"},
      // The copy in second, which is never called, and the one inlined into main.
      {"p4_statics-O2.elf", ".p4_statics.c:34", {0x1000B6, 0x10014E}, 0x10014E, "E .P4_STATICS.C:34,1\r\n",
       "E .second+2,1\r\n",
       " 1  E  P4_STATICS.C:34     1                 : \n"
       "       0010014E                           \n"},
      {"dbg.elf", ".dbgmain.c:52", {0x1001C8}, 0x1001C8, "E .DBGMAIN.C:52,1\r\n", "E .main+7,1\r\n",
       " 1  E  DBGMAIN.C:52      1                 : \n"},
      // A loop's head begins at 0x100122 and again at its step, 0x1001A8, in the loop's block:
      // the point stops where the loop is entered.
      {"dbg.elf", ".dbgmain.c:47", {0x100122}, 0x100122, "E .DBGMAIN.C:47,1\r\n", "E .main+2,1\r\n",
       " 1  E  DBGMAIN.C:47      1                 : \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteTestFile(c.program, ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/" + c.program));
    Run(std::string("L ") + c.program);
    const std::vector<uint32_t> before = qmx_test::Target().breakpoints().addresses();
    auto armed = [&] {
      std::vector<uint32_t> added;
      for (uint32_t a : qmx_test::Target().breakpoints().addresses())
        if (std::find(before.begin(), before.end(), a) == before.end()) added.push_back(a);
      return added;
    };
    Run(std::string("BP ") + c.line);
    ASSERT_EQ(gBreakPointCount, 1);
    EXPECT_EQ(armed(), c.places);
    EXPECT_EQ(Run("BP"), std::string("\nNO E/D Address\t      Pass\t\t    Command\n") + c.listed);
    Run("BS");
    EXPECT_EQ(gSavedBreakText, c.saved);
    Run("G");
    EXPECT_EQ(Pc(), c.stop);
    Run("BC 1");
    EXPECT_EQ(armed(), std::vector<uint32_t>{});
    Run("BL");
    ASSERT_EQ(gBreakPointCount, 1);
    EXPECT_EQ(armed(), c.places);
    gSavedBreakText = c.older;
    Run("BC *");
    Run("BL");
    ASSERT_EQ(gBreakPointCount, 1);
    EXPECT_TRUE(gBreakPoints[0].byLine);
    EXPECT_EQ(armed(), c.places);
    Run(std::string("BP ") + c.line + ",0");
    EXPECT_EQ(gBreakPointCount, 0);
    EXPECT_EQ(armed(), std::vector<uint32_t>{});
  }
}

// The limit counts the addresses the points hold, each once: recursion.c:21 (four places) costs
// three beside a point at its place 0x10004A. A point refused for want of room, or by the probe,
// changes nothing: the point at that shared place keeps its pass count.
TEST_F(RunControlTest, EveryPlaceOfALinesPointCountsAgainstTheLimit) {
  WriteTestFile("recursion-O2.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/recursion-O2.elf"));
  Run("L recursion-O2.elf");
  Run("BP 10004A,2");
  for (uint32_t i = 0; i < 12; ++i) Run("BP " + Hex(0x100100 + 2 * i));
  const std::vector<uint32_t> armed = qmx_test::Target().breakpoints().addresses();
  EXPECT_EQ(Run("BP .recursion.c:21"), "\n ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません（最大15ポイント）\n");
  ASSERT_EQ(gBreakPointCount, 13);
  EXPECT_EQ(gBreakPoints[0].address, 0x10004Au);
  EXPECT_EQ(gBreakPoints[0].passCount, 2);
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), armed);
  Run("BC 13");
  // Nor does one whose place the probe refuses.
  const std::vector<uint32_t> twelve = qmx_test::Target().breakpoints().addresses();
  qmx_test::FailCall(qmx_test::Call::kSetBreakpoint, QMX_ERR_PARAMETER);
  Run("BP .recursion.c:21");
  ASSERT_EQ(gBreakPointCount, 12);
  EXPECT_EQ(gBreakPoints[0].passCount, 2);
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), twelve);
  EXPECT_EQ(Run("BP .recursion.c:21"), "\n");
  ASSERT_EQ(gBreakPointCount, 13);
  EXPECT_EQ(gBreakPoints[0].passCount, 2);
  EXPECT_EQ(Run("BP 100200"), "\n ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません（最大15ポイント）\n");
  EXPECT_EQ(gBreakPointCount, 13);
}

// Points set by different lines, or by a line and at an address, may share an address: each
// keeps its own places, an address stays armed while an enabled point holds it, and adding
// replaces the same point only (the same line, or the same address set at an address).
// p4_statics.c:34 begins at 0x1000B6 and 0x10014E, line 41 at 0x10014E alone, line 12 at
// 0x100066, 0x1000AE, 0x100116 and 0x10014E; recursion.c:21 at four places, 0x10004A among them.
TEST_F(RunControlTest, PointsSharingAnAddressEachKeepTheirOwnPlaces) {
  // Each point: its line and number of places, or its address; its pass count; "D " disabled.
  auto points = [] {
    std::vector<std::string> out;
    for (int i = 0; i < gBreakPointCount; ++i) {
      const BreakPointEntry& e = gBreakPoints[i];
      char text[64];
      if (e.byLine)
        std::snprintf(text, sizeof text, "%s.%u (%zu),%u", e.state ? "" : "D ", e.line, e.morePlaces.size() + 1,
                      e.passCount);
      else
        std::snprintf(text, sizeof text, "%s%X,%u", e.state ? "" : "D ", e.address, e.passCount);
      out.push_back(text);
    }
    return out;
  };
  const std::vector<uint32_t> places21 = {0x100032, 0x10004A, 0x100060, 0x1001D4};
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> commands;
    std::vector<std::string> points;
    std::vector<uint32_t> armed;
  };
  const Case cases[] = {
      {"three lines", "p4_statics-O2.elf", {"BP .p4_statics.c:34", "BP .p4_statics.c:41", "BP .p4_statics.c:12"},
       {".34 (2),1", ".41 (1),1", ".12 (4),1"}, {0x100066, 0x1000AE, 0x1000B6, 0x100116, 0x10014E}},
      {"the first removed", "p4_statics-O2.elf", {"BP .p4_statics.c:34", "BP .p4_statics.c:41", "BC 1"}, {".41 (1),1"},
       {0x10014E}},
      {"the second removed", "p4_statics-O2.elf", {"BP .p4_statics.c:41", "BP .p4_statics.c:34", "BC 1"},
       {".34 (2),1"}, {0x1000B6, 0x10014E}},
      {"the first disabled", "p4_statics-O2.elf", {"BP .p4_statics.c:34", "BP .p4_statics.c:41", "BD 1"},
       {"D .34 (2),1", ".41 (1),1"}, {0x10014E}},
      {"a line's point and one at its place", "recursion-O2.elf", {"BP .recursion.c:21", "BP 10004A,3"},
       {".21 (4),1", "10004A,3"}, places21},
      {"the point at the place removed", "recursion-O2.elf", {"BP .recursion.c:21", "BP 10004A,3", "BP 10004A,0"},
       {".21 (4),1"}, places21},
      {"only the line's point at the place", "recursion-O2.elf", {"BP .recursion.c:21", "BP 10004A,0"}, {}, {}},
      {"the same points again", "recursion-O2.elf",
       {"BP .recursion.c:21", "BP 10004A", "BP .recursion.c:21,2", "BP 10004A,3"}, {".21 (4),2", "10004A,3"},
       places21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTestFile(c.program, ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/" + c.program));
    Run(std::string("L ") + c.program);
    ASSERT_TRUE(qmx_test::Target().breakpoints().addresses().empty());
    for (const std::string& command : c.commands) EXPECT_EQ(Run(command), "\n") << command;
    EXPECT_EQ(points(), c.points);
    EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), c.armed);
  }
  // A point set by a line is listed as that line, not as the line 0x10014E shows (42).
  Run("L p4_statics-O2.elf");
  Run("BP .p4_statics.c:34");
  Run("BP .p4_statics.c:41");
  EXPECT_EQ(Run("BP"), "\nNO E/D Address\t      Pass\t\t    Command\n"
                       " 1  E  P4_STATICS.C:34     1                 : \n"
                       "       0010014E                           \n"
                       " 2  E  P4_STATICS.C:41     1                 : \n");
}

// Where two points hold the address the target stops at, each counts the pass, and either one
// whose count has run out stops it: the stop names that one.
TEST_F(RunControlTest, EveryPointAtTheStopCountsItsPass) {
  WriteTestFile("recursion-O2.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/recursion-O2.elf"));
  struct Case {
    const char* first;
    const char* second;
    const char* named;
  };
  // fact(6) reaches line 21 first at 0x10004A.
  const Case cases[] = {
      {"BP .recursion.c:21,3", "BP 10004A", "ﾌﾞﾚｰｸ No.= 2"},
      {"BP 10004A,3", "BP .recursion.c:21", "ﾌﾞﾚｰｸ No.= 2"},
      {"BP .recursion.c:21", "BP 10004A,3", "ﾌﾞﾚｰｸ No.= 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Run("L recursion-O2.elf");
    Run(c.first);
    Run(c.second);
    Run("G");
    EXPECT_EQ(Pc(), 0x10004Au);
    ASSERT_FALSE(session_->StatusTexts().empty());
    EXPECT_EQ(Utf8(session_->StatusTexts().back().c_str()), c.named);
    const int counted = c.named[std::strlen(c.named) - 1] == '2' ? 0 : 1;
    EXPECT_EQ(gBreakPoints[counted].passCount, 2);
  }
}

// A point set at an address is saved in a form that reads back as that address alone, though a
// line begins there whose code lies at several places: BL sets it again at that one place.
TEST_F(RunControlTest, APointSetAtAnAddressComesBackThereAlone) {
  WriteTestFile("recursion-O2.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/recursion-O2.elf"));
  Run("L recursion-O2.elf");
  struct Case {
    const char* operand;
    const char* saved;
    uint32_t address;
  };
  // 0x100120 begins a row of line 49, whose point by line has seven places; 0x1001D4 one of
  // line 21, of four.
  const Case cases[] = {
      {"100120", "E is_odd+0x2E,1\r\n", 0x100120},
      {"1001D4", "E main+0xE,1\r\n", 0x1001D4},
      {"is_odd", "E is_odd,1\r\n", 0x1000F2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    Run(std::string("BP ") + c.operand);
    Run("BS");
    EXPECT_EQ(gSavedBreakText, c.saved);
    Run("BC *");
    Run("BL");
    ASSERT_EQ(gBreakPointCount, 1);
    EXPECT_EQ(gBreakPoints[0].address, c.address);
    EXPECT_TRUE(gBreakPoints[0].morePlaces.empty());
    EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), std::vector<uint32_t>{c.address});
    Run("BC *");
  }
}

}  // namespace
