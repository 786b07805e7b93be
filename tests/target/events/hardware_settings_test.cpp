// The hardware settings at the console on the simulated probe: what BH, TRG, TRC, BTRC, EV, EP,
// ENV and ROM print, the bytes each sends the probe, the refusals, and the Break view's
// hardware lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "target/run/breakpoints.h"
#include "target/events/event_resources.h"
#include "target/probe/probe_connection.h"
#include "target/events/target_commands.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/encode.h"

namespace {

using qmx::get_u16;
using qmx::get_u32;
using qmx_test::Call;

// Each test types console lines with Run and compares the text that comes back, then reads the
// record the simulated probe got last. Settings last for the whole test, so a line builds on those
// typed before it and their order matters.
class HardwareSettingsTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  // gTraceOptions is a global that outlives the session. Clearing it here keeps an option set by
  // one test out of the next, even when an ASSERT leaves the test early.
  void TearDown() override { gTraceOptions = 0; }

  // Goes over the whole journal, so a test that wants the calls of one command calls ClearJournal
  // just before typing it.
  static int Count(Call call) {
    int n = 0;
    for (const auto& e : qmx_test::Journal()) n += e.call == call;
    return n;
  }
  // A go that ends at once: PC on a HALT in RAM.
  void RunToHalt() {
    const uint8_t halt[] = {0xE0, 0x07, 0x20, 0x01};
    ASSERT_TRUE(qmx_test::LoadBytes(kRam, halt, sizeof halt));
    // The PC must point at kRam, where the bytes were loaded.
    Run("_PC=100000");
    Run("G");
    // The number of ticks is bounded, so a target that does not stop fails the ASSERT below
    // instead of hanging the test.
    for (int i = 0; i < 100 && (gRunState & kRunRunning); ++i) session_->Tick();
    ASSERT_EQ(gRunState, kRunStopped);
  }
  static std::string BreakLine(int line) {
    char text[256];
    GetBreakWindowLine(text, sizeof text, line);
    return text;
  }
};

// Includes the Mode line, so it fits a listing only while the points are combined with OR; the
// AFTER case below spells out its own heading.
constexpr const char* kBhHeader = "\nMode  = ABP1 OR ABP2\nABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert\n";
constexpr const char* kBhOff2 = " 2   -- -------- --------  -- -------- --------  -----  ----\n";

