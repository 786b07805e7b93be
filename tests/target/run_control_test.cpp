// Breakpoints, G, T and P on hand-assembled programs in the simulated target's RAM.
#include <gtest/gtest.h>

#include "engine/run_state.h"
#include "platform/host/host_text.h"
#include "target/breakpoints.h"
#include "target/registers.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/encode.h"

using namespace simtest;

namespace {

// Types breakpoint, go, single-step and step-over commands at the engine's console and checks
// where the simulated target stops. A test that runs a program loads it straight into RAM with
// Place, points the PC at it with SetPc, then issues commands through Run, so the session started
// in SetUp must exist first. Results come from both sides: the engine's globals and, through
// ProbeBreakAt, the breakpoints the simulated target itself holds. Branch offsets count from the
// branch instruction, so a change of an instruction's length means working them out again.
inline Code CmpI5(int imm, unsigned r2) { return {F1(0x13, static_cast<unsigned>(imm) & 0x1F, r2)}; }
constexpr unsigned kLp = 31, kSp = 3;

class RunControlTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  // A failed ASSERT leaves only Place, not the calling test, which would go on with whatever RAM
  // held.
  void Place(uint32_t address, const Code& code) {
    auto bytes = Bytes(code);
    ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
  }
  void SetPc(uint32_t pc) { Run("_PC=" + Hex(pc)); }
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
  // A pass count of 0 deletes the point, and the target's break goes with it.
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
  // There is no point 9, so the whole command is refused and point 2 stays enabled too.
  EXPECT_EQ(Run("BD 2,9"), "\n 指定された設定がありません\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gBreakPoints[i].state, 1);
  // The comma makes a list, not a range: points 1 and 3 go, and 100002 moves down to index 0.
  Run("BC 1,3");
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].address, kRam + 2);
  EXPECT_FALSE(ProbeBreakAt(kRam));
  EXPECT_TRUE(ProbeBreakAt(kRam + 2));
  EXPECT_EQ(Run("BP x"), "\n アドレス指定が誤りです\n");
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
  // The table is empty here, so the two points BL lists must come from the saved text.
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
  Run("BC *");
  EXPECT_EQ(Run("BS"), "\n コマンド エラー\n");
}
TEST_F(RunControlTest, PassCountStopsAtItsHitAndAtEveryHitAfter) {
  Place(kRam, kCountingLoop);
  SetPc(kRam);
  Run("BP 100002,3");
  std::string stop = Run("G");
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(Pc(), kRam + 2);
  // The third arrival at +2 stops before the add there runs, so r10 holds two adds. The next G
  // stops at the fourth arrival: the count does not begin anew.
  EXPECT_EQ(gTargetRegs[10], 2u);
  EXPECT_NE(stop.find("00100002:\tADD\t1,r10"), std::string::npos) << stop;
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(Utf8(session_->StatusTexts().back().c_str()), "ﾌﾞﾚｰｸ No.= 1");
  Run("G");
  EXPECT_EQ(gTargetRegs[10], 3u);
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
  Run("G");
  // With no breakpoint to reach, Run returns while the target still runs, the state in which BP is
  // refused.
  EXPECT_EQ(gRunState, kRunRunning);
  EXPECT_EQ(Run("BP 100000"), "\n ターゲット実行中は使用できません\n");
  session_->ClearTranscript();
  session_->TypeKey(27);
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_EQ(Pc(), kRam);
  EXPECT_NE(session_->TranscriptUtf8().find("00100000:\tBR\t"), std::string::npos) << session_->TranscriptUtf8();
}

TEST_F(RunControlTest, StepsIntoAndOverCalls) {
  constexpr uint32_t f = kRam + 0x40;
  // Offsets: JARL 00, NOP 04, MOV 06 (six bytes), JARL 0C, ADD 10, JMP 12, NOP 14, JARL 16. The
  // last one reaches 16 + 2A = 40, which is f.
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
    // r11 is not cleared between cases, so only its growth counts the calls.
    uint32_t before = gTargetRegs[11];
    Run(c.command);
    EXPECT_EQ(Pc(), kRam + c.pc);
    EXPECT_EQ(gTargetRegs[11] - before, c.calls);
  }
}

TEST_F(RunControlTest, StepOverARecursiveCallStopsInTheCallersFrame) {
  constexpr uint32_t f = kRam + 0x20;
  Place(kRam, Join({MovI5(3, 6), Jarl(0x1E, kLp), Halt()}));
  Place(f, Join({AddI5(-8, kSp), StW(kLp, 4, kSp), CmpI5(0, 6), Bcond(2, 12), AddI5(-1, 6), Jarl(-12, kLp),
                 AddI5(1, 10), Nop(), LdW(4, kSp, kLp), AddI5(8, kSp), Jmp(kLp)}));
  SetPc(kRam);
  // 10002C is f + 12, the recursive JARL, first reached with r6 down from 3 to 2.
  Run("G 10002C");
  ASSERT_EQ(Pc(), f + 12);
  uint32_t sp = gTargetRegs[kSp];
  Run("P");
  // The return address f + 16 is reached three times, with r10 at 0, 1 and 2; only the last is in
  // the frame that made the call.
  EXPECT_EQ(Pc(), f + 16);
  EXPECT_EQ(gTargetRegs[kSp], sp);
  EXPECT_EQ(gTargetRegs[10], 2u);  // the two deeper returns passed the same address first
}

TEST_F(RunControlTest, StepCountEndsAtABreakpoint) {
  Place(kRam, kCountingLoop);
  SetPc(kRam);
  Run("BP 100004");
  Run("T 5");
  // Two steps, the MOV and the ADD, reach the point, so the other three are dropped.
  EXPECT_EQ(Pc(), kRam + 4);
  EXPECT_EQ(gBreakHitNumber, 1);
}

}  // namespace
