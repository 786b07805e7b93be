// Registers at the console against the simulated probe: R, STAT, the assignment line, the
// transfers run control uses, Peek/Poke and the edit dialog.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "target/memory/memory_access.h"
#include "target/events/option_tables.h"
#include "engine/console_output.h"
#include "target/memory/register_commands.h"
#include "target/memory/register_view.h"
#include "target/probe/registers.h"
#include "tests/drive/engine_session.h"
#include "tests/target/fake_dialog.h"

namespace {

using qmx_test::Call;

class Registers : public ::testing::Test {
 protected:
  void SetUp() override {
    qmx_test::ResetProbe();
    session_ = std::make_unique<EngineSession>();
    session_->Start();
    Run("RESET");
  }
  void TearDown() override {
    gRegViewFlags = 0;
    session_.reset();
    qmx_test::ClearFaults();
  }
  // The console's text for one typed line, its echo and the next prompt included.
  std::string Run(const std::string& line) {
    session_->ClearTranscript();
    session_->TypeLine(line);
    return session_->TranscriptUtf8();
  }
  int Count(Call call, uint32_t kind) {
    int n = 0;
    for (const auto& e : qmx_test::Journal())
      if (e.call == call && e.kind == kind) ++n;
    return n;
  }
  v850sim::Machine& Cpu() { return qmx_test::Target(); }
  std::unique_ptr<EngineSession> session_;
};

const char kZeroGrid[] =
    "\n       R0 / R8  R1 / R9  R2 /R10  R3 /R11  R4 /R12  R5 /R13  R6 /R14  R7 /R15"
    "\n       R16/R24  R17/R25  R18/R26  R19/R27  R20/R28  R21/R29  R22/R30  R23/R31"
    "\nR 0- 7:00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
    "\nR 8-15:00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
    "\nR16-23:00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
    "\nR24-31:00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 ";

TEST_F(Registers, AfterResetRPrintsTheGeneralSetAndStatTheSystemSet) {
  EXPECT_EQ(Run("R"), std::string("R") + kZeroGrid + "\n    PC:00000000\n>");
  EXPECT_EQ(Run("STAT"),
            "STAT"
            "\nEIPC(0)         = 00000000  "
            "\nEIPSW(1)        = 00000000   NP:0 EP:0 ID:0 SAT:0 C:0 O:0 S:0 Z:0"
            "\nFEPC(2)         = 00000000  "
            "\nFEPSW(3)        = 00000000   NP:0 EP:0 ID:0 SAT:0 C:0 O:0 S:0 Z:0"
            "\nECR(4)          = 00000000  "
            "\nPSW(5)          = 00000020   NP:0 EP:0 ID:1 SAT:0 C:0 O:0 S:0 Z:0"
            "\nCTPC(16)        = 00000000  "
            "\nCTPSW(17)       = 00000000   NP:0 EP:0 ID:0 SAT:0 C:0 O:0 S:0 Z:0"
            "\nCTBP(20)        = 00000000  \n>");
  // Text that names no register prints the set as well.
  EXPECT_EQ(Run("R XYZ"), std::string("R XYZ") + kZeroGrid + "\n    PC:00000000\n>");
}

TEST_F(Registers, AssignmentWritesThroughTheProbeAndReadsBack) {
  qmx_test::ClearJournal();
  EXPECT_EQ(Run("_PC=100000"), "_PC=100000\n>");
  EXPECT_EQ(Cpu().pc(), 0x100000u);
  EXPECT_EQ(Count(Call::kSetReg, QMX_REG_PC), 1);
  EXPECT_EQ(Count(Call::kGetReg, QMX_REG_PC), 1);
  // The target forces bit 0 of the PC to 0; the value read back is what is shown.
  Run("_pc=100001");
  EXPECT_EQ(Run("R"), std::string("R") + kZeroGrid + "\n    PC:00100000\n>");

  // Names and aliases, in either case, name the same row.
  Run("_sp=ffff8000");
  EXPECT_EQ(Cpu().gpr(3), 0xFFFF8000u);
  Run("_R3=10+20");
  EXPECT_EQ(Cpu().gpr(3), 0x30u);
  Run("_PSW=1");
  EXPECT_EQ(Cpu().sysreg(5), 1u);
  Run("_5=2");  // a system register's alias is its number
  EXPECT_EQ(Cpu().sysreg(5), 2u);

  // Nothing to write when the value did not change.
  qmx_test::ClearJournal();
  Run("_R3=30");
  EXPECT_EQ(Count(Call::kSetReg, 3), 0);
}

TEST_F(Registers, RefusedAssignments) {
  qmx_test::ClearJournal();
  const char* refused[] = {"_R0=1", "_ECR=1", "_r0=0", "_PC=", "_PC=12G", "_PC=10 00"};
  for (const char* line : refused)
    EXPECT_EQ(Run(line), std::string(line) + "\n データ指定が誤りです\n>") << line;
  EXPECT_EQ(Run("_PC 1000"), "_PC 1000\n コマンド エラー\n>");  // not an assignment at all
  for (const auto& e : qmx_test::Journal()) EXPECT_NE(e.call, Call::kSetReg);
  EXPECT_EQ(gTargetRegs[0], 0u);
}

TEST_F(Registers, AFailedWriteIsReportedAndTheTargetValueStaysShown) {
  qmx_test::FailCall(Call::kSetReg, QMX_ERR_RUNNING);
  EXPECT_EQ(Run("_R5=7"), "_R5=7\n データ指定が誤りです\n>");
  EXPECT_NE(gCustomMessage[0], 0);  // the library's text, for the status bar
  EXPECT_EQ(gTargetRegs[5], 0u);   // read back from the target
  EXPECT_EQ(gLibraryRegs[5], 0u);
}

TEST_F(Registers, RWithANameEditsFromThatRegisterOn) {
  session_->ClearTranscript();
  session_->TypeLine("R R30");
  session_->TypeLine("5");
  session_->TypeLine("");
  session_->TypeLine("200");  // PC, then the command ends
  EXPECT_EQ(session_->TranscriptUtf8(),
            "R R30"
            "\nR30 =(dec)          0   (hex)00000000   5"
            "\nR31 =(dec)          0   (hex)00000000   "
            "\nPC  =(dec)          0   (hex)00000000   200\n>");
  EXPECT_EQ(Cpu().gpr(30), 5u);
  EXPECT_EQ(Cpu().gpr(31), 0u);
  EXPECT_EQ(Cpu().pc(), 0x200u);

  session_->ClearTranscript();
  session_->TypeLine("r ep");
  session_->TypeLine("-1");
  session_->TypeLine(".");  // a full stop ends the command
  EXPECT_EQ(session_->TranscriptUtf8(),
            "r ep\nR30 =(dec)          5   (hex)00000005   -1"
            "\nR31 =(dec)          0   (hex)00000000   .\n>");
  EXPECT_EQ(Cpu().gpr(30), 0xFFFFFFFFu);

  EXPECT_EQ(Run("R R0"), "R R0\n データ指定が誤りです\n>");
}

TEST_F(Registers, StatWithANameEditsThatRegisterAlone) {
  session_->ClearTranscript();
  session_->TypeLine("STAT PSW");
  session_->TypeLine("83");
  EXPECT_EQ(session_->TranscriptUtf8(), "STAT PSW\nPSW     = 00000020    83\n>");
  EXPECT_EQ(Cpu().sysreg(5), 0x83u);
  std::string stat = Run("STAT");
  EXPECT_NE(stat.find("\nPSW(5)          = 00000083   NP:1 EP:0 ID:0 SAT:0 C:0 O:0 S:1 Z:1"), std::string::npos);
}

TEST_F(Registers, WideDisplayPrintsTwoRegistersALine) {
  gRegViewFlags = kRegViewWide;
  std::string out = Run("R");
  EXPECT_EQ(out.rfind("R\n R0      =         00000000   R1      =         00000000  "
                      "\n R2(hp)  =         00000000   R3(sp)  =         00000000  ", 0),
            0u);
  EXPECT_NE(out.find("\n R30(ep) =         00000000   R31(lp) =         00000000  \n PC      = 00000000\n>"),
            std::string::npos);
}

TEST_F(Registers, TransfersOfRunControl) {
  // Increment writes value + 1 to the target; R0 cannot be changed.
  EXPECT_EQ(RegisterSettings(nullptr, kTransferIncrement, SETTINGS_TRANSFER, 7), 0);
  EXPECT_EQ(Cpu().gpr(7), 1u);
  EXPECT_EQ(RegisterSettings(nullptr, kTransferDecrement, SETTINGS_TRANSFER, 7), 0);
  EXPECT_EQ(RegisterSettings(nullptr, kTransferDecrement, SETTINGS_TRANSFER, 7), 0);
  EXPECT_EQ(Cpu().gpr(7), 0xFFFFFFFFu);
  EXPECT_EQ(RegisterSettings(nullptr, kTransferClear, SETTINGS_TRANSFER, 7), 0);
  EXPECT_EQ(Cpu().gpr(7), 0u);
  EXPECT_EQ(RegisterSettings(nullptr, kTransferIncrement, SETTINGS_TRANSFER, 0), 1);
  EXPECT_EQ(RegisterSettings(nullptr, kTransferSystemLines, SETTINGS_TRANSFER, 0), 10);
  EXPECT_EQ(RegisterSettings(nullptr, kTransferRead, SETTINGS_TRANSFER, 99), 1);

  // Write back sends only what changed.
  qmx_test::ClearJournal();
  gTargetRegs[4] = 0x44;
  gTargetRegs[kRowPsw] = 0x21;
  EXPECT_EQ(WriteBackRegisters(-1), 0u);
  int writes = 0;
  for (const auto& e : qmx_test::Journal()) writes += e.call == Call::kSetReg;
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(Cpu().gpr(4), 0x44u);
  EXPECT_EQ(Cpu().sysreg(5), 0x21u);

  // A failed read of all registers leaves the values; a failed write still records the value.
  Cpu().set_gpr(9, 0x99);
  qmx_test::FailCall(Call::kReadAllReg, QMX_ERR_RUNNING);
  EXPECT_EQ(ReadRegisters(-1), static_cast<uint32_t>(QMX_ERR_RUNNING));
  EXPECT_EQ(gTargetRegs[9], 0u);
  EXPECT_EQ(ReadRegisters(-1), 0u);
  EXPECT_EQ(gTargetRegs[9], 0x99u);
  gTargetRegs[10] = 0x10;
  qmx_test::FailCall(Call::kSetReg, QMX_ERR_RUNNING);
  EXPECT_EQ(WriteBackRegisters(10), static_cast<uint32_t>(QMX_ERR_RUNNING));
  EXPECT_EQ(gLibraryRegs[10], 0x10u);
  EXPECT_EQ(GetProgramCounter(), gTargetRegs[kRowPc]);
  gErrorFlag = 0;
}

TEST_F(Registers, PeekAndPokeBypassTheMemoryMap) {
  PokeTargetDword(0x100000, 0x12345678);
  EXPECT_EQ(qmx_test::PeekWord(0x100000), 0x12345678u);
  EXPECT_EQ(PeekTargetByte(0x100001), 0x56u);
  EXPECT_EQ(PeekTargetWord(0x100002), 0x1234u);
  PokeTargetWord(0x100004, 0xBEEF);
  PokeTargetByte(0x100006, 0x7F);
  uint8_t eight[8];
  PeekTargetQword(0x100000, eight);
  EXPECT_EQ(eight[4], 0xEF);
  EXPECT_EQ(eight[6], 0x7F);
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PokeTargetQword(0x100008, bytes);
  EXPECT_EQ(PeekTargetDword(0x10000C), 0x08070605u);
  // Outside the probe's memory: reported, and the read gives 0.
  gStatusCode = 0;
  EXPECT_EQ(PeekTargetDword(0x00800000), 0u);
  EXPECT_EQ(gStatusCode, 0x1000);
  gErrorFlag = 0;
}

TEST_F(Registers, EditDialogWritesTheRegister) {
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    EXPECT_EQ(c[136].text, "PSW(5)");
    EXPECT_EQ(c[135].text, "00000020");
    c[135].text = "nonsense";
    EXPECT_EQ(d.Command(c, 10, ControlNotify::Clicked), TOptDialog::kStayOpen);
    c[135].text = "21";
    return d.Command(c, 10, ControlNotify::Clicked);
  });
  EXPECT_EQ(RegisterSettings(nullptr, 0, SETTINGS_DIALOG, kRowPsw), 1);
  EXPECT_EQ(host.lastDialogId, 110);
  EXPECT_EQ(Cpu().sysreg(5), 0x21u);
  EXPECT_EQ(gTargetRegs[kRowPsw], 0x21u);
  // The field shows hex, so OK keeps the value when the console works in decimal.
  gRadix = 10;
  ScriptedDialogHost unchanged([](FakeDialog& c, TOptDialog& d) { return d.Command(c, 10, ControlNotify::Clicked); });
  EXPECT_EQ(RegisterSettings(nullptr, 0, SETTINGS_DIALOG, kRowPsw), 1);
  gRadix = 16;
  EXPECT_EQ(gTargetRegs[kRowPsw], 0x21u);
  // R0 and ECR have no dialog.
  EXPECT_EQ(RegisterSettings(nullptr, 0, SETTINGS_DIALOG, 0), 0);
  EXPECT_EQ(RegisterSettings(nullptr, 0, SETTINGS_DIALOG, 37), 0);
  EXPECT_EQ(host.lastDialogId, 110);
}

}  // namespace