TEST_F(HardwareSettingsTest, AccessBreaksPrintAndReachTheProbeAsTheirBlock) {
  qmx_test::ClearJournal();
  EXPECT_EQ(Run("BH"), std::string(kBhHeader) + " 1   -- -------- --------  -- -------- --------  -----  ----\n" + kBhOff2);
  EXPECT_EQ(Count(Call::kSetDataEx), 0) << "a listing writes nothing";

  // An execution break loses bit 0 of its address.
  EXPECT_EQ(Run("BH ABP1 100001 IE"),
            std::string(kBhHeader) + " 1   IE 00100000 00000000  -- -------- --------  -----  None\n" + kBhOff2);
  // The block carries both points whichever one the line changed, so each check picks its point by
  // the entry offset.
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK);
  ASSERT_EQ(block.size(), QMX_ACCESS_BREAK_SIZE);
  const uint8_t* p1 = block.data() + QMX_ABP_ENTRY_1;
  EXPECT_EQ(get_u16(p1, QMX_ABP_KIND), QMX_ABP_EXECUTE);
  EXPECT_EQ(get_u32(p1, QMX_ABP_ADDRESS), 0x100000u);
  // With no ASID given the field goes out as 0xFFFF and prints as "--"; ASID 3 below sends 3.
  EXPECT_EQ(get_u16(p1, QMX_ABP_ASID), 0xFFFF);

  // Point 2 takes the values after its name; a ',' moves on to the next point's names.
  EXPECT_EQ(Run("BH ABP2 100200 F 55 FF00 DW /W INVD ASID 3 AFTER"),
            "\nMode  = ABP2 AFTER ABP1\nABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert\n"
            " 1   IE 00100000 00000000  -- -------- --------  -----  None\n"
            " 2   DW 00100200 0000000F  03 00000055 0000FF00  WORD   DATA\n");
  block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK);
  ASSERT_EQ(block.size(), QMX_ACCESS_BREAK_SIZE);
  const uint8_t* p2 = block.data() + QMX_ABP_ENTRY_2;
  // The combination is one word for the whole block, read from its start and not from an entry of
  // a point.
  EXPECT_EQ(get_u16(block.data(), QMX_ABP_COMBINATION), QMX_ABP_AFTER);
  EXPECT_EQ(get_u16(p2, QMX_ABP_KIND), QMX_ABP_WRITE);
  EXPECT_EQ(get_u16(p2, QMX_ABP_ASID), 3);
  // The four bare values are taken in turn as address, address mask, data and data mask: 100200,
  // F, 55 and FF00.
  EXPECT_EQ(get_u32(p2, QMX_ABP_ADDRESS_MASK), 0xFu);
  EXPECT_EQ(get_u16(p2, QMX_ABP_ACCESS_SIZE), 2);
  EXPECT_EQ(get_u32(p2, QMX_ABP_DATA), 0x55u);
  EXPECT_EQ(get_u32(p2, QMX_ABP_DATA_MASK), 0xFF00u);
  EXPECT_EQ(get_u16(p2, QMX_ABP_INVERT), 2);
  // Nothing stands before the ',', so point 1 is passed over and the options go to point 2: the
  // ASID goes from 03 back to "--", WORD becomes ALL and DATA becomes None. Address, data and
  // masks are not named and stay.
  std::string both = Run("BH ,!ASID /A !INV DA");
  EXPECT_NE(both.find(" 2   DA 00100200 0000000F  -- 00000055 0000FF00  ALL    None\n"), std::string::npos) << both;

  // Switched off, a point keeps its kind for the next time it is switched on.
  Run("BH !ABP2");
  EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK).data() + QMX_ABP_ENTRY_2, QMX_ABP_KIND), QMX_ABP_OFF);
  Run("BH ABP2");
  EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK).data() + QMX_ABP_ENTRY_2, QMX_ABP_KIND), QMX_ABP_ANY);

  // The Break view: heading, the access break heading, the points, the break event.
  ASSERT_EQ(gBreakPointCount, 0);
  EXPECT_EQ(CountBreakWindowLines(), 5);
  EXPECT_EQ(BreakLine(1), "ABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert");
  EXPECT_EQ(BreakLine(2), " 1   IE 00100000 00000000  -- -------- --------  -----  None");
  EXPECT_EQ(BreakLine(3).substr(0, 8), " 2   DA ");
  EXPECT_EQ(BreakLine(4), "EvtBrk IP:-------- IR:---- AP:---- AR:-- !SEQ");
  // Delete on a hardware row clears that point in the probe.
  BreakViewOperation(kBreakOpDelete | 2);
  EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK).data() + QMX_ABP_ENTRY_1, QMX_ABP_KIND), QMX_ABP_OFF);
  // The row is blanked, not removed, so the lines below it keep their numbers.
  EXPECT_EQ(BreakLine(2), " 1   -- -------- --------  -- -------- --------  -----  ----");
}

TEST_F(HardwareSettingsTest, ARefusedStoreLeavesTheHostCopyAsTheProbeHasIt) {
  Run("BH ABP1 100000 DW");
  // The failure is set up before the line is typed, because the store is sent while Run carries
  // the line out.
  qmx_test::FailCall(Call::kSetDataEx, QMX_ERR_DATA_KIND);
  // A refused store prints no listing, only the line end; the reason goes to the status text.
  EXPECT_EQ(Run("BH ABP1 200000 DR"), "\n");
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(session_->StatusTexts().back(), "Data kind or size error");
  // The next run arms what the probe has, not what it refused.
  EXPECT_EQ(BreakLine(2).substr(0, 17), " 1   DW 00100000 ");
  // Without this the record found below could be the one the first BH sent, and the test would
  // pass even if the run armed nothing.
  qmx_test::ClearJournal();
  RunToHalt();
  std::vector<uint8_t> rearmed = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK);
  ASSERT_EQ(rearmed.size(), QMX_ACCESS_BREAK_SIZE);
  EXPECT_EQ(get_u32(rearmed.data() + QMX_ABP_ENTRY_1, QMX_ABP_ADDRESS), 0x100000u);

  // TRG: the applied copy, which every run arms, stays what the probe accepted.
  Run("TRG 1000");
  qmx_test::FailCall(Call::kSetTrigPointEx, QMX_ERR_PARAMETER);
  Run("TRG 2000");
  qmx_test::ClearJournal();
  // The listing shows 1000, the accepted address, and not the refused 2000.
  EXPECT_NE(Run("TRG").find("TrgAddress = -- 00001000 --------\n"), std::string::npos);
}

