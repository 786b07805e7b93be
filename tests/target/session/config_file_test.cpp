// The configuration file at start-up and on INIT, the memory map and MAP.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine_state.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
#include "target/probe/probe_connection.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

// Checks what the engine makes of its configuration file: a test writes one, starts a session or
// types INIT, and looks at the MAP output, the register copy and the message boxes. An error has
// two outcomes: at start-up a bad line or a missing file ends the program with -1, while INIT
// shows the box and carries on. The session must be started before Run can type into it. Probe
// failures are injected with FailCall, and the journal tells which probe calls were made. The
// constant here is the fixed part of the format error's box; the offending line follows it.
const char kFormatError[] = "環境ファイル(QOVNB85EX.CFG)のフォーマットが異常です\nQOVNB85EX.CFG:";

using ConfigFileTest = TargetSessionTest;

TEST_F(ConfigFileTest, MapPrintsTheSampleBoardsMap) {
  Start();
  EXPECT_EQ(Run("MAP"),
            "\nMAP: [ 0] 00000000 - 0007FFFF\n"
            "     [ 1] 00100000 - 001FFFFF\n"
            "     [ 2] FFFF8000 - FFFFFFFF\n");
  EXPECT_EQ(gTargetTypeCode, 100);
  EXPECT_EQ(gProbeVariant, 2);
  EXPECT_EQ(gTraceHardware & 1, 1);
}