namespace {

TEST_F(Registers, RegisterViewLines) {
  EXPECT_EQ(CountRegisterWindowLines(), 33);
  char line[kCaptureBufferSize];
  EXPECT_STREQ(GetRegisterWindowLine(line, 32), " PC              00000000  ");
  EXPECT_STREQ(GetRegisterWindowLine(line, 33), "");

  gRegViewFlags = kRegViewSystemSet | kRegViewDecimal | kRegViewMemory;
  EXPECT_EQ(CountRegisterWindowLines(), 43);
  EXPECT_STREQ(GetRegisterWindowLine(line, 33), "");
  EXPECT_STREQ(GetRegisterWindowLine(line, 34), " EIPC(0)         00000000  ");
  EXPECT_STREQ(GetRegisterWindowLine(line, 42), " CTBP(20)        00000000  ");
  EXPECT_STREQ(GetRegisterWindowLine(line, 43), "");

  PokeTargetDword(0x100000, 0x12345678);
  Run("_SP=100000");
  EXPECT_STREQ(GetRegisterWindowLine(line, 3), " R3(sp)          00100000  (    1048576) *[12345678](  305419896)");
  // A register that points outside the map shows all ones and leaves no access error behind
  // for the next command to report.
  Run("_R5=200000");
  EXPECT_STREQ(GetRegisterWindowLine(line, 5), " R5(tp)          00200000  (    2097152) *[FFFFFFFF](         -1)");
  EXPECT_EQ(gMemoryAccessError, 0);
}

TEST_F(Registers, RegisterViewChanges) {
  EXPECT_EQ(ChangeRegisterWindowLine(0, 4, 0), 0);  // R0
  EXPECT_EQ(ChangeRegisterWindowLine(1, 4, 7), 0);  // busy
  EXPECT_EQ(ChangeRegisterWindowLine(0, 4, 7), 1);  // done
  EXPECT_EQ(Cpu().gpr(7), 1u);

  gRegViewFlags = kRegViewSystemSet;
  CountRegisterWindowLines();
  static int opened;  // the dialog host takes a plain function
  opened = 0;
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    ++opened;
    return d.Command(c, 11, ControlNotify::Clicked);
  });
  EXPECT_EQ(ChangeRegisterWindowLine(0, 4, 33), 0);  // the system block's heading
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(ChangeRegisterWindowLine(0, 4, 39), 0);  // PSW: the dialog, cancelled
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(ChangeRegisterWindowLine(0, 0, 5), 0);   // R5: the dialog as well
  EXPECT_EQ(opened, 2);
}

}  // namespace