TEST_F(HardwareSettingsTest, TraceAddressPrintsAndSendsTheTriggerRecord) {
  EXPECT_EQ(Run("TRG"),
            "\n            ASID Address/Mask      DataTRG\n"
            "TrgAddress = -- -------- --------\n"
            "DataTrc1   = -- -------- --------  Disable\n"
            "DataTrc2   = -- -------- --------  Disable\n");
  // The data trace mask is cut before it is stored, so the listing shows the cut value as well:
  // FFF & 3FC = 3FC. The ASID belongs to the trigger address alone; the data trace rows keep "--".
  EXPECT_EQ(Run("TRG 1234 ASID 5,DTTRG1 DTADR1 100000 FFF"),
            "\n            ASID Address/Mask      DataTRG\n"
            "TrgAddress = 05 00001234 --------\n"
            "DataTrc1   = -- 00100000 000003FC  Enable\n"
            "DataTrc2   = -- -------- --------  Disable\n");
  std::vector<uint8_t> record = qmx_test::LastSentRecord(Call::kSetTrigPointEx);
  ASSERT_EQ(record.size(), QMX_TRIGGER_SIZE);
  EXPECT_EQ(get_u16(record.data(), QMX_TRIGGER_SELECTOR), 1);
  EXPECT_EQ(get_u32(record.data(), QMX_TRIGGER_ADDRESS), 0x1234u);
  EXPECT_EQ(get_u16(record.data(), QMX_TRIGGER_ENABLE), 1);
  EXPECT_EQ(get_u16(record.data(), QMX_TRIGGER_ASID), 5);
  EXPECT_EQ(get_u32(record.data(), QMX_TRIGGER_DT1_MASK), 0x3FCu) << "only bits 0x3FC are sent";
  EXPECT_EQ(get_u16(record.data(), QMX_TRIGGER_DT1_ENABLE), 1);
  // The trigger bits go into the trace mode block.
  EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_TRACE_MODE).data(), QMX_TRC_DATA_TRIGGERS), 1);

  // Every run arms the applied copy again.
  qmx_test::ClearJournal();
  RunToHalt();
  // The journal was emptied after the TRG line, so this record can only come from the run.
  EXPECT_EQ(get_u32(qmx_test::LastSentRecord(Call::kSetTrigPointEx).data(), QMX_TRIGGER_ADDRESS), 0x1234u);
}

TEST_F(HardwareSettingsTest, TraceModePrintsItsBlockAndAsksBeforePartialConditions) {
  EXPECT_EQ(Run("TRC"),
            "\n Trace Mode\t= REAL\n Start Mode \t= FORCE\n Delay Mode\t= Disable(!DELAY)\n Delay Count\t= 0\n"
            "\t\t ASID Address\n Start Address\t= -- --------\n Stop Address\t= -- --------\n"
            " TEU Cond   \t= Disable(!TEU)\n Trace Cond \t= ALL\n Ext Trigger\t= NOEXT\n Trace Clock\t= SAME\n"
            " STOP Mode  \t= Disable(!NSS)\n Debug Mode  \t= Disable(!DBG)\n");

  // The ',' ends the items of the start address, so ASID 2 belongs to the start at 1000 while the
  // stop at 2000 prints "--" for its ASID.
  std::string out = Run("TRC !REAL PCADDR 1000 ASID 2,STOP 2000 TEUSP HALF POSI NSS DELAY 10");
  EXPECT_NE(out.find(" Trace Mode\t= !REAL\n Start Mode \t= PCADDR\n Delay Mode\t= Enable(DELAY)\n Delay Count\t= 10\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Start Address\t= 02 00001000\n Stop Address\t= -- 00002000\n TEU Cond   \t= TEUSP\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Ext Trigger\t= POSI\n Trace Clock\t= HALF\n STOP Mode  \t= Enable(NSS)\n"), std::string::npos);
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_TRACE_MODE);
  ASSERT_EQ(block.size(), QMX_TRACE_MODE_SIZE);
  // The start mode and the start at an address are separate words. TRC TEUST sets the mode to 1 as
  // well, though it names no address.
  EXPECT_EQ(get_u16(block.data(), QMX_TRC_START_MODE), 1);
  EXPECT_EQ(get_u16(block.data(), QMX_TRC_START_AT_ADDRESS), 1);
  EXPECT_EQ(get_u32(block.data(), QMX_TRC_START_ADDRESS), 0x1000u);
  EXPECT_EQ(get_u16(block.data(), QMX_TRC_STOP_AT_ADDRESS), 1);
  // The delay count is typed in decimal, unlike the addresses: DELAY 10 is sent as 10, while
  // PCADDR 1000 is sent as 0x1000.
  EXPECT_EQ(get_u32(block.data(), QMX_TRC_DELAY_COUNT), 10u);

  // Seven conditions: five, a line break with 18 blanks, the other two. The probe is asked first.
  qmx_test::ClearJournal();
  // The answer has to be in place before the line is typed, because the question comes up while
  // Run is still working on it.
  session_->SetQuestionAnswer(false);
  EXPECT_EQ(Run("TRC !ALL INT JMP JR JARL CALLT WR1 TRG"), "\n");
  EXPECT_EQ(Count(Call::kSetDataEx), 0) << "No leaves the probe unchanged";
  // back() on an empty vector is undefined, so the test stops here if no question was asked.
  ASSERT_FALSE(session_->Boxes().empty());
  EXPECT_EQ(session_->Boxes().back().caption, "ORVENTA");
  session_->SetQuestionAnswer(true);
  out = Run("TRC !ALL INT JMP JR JARL CALLT WR1 TRG");
  EXPECT_NE(out.find(" Trace Cond \t= INT,JMP,JR,JARL,CALLT,\n                  WR1,TRG\n"), std::string::npos) << out;
  // Seven bits are set, 0, 3, 4, 5, 8, 13 and 16, as many as the conditions typed.
  EXPECT_EQ(get_u32(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_TRACE_MODE).data(), QMX_TRC_CONDITIONS), 0x12139u);

  // A section: the TEU word alone, no address start or stop.
  out = Run("TRC ALL TEUSEC");
  // The start at 1000 and the stop at 2000 from the earlier line no longer show.
  EXPECT_NE(out.find(" Start Address\t= -- --------\n Stop Address\t= -- --------\n TEU Cond   \t= TEUSEC\n"),
            std::string::npos)
      << out;
}