TEST_F(ConfigFileTest, AcceptedFilesGiveTheirMap) {
  // Without a MAP line the map is the whole 32-bit space. Letter case does not matter, a semicolon
  // starts a comment, 81 40 is the CP932 full-width space and counts as blank, and nothing after
  // 1A is read. In a new case, text that starts with a hex digit right after such an escape would
  // become part of it.
  struct Case {
    const char* file;
    const char* map;
  } cases[] = {
      {"; no ranges\r\nINIT_PC 100\r\n", "\nMAP: [ 0] 00000000 - FFFFFFFF\n"},
      {"map 1000,1fff\r\n", "\nMAP: [ 0] 00001000 - 00001FFF\n"},
      {"MAP 1000,1FFF ; the RAM\r\n\r\n   ;indented comment\r\n", "\nMAP: [ 0] 00001000 - 00001FFF\n"},
      {" \t\x81\x40MAP\t1000,1FFF\r\nMAP 3000,3FFF", "\nMAP: [ 0] 00001000 - 00001FFF\n     [ 1] 00003000 - 00003FFF\n"},
      {"MAP 1000,1FFF\r\n\x1AMAP 3000,3FFF\r\n", "\nMAP: [ 0] 00001000 - 00001FFF\n"},
      {"MAP 1000,1FFF\nMAP 2000,2FFF\n", "\nMAP: [ 0] 00001000 - 00001FFF\n     [ 1] 00002000 - 00002FFF\n"},
      {"FLASH_MEM2 100000,1,2000:8,10000:7,16\r\nFLASH_MEM 0,7FFFF,BOTTOM,16\r\n",
       "\nMAP: [ 0] 00000000 - FFFFFFFF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // SetUp runs once for the whole test, so each case puts the probe back itself.
    qmx_test::ResetProbe();
    Start(c.file);
    EXPECT_EQ(Run("MAP"), c.map);
    EXPECT_TRUE(session_->Boxes().empty());
    // Start makes the new session before the assignment destroys the old one; without this reset
    // two engines would overlap.
    session_.reset();
  }
}

TEST_F(ConfigFileTest, TwentyRangesFillTheMap) {
  std::string file;
  for (int i = 0; i < 20; ++i) {
    char line[40];
    // The last pass, i = 19, writes MAP 14000,140FF, which must be listed as entry 19.
    std::snprintf(line, sizeof line, "MAP %X,%X\r\n", 0x1000 * (i + 1), 0x1000 * (i + 1) + 0xFF);
    file += line;
  }
  Start(file);
  std::string map = Run("MAP");
  EXPECT_NE(map.find("     [19] 00014000 - 000140FF\n"), std::string::npos) << map;
  EXPECT_TRUE(session_->Boxes().empty());
}

TEST_F(ConfigFileTest, AFormatErrorAtStartUpShowsTheLineAndEndsTheProgram) {
  // 209 characters, of which the box shows the first 127.
  const std::string longLine = "INIT_PC 0" + std::string(200, '0');
  struct Case {
    std::string file;
    std::string shown;
  } cases[] = {
      {"MAP 1000,1FFF\r\nMAP 2000,1000\r\n", "MAP 2000,1000"},
      {"MAP 1000\r\n", "MAP 1000"},
      {"FOO 1\r\n", "FOO 1"},
      {"INIT_SP\r\n", "INIT_SP"},
      {"INIT_PC 1000,2000\r\n", "INIT_PC 1000,2000"},
      {longLine + "\r\nMAP 1000,1FFF\r\n", longLine.substr(0, 127)},
      {std::string(20 * 0, ' ') + [] {
         std::string f;
         // The decimal count supplies the leading hex digits: the first line is MAP 1000,10FF and
         // the 21st, one too many, is MAP 21000,210FF.
         for (int i = 0; i < 21; ++i) f += "MAP " + std::to_string(i + 1) + "000,"+ std::to_string(i + 1) + "0FF\r\n";
         return f;
       }(), "MAP 21000,210FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 40));
    qmx_test::ResetProbe();
    Start(c.file);
    EXPECT_TRUE(session_->Ended());
    EXPECT_EQ(session_->ExitCode(), -1);
    EXPECT_EQ(session_->BoxLinesUtf8(), std::string("[box] ORVENTA ERROR: ") + kFormatError + c.shown + "\n");
    session_.reset();
  }
}

TEST_F(ConfigFileTest, AMissingFileEndsStartUp) {
  session_ = std::make_unique<EngineSession>();
  // The file goes between making the session and starting it, a gap the fixture's own Start does
  // not leave.
  std::remove("QOVNB85EX.CFG");
  session_->Start();
  EXPECT_TRUE(session_->Ended());
  EXPECT_EQ(session_->ExitCode(), -1);
  EXPECT_EQ(session_->BoxLinesUtf8(), "[box] ORVENTA ERROR: 環境ファイル(QOVNB85EX.CFG)が見つかりません\n");
}

TEST_F(ConfigFileTest, InitRereadsTheFileAndOnlyReportsItsErrors) {
  Start("MAP 1000,1FFF\r\n");
  WriteTestFile("QOVNB85EX.CFG", "MAP 2000,2FFF\r\nMAP 5,1\r\nMAP 4000,4FFF\r\n");
  Run("INIT");
  EXPECT_FALSE(session_->Ended());
  EXPECT_EQ(session_->BoxLinesUtf8(), std::string("[box] ORVENTA ERROR: ") + kFormatError + "MAP 5,1\n");
  // The bad line is skipped and the one after it still counts; the old range at 1000 is gone.
  EXPECT_EQ(Run("MAP"), "\nMAP: [ 0] 00002000 - 00002FFF\n     [ 1] 00004000 - 00004FFF\n");
  std::remove("QOVNB85EX.CFG");
  Run("INIT");
  EXPECT_FALSE(session_->Ended());
  EXPECT_EQ(session_->ExitCode(), 0);
  EXPECT_EQ(session_->Boxes().back().text,
            host::Utf8ToCp932("環境ファイル(QOVNB85EX.CFG)が見つかりません"));
}

TEST_F(ConfigFileTest, InitStopsAfterAFailedProbeInitialisation) {
  Start();
  // INIT sets the radix to 16 when it runs through, so a remaining 10 shows that it stopped
  // earlier.
  gRadix = 10;
  qmx_test::FailCall(qmx_test::Call::kInit, QMX_ERR_PARAMETER);
  size_t requests = session_->Requests().size();
  Run("INIT");
  // The file was read, but the radix, the views and the rest stay as they were.
  EXPECT_EQ(gRadix, 10);
  for (size_t i = requests; i < session_->Requests().size(); ++i)
    EXPECT_NE(session_->Requests()[i].code, REQ_REFRESH_VIEWS);
  // A format error in the file alone does not stop it.
  WriteTestFile("QOVNB85EX.CFG", "MAP 5,1\r\n");
  Run("INIT");
  EXPECT_EQ(session_->Boxes().size(), 1u);
  EXPECT_EQ(gRadix, 16);
}

TEST_F(ConfigFileTest, TheFileIsReadInHexWhateverTheConsoleRadix) {
  Start("MAP 100000,1FFFFF\r\nINIT_PC 100010\r\n");
  gRadix = 10;  // N 10, or a project saved with the decimal radix
  Run("INIT");
  EXPECT_TRUE(session_->Boxes().empty());
  EXPECT_EQ(Run("MAP"), "\nMAP: [ 0] 00100000 - 001FFFFF\n");
  // Read as decimal, 100010 would give 186AA.
  EXPECT_EQ(gTargetRegs[kRowPc], 0x100010u);
  gRadix = 16;
}

TEST_F(ConfigFileTest, AFailedEnvironmentReadKeepsTheFlagsAndSendsNothingBack) {
  Start();
  ASSERT_EQ(gTraceHardware & 1, 1);
  // Drops the calls journalled so far, so that the check below sees only those INIT makes.
  qmx_test::ClearJournal();
  qmx_test::FailCall(qmx_test::Call::kGetEnv, QMX_ERR_PARAMETER);
  Run("INIT");
  EXPECT_EQ(gTraceHardware & 1, 1);
  EXPECT_EQ(gProbeVariant, 2);
  EXPECT_EQ(gTargetTypeCode, 100);
  for (const qmx_test::JournalEntry& e : qmx_test::Journal()) EXPECT_NE(e.call, qmx_test::Call::kSetEnv);
  // A good read sends the environment back.
  qmx_test::ClearJournal();
  Run("INIT");
  bool sent = false;
  for (const qmx_test::JournalEntry& e : qmx_test::Journal()) sent |= e.call == qmx_test::Call::kSetEnv;
  EXPECT_TRUE(sent);
}

TEST_F(ConfigFileTest, InitialPcAndSpGoIntoTheRegisterCopy) {
  Start("INIT_PC 100010\r\nINIT_SP FFFFEFF0\r\n");
  EXPECT_EQ(gTargetRegs[kRowPc], 0x100010u);
  EXPECT_EQ(gTargetRegs[kRowSp], 0xFFFFEFF0u);
  // Without them INIT leaves the registers as the probe has them.
  WriteTestFile("QOVNB85EX.CFG", "; nothing\r\n");
  Run("INIT");
  // 0 is the probe's value; 100010 here would mean that the old file's PC had survived.
  EXPECT_EQ(gTargetRegs[kRowPc], 0u);
}

TEST_F(ConfigFileTest, ResetResetsTheProbe) {
  Start();
  qmx_test::ClearJournal();
  EXPECT_EQ(Run("RESET"), "\n");
  // Calling front() on an empty journal is undefined, so a RESET that made no probe call has to
  // end the test here.
  ASSERT_FALSE(qmx_test::Journal().empty());
  EXPECT_EQ(qmx_test::Journal().front().call, qmx_test::Call::kReset);
}

}  // namespace