// The start mode shows what the block holds: a TEU start or a section starts on a condition too.
TEST_F(HardwareSettingsTest, TraceModePrintsTheStartModeOfTheBlock) {
  // One line to type, the word the listing must show for it and the start mode the probe must get:
  // the two have to agree, so both are checked.
  struct Case {
    const char* line;
    const char* shown;
    uint16_t startMode;
  };
  // The cases share one session and each starts from the settings the last one left: FORCE has to
  // undo the TEUST before it, and !TEUSEC the section before it.
  for (const Case& c : {Case{"TRC TEUST", "PCADDR", 1}, Case{"TRC FORCE", "FORCE", 0}, Case{"TRC TEUSEC", "PCADDR", 1},
                        Case{"TRC !TEUSEC", "FORCE", 0}, Case{"TRC PCADDR 1000", "PCADDR", 1}}) {
    const std::string out = Run(c.line);
    EXPECT_NE(out.find(std::string(" Start Mode \t= ") + c.shown + "\n"), std::string::npos) << c.line << out;
    EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_TRACE_MODE).data(), QMX_TRC_START_MODE),
              c.startMode)
        << c.line;
  }
}

TEST_F(HardwareSettingsTest, AValueOutsideItsFieldIsRefusedAndChangesNothing) {
  // Several lines begin with items that are valid by themselves, such as ABP1 100 before the bad
  // ASID. They show that a line is refused as a whole and not applied up to its first bad item.
  const char* lines[] = {
      "BH ABP1 100 ASID 12345 IE",  // a two-digit ASID
      "TRG ASID 1FF",
      "TRC PCADDR 1000 ASID 1FF",
      "TRC DELAY 99999999999",  // wider than 32 bits
      "TRC DELAY -1",           // a count prints signed
      "EV FSEQ 70000",          // a 16-bit pass count
      "EP AP1 100000 ASID 100",
      // A stray value, which no item takes: the settings are not applied before the refusal.
      "BH ABP2 100094,FFFF",
      "TRG DTADR2 100004,FC",
      "BTRC ENABLE 7",
      "BTRC NWIRE XYZ",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // The command word alone, which lists its settings: "BH ABP1 100 ASID 12345 IE" gives "BH".
    const std::string command = std::string(line).substr(0, std::string(line).find(' '));
    const std::string before = Run(command);
    // Emptied after the listing, so the count below covers the bad line alone.
    qmx_test::ClearJournal();
    EXPECT_EQ(Run(line), "\n データ指定が誤りです\n");
    // TRG stores through kSetTrigPointEx and the block settings through kSetDataEx, so the sum has
    // to be 0 whichever command the line uses.
    EXPECT_EQ(Count(Call::kSetDataEx) + Count(Call::kSetTrigPointEx), 0);
    // An unchanged probe is not enough: the host's own copy, which the listing prints, must be as
    // it was before the line.
    EXPECT_EQ(Run(command), before);
  }
}

TEST_F(HardwareSettingsTest, TraceCommandsAreRefusedWithoutTrace) {
  // The option bit alone makes the four commands unknown to the console; the probe itself is not
  // changed.
  gTraceOptions |= kTraceOptionUnavailable;
  for (const char* line : {"TRC", "TRG", "TS", "TG"}) EXPECT_EQ(Run(line), "\n コマンド エラー\n") << line;
  // Cleared before TS is typed again, so that the empty answer below comes from the stopped target
  // and not from the missing trace.
  gTraceOptions = 0;
  // TS and TG do nothing while the target is stopped.
  qmx_test::ClearJournal();
  EXPECT_EQ(Run("TS"), "\n");
  EXPECT_EQ(Count(Call::kTrace), 0);
}

TEST_F(HardwareSettingsTest, TheTraceStopIsWatchedWhileTheTargetRunsAndTsTgSwitchRecording) {
  // A loop in RAM; the trace stops at its second instruction while the CPU runs on.
  const auto loop = simtest::Bytes(simtest::Join({simtest::AddI5(1, 10), simtest::Nop(), simtest::Br(-4)}));
  // The instructions stand at 100000, 100002 and 100004, and the branch goes back 4 bytes from its
  // own address: 100004 - 4 = 100000. The loop has no end, so the target runs until the test stops
  // it.
  ASSERT_TRUE(qmx_test::LoadBytes(kRam, loop.data(), loop.size()));
  Run("_PC=100000");
  Run("TRC STOP 100002");
  Run("G");
  ASSERT_EQ(gRunState, kRunRunning);
  // Ends as soon as the watch has seen the trace stop. The program is still in its loop then,
  // which lets TS and TG be tried on a running target.
  for (int i = 0; i < 50 && gTraceState != 2; ++i) session_->Tick();
  EXPECT_EQ(gTraceState, 2) << "the trace stop was reported";
  EXPECT_EQ(gStatusCode, 0x4015 + 12);  // status text 12, "トレースが終了しました。ブレークをしてください"

  qmx_test::ClearJournal();
  Run("TS");
  EXPECT_EQ(gTraceState, 1);
  ASSERT_EQ(Count(Call::kTrace), 1);
  for (const auto& e : qmx_test::Journal()) {
    if (e.call == Call::kTrace) {
      // The entry's kind carries the direction of the switch: 0 for TS, which stops recording, and
      // 1 for TG, which starts it.
      EXPECT_EQ(e.kind, 0u);
    }
  }
  // TG records again; the probe's status still says the trace ended (only a new run clears it),
  // and the watch says so again.
  qmx_test::ClearJournal();
  Run("TG");
  ASSERT_EQ(Count(Call::kTrace), 1);
  for (const auto& e : qmx_test::Journal()) {
    if (e.call == Call::kTrace) {
      EXPECT_EQ(e.kind, 1u);
    }
  }
  // No Tick is needed before this check: by the time Run returns, the watch has already set the
  // state back from recording to ended.
  EXPECT_EQ(gTraceState, 2);
  // Key 27 is Escape, which breaks the running program; the ticks after it give the stop time to
  // arrive.
  session_->TypeKey(27);
  for (int i = 0; i < 100 && (gRunState & kRunRunning); ++i) session_->Tick();
  ASSERT_EQ(gRunState, kRunStopped);

  // With the quiet option an ended trace is no report: the watch only takes note.
  gTraceOptions |= kTraceOptionQuietStop;
  // The code of the report above may still stand here, and the check below would take it for a new
  // one.
  gStatusCode = 0;
  // The program goes on in the same loop with the stop at 100002 still set, so the trace ends
  // again.
  Run("G");
  // Waits for 1, not 2: with the quiet option an ended trace leaves the state at 1.
  for (int i = 0; i < 50 && gTraceState != 1; ++i) session_->Tick();
  EXPECT_EQ(gTraceState, 1);
  EXPECT_NE(gStatusCode, 0x4015 + 12);
  session_->TypeKey(27);
  for (int i = 0; i < 100 && (gRunState & kRunRunning); ++i) session_->Tick();
}

TEST_F(HardwareSettingsTest, BusTracePrintsItsDisplayChoice) {
  EXPECT_EQ(Run("BTRC ENABLE NWIRE"), "\n BusTrace Mode  = Enable (ENABLE)\n Trace Display  = N-Wireのみ (NWIRE)\n");
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_BUS_TRACE);
  ASSERT_EQ(block.size(), QMX_BUS_TRACE_SIZE);
  EXPECT_EQ(get_u16(block.data(), QMX_BUS_ENABLED), 1);
  EXPECT_EQ(get_u16(block.data(), QMX_BUS_DISPLAY), 1);
  // The host's applied copy has to follow the block the probe accepted.
  EXPECT_EQ(gAppliedBusTrace.display, 1);
}

TEST_F(HardwareSettingsTest, EventActionsPrintTheirPointsAndTheSequencer) {
  std::string out = Run("EV BRK IP1 IP3 AP2 SEQ");
  EXPECT_NE(out.find("\n ﾌﾞﾚｰｸ     IP:1-3----- IR:---- AP:-2-- AR:-- SEQ\n SEQ器ｸﾘｱ  IP:-------- IR:---- AP:---- AR:--\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nSEQ器 : Disable\n"), std::string::npos) << out;
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_ACTIONS);
  ASSERT_EQ(block.size(), QMX_EVENT_ACTIONS_SIZE);
  // Each point is a bit, point 1 the lowest: IP1 and IP3 give 1 + 4 = 5, and AP2 gives 2. The
  // listing shows the same points as digits in their places, "1-3-----".
  EXPECT_EQ(get_u16(block.data(), QMX_EVA_IP), 0x05);
  EXPECT_EQ(get_u16(block.data(), QMX_EVA_AP), 0x02);
  EXPECT_EQ(get_u16(block.data(), QMX_EVA_SEQ), 1);

  out = Run("EV TRST IR2 FSEQ S2 5");
  EXPECT_NE(out.find("\n ﾄﾚｰｽ開始  IP:-------- IR:-2-- AP:---- AR:-- !SEQ\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nSEQ器 : \n Switch    = SW3-SW4\n PassCount = 5\n"), std::string::npos) << out;
  block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_ACTIONS);
  // The block is a row of slots, one for each action. The break is the first, read above without
  // an offset, and the trace start is slot 6; IR2 is bit 1, so 2.
  EXPECT_EQ(get_u16(block.data(), 6 * QMX_EVA_SLOT_SIZE + QMX_EVA_IR), 0x02);
  EXPECT_EQ(get_u16(block.data(), 160), 1);
  // The pass count, the 5 typed after S2.
  EXPECT_EQ(get_u16(block.data(), 164), 5);
  EXPECT_NE(Run("EV !FSEQ").find("\nSEQ器 : Disable\n"), std::string::npos);

  // The Break view's event line, and its delete.
  EXPECT_EQ(BreakLine(4), "EvtBrk IP:1-3----- IR:---- AP:-2-- AR:-- SEQ");
  BreakViewOperation(kBreakOpDelete | 4);
  EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_ACTIONS).data(), QMX_EVA_IP), 0);
  // Delete takes the points out of the break event but leaves its SEQ setting on.
  EXPECT_EQ(BreakLine(4), "EvtBrk IP:-------- IR:---- AP:---- AR:-- SEQ");
}

TEST_F(HardwareSettingsTest, EventPointsPrintTheirTablesAndStayWithinTheProbesCounts) {
  std::string out = Run("EP IP2 100010 GE");
  // Compared with 0 and not with npos: the table has to open the output, not just appear in it.
  EXPECT_EQ(out.find("\nEVI Address Asid Cmp\n 1  -------- --  --\n 2  00100010 --  GE\n 3  -------- --  --\n"), 0u) << out;
  out = Run("EP AP3 100300 55 FF ON WR /B ASID 7");
  EXPECT_NE(out.find("EVA Address Asid Cmp    Data/Mask     Kind Size DataCmp\n"
                     " 1  -------- --  -- -------- --------  --   --   --\n"
                     " 2  -------- --  -- -------- --------  --   --   --\n"
                     " 3  00100300 07  ON 00000055 000000FF  WR  BYTE  MATCH\n"),
            std::string::npos)
      << out;
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_POINTS);
  ASSERT_EQ(block.size(), QMX_EVENT_POINTS_SIZE);
  // Access points have their own table in the block. Its entries count from 0, so AP3 is two
  // entries in.
  const uint8_t* ap3 = block.data() + QMX_EVP_ACCESS + 2 * QMX_EVP_SIZE;
  EXPECT_EQ(get_u16(ap3, QMX_EVP_IN_USE), 1);
  EXPECT_EQ(get_u16(ap3, QMX_EVP_COMPARE), QMX_EVC_ON);
  EXPECT_EQ(get_u16(ap3, QMX_EVP_ACCESS_KIND), QMX_EVA_WRITE);
  EXPECT_EQ(get_u16(ap3, QMX_EVP_ACCESS_SIZE), 1);
  EXPECT_EQ(get_u32(ap3, QMX_EVP_DATA_MASK), 0xFFu);
  // An execution point matches any access.
  const uint8_t* ip2 = block.data() + QMX_EVP_EXECUTION + QMX_EVP_SIZE;
  EXPECT_EQ(get_u16(ip2, QMX_EVP_ACCESS_KIND), QMX_EVA_ANY);
  // The line gave no data mask; an execution point is sent with all 32 bits set.
  EXPECT_EQ(get_u32(ip2, QMX_EVP_DATA_MASK), 0xFFFFFFFFu);

  // "!" frees a point; a point the probe does not have (8 execution points) changes nothing.
  out = Run("EP !IP2");
  EXPECT_NE(out.find(" 2  -------- --  --\n"), std::string::npos);
  // Taken after IP2 was freed, as the state that the refused point must leave behind.
  const auto before = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_POINTS);
  Run("EP IP9 5000");
  block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_POINTS);
  // Holds whether the line sends the same block again or sends nothing.
  EXPECT_EQ(block, before);
  // The table in the block has more entries than the 8 points in use here. Entry 8 is where IP9
  // would have gone, so from there on none may be marked in use.
  for (uint32_t i = 8; i < QMX_EVP_EXECUTION_SLOTS; ++i)
    EXPECT_EQ(get_u16(block.data(), QMX_EVP_EXECUTION + i * QMX_EVP_SIZE + QMX_EVP_IN_USE), 0) << i;
}

TEST_F(HardwareSettingsTest, CpuEnvironmentPrintsAndRebuildsItsPackedWords) {
  std::string out = Run("ENV JTAG5M NEGA NMI1 IWAY2 DAUTO R2 VERIFY");
  EXPECT_EQ(out,
            "\nCPU Settings:\n Auto Run\t= OFF (!AUTO)\n JTAGCLOCK\t= 5MHz (JTAG5M)\n Verify Mode\t= ON (VERIFY)\n"
            "Trace buffer use Rate:\n RealTime\t= 50% (R2)\n Normal\t\t= 12% (N0)\nCache Mode:\n"
            " I-Cache\t= 2ｳｪｲ (IWAY2)\n D-Cache\t= 自動 (DAUTO)\nExternal Break\t= NEGA\nSignals Mask:\n"
            " NMI0\t\t= NO MASK (!NMI0)\n NMI1\t\t= MASK   (NMI1)\n NMI2\t\t= NO MASK (!NMI2)\n"
            " RESET\t\t= NO MASK (!RESET)\n HLDRQ\t\t= NO MASK (!HLDRQ)\n STOPZ\t\t= NO MASK (!STOPZ)\n"
            "Probe Information:\n Unit type\t= QMX-2000-LX\n ROM probe\t= None\n");
  std::vector<uint8_t> env = qmx_test::LastSentRecord(Call::kSetEnv);
  ASSERT_EQ(env.size(), QMX_ENV_SETTINGS_SIZE);
  EXPECT_EQ(get_u16(env.data(), 28), 0x3200) << "cache: I 2 in bits 8-11, D 3 in bits 12-15";
  // The mask 0x3000 keeps bits 12 and 13 of a word that is shared with other settings.
  EXPECT_EQ(get_u16(env.data(), 30) & 0x3000, 0x2000) << "NEGA: bit 13 alone";
  EXPECT_EQ(get_u16(env.data(), 4), 2);
  Run("ENV NOEXT");
  EXPECT_EQ(get_u16(qmx_test::LastSentRecord(Call::kSetEnv).data(), 30) & 0x3000, 0);

  // A legacy probe: no external break line, no slow clocks.
  gProbeVariant = 0;
  out = Run("ENV");
  // The heading must be missing altogether, not shown with an empty value.
  EXPECT_EQ(out.find("External Break"), std::string::npos);
  EXPECT_NE(out.find(" Unit type\t= Legacy type\n"), std::string::npos);
  EXPECT_EQ(Run("ENV JTAG1M"), "\n データ指定が誤りです\n");
  // The variant is a global, so it is left at 2 and not at the legacy 0 for whatever runs next.
  gProbeVariant = 2;
}

TEST_F(HardwareSettingsTest, RomListsItsAreasAndRefusesAnAreaOutsideOneToEight) {
  EXPECT_EQ(Run("ROM 9"), "\n データ指定が誤りです\n");
  // With no units of emulation memory the listing is the heading alone.
  EXPECT_EQ(Run("ROM"), "\n No   Addr    Length  Kind  Size    BusSize Write\n");
  // Without units the entry still goes to the probe.
  Run("ROM 2,200000 40000 2M ROM16 BUS32 WREN");
  std::vector<uint8_t> entry = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EMULATION_ROM);
  ASSERT_EQ(entry.size(), QMX_EMULATION_ROM_SIZE);
  EXPECT_EQ(get_u16(entry.data(), QMX_ROM_AREA), 2);
  EXPECT_EQ(get_u32(entry.data(), QMX_ROM_START), 0x200000u);
  EXPECT_EQ(get_u32(entry.data(), QMX_ROM_LENGTH), 0x40000u);
  // The size and the length are separate fields: 2M sends 2 here, while the length stays the 40000
  // typed.
  EXPECT_EQ(get_u16(entry.data(), QMX_ROM_SIZE), 2);
  EXPECT_EQ(get_u16(entry.data(), QMX_ROM_WIDTH), 0x41) << "ROM16 with the writable bit";
  EXPECT_EQ(get_u16(entry.data(), QMX_ROM_BUS), 2);
}

// A probe with two units of emulation memory lists them in ENV and their areas in ROM.
TEST(EmulationMemory, UnitsAndAreasAreListed) {
  v850sim::BoardConfig board = v850sim::DefaultBoard();
  board.emulation_memory_mbytes = {4, 16};
  // This test has no fixture because it needs its own board, and the probe must have that board
  // before the session starts.
  qmx_test::ResetProbe(board);
  EngineSession session;
  session.Start();
  std::string out = session.TypeLinesUtf8({"ENV"});
  EXPECT_NE(out.find(" EMEM No. EMEM Size  ROM Probe\n    1     4Mbytes   Normal\n    2     16Mbytes   Normal\n"),
            std::string::npos)
      << out;
  out = session.TypeLinesUtf8({"ROM 2,200000 40000 2M ROM16 BUS32 WREN"});
  // With units present the listing includes area 1, which was never set, with its defaults; the
  // line changed area 2 alone.
  EXPECT_NE(out.find("\n No   Addr    Length  Kind  Size    BusSize Write\n"
                     "  1 00000000 00000000  8bit 512K  8bit   Disable\n"
                     "  2 00200000 00040000 16bit   2M 32bit   Enable\n"),
            std::string::npos)
      << out;
}

TEST(EventResources, CountsAreClampedToTheTablesAndDefaultWhenUnread) {
  v850sim::BoardConfig board = v850sim::DefaultBoard();
  board.execution_points = 40;
  board.access_points = 2;
  qmx_test::ResetProbe(board);
  EngineSession session;
  session.Start();
  // The board reports 40 execution points, more than the table holds, so the count is cut to 16.
  // Its 2 access points fit and are taken as they are.
  EXPECT_EQ(gExecutionEventPoints, 16u);
  EXPECT_EQ(gAccessEventPoints, 2u);
  qmx_test::FailCall(Call::kGetDataEx, QMX_ERR_DATA_KIND);  // INIT's first data read: the counts
  session.TypeLinesUtf8({"INIT"});
  // When the counts cannot be read, the defaults 8 and 4 replace the earlier 16 and 2; old values
  // are not kept.
  EXPECT_EQ(gExecutionEventPoints, 8u);
  EXPECT_EQ(gAccessEventPoints, 4u);
}

TEST_F(HardwareSettingsTest, PassThroughLinesAndTheSmallCommands) {
  EXPECT_EQ(Run("&ver"), "\nQMX-2000-LX SIM V1.00 ZO85R\n");
  EXPECT_EQ(Run("NC"), "\nInterface 0: QMX-2000-LX connected, CPU code 100\n");
  std::vector<uint8_t> sent = qmx_test::LastSentRecord(Call::kCommand);
  // The command reaches the probe in lower case though it was typed in capitals; NROM below does
  // the same.
  EXPECT_EQ(std::string(sent.begin(), sent.end()), "nc");
  Run("NROM 1");
  sent = qmx_test::LastSentRecord(Call::kCommand);
  EXPECT_EQ(std::string(sent.begin(), sent.end()), "nrom 1");
  // "&" alone asks for lines until "&".
  session_->ClearTranscript();
  session_->TypeLine("&");
  session_->TypeLine("ver");
  session_->TypeLine("&");
  // Each line asked for has the prompt "#". The closing "&" is echoed but not sent on as a
  // command, and the ">" after it shows that the console is back to its own commands.
  EXPECT_EQ(session_->TranscriptUtf8(), "&\n#ver\nQMX-2000-LX SIM V1.00 ZO85R\n#&\n>");

  for (const char* line : {"PROF", "RTM", "RTC", "%ZNQ"}) EXPECT_EQ(Run(line), "\n コマンド エラー\n") << line;
  // ESC is a known command that prints nothing, unlike the four above.
  EXPECT_EQ(Run("ESC"), "\n");

  // PATH shows the prefix that relative names get: the directory and its separator.
  EXPECT_EQ(Run("PATH"), "\n \n");
  EXPECT_EQ(Run("PATH C:\\work"), "\n C:\\work/\n");
  EXPECT_EQ(Run("PATH"), "\n C:\\work/\n");
  // The path already ends in a separator, so no second one is added.
  EXPECT_EQ(Run("PATH /home/w/"), "\n /home/w/\n");
  Run("PATH " + std::string(300, 'd'));
  // The directory is cut to 255 characters and the separator is added after the cut, so the 300
  // typed become 256 in all and the prefix still ends in "/".
  EXPECT_EQ(Run("PATH"), "\n " + std::string(255, 'd') + "/\n");
}

}  // namespace
