/*
 * Checks how errors, status words, message boxes and target timeouts reach the user, inside a
 * running engine and outside it. Most tests install small handlers for FS and TASK, start the
 * session and type those commands, so the reporting calls run on the engine side. They then
 * compare the transcript, box lines, beeps and the global words the calls leave behind. Those
 * globals outlive a test, so handlers, seams, clock and leftover words have to be put back.
 */
#include "engine/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_text.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  // Handlers, seams and the clock are globals, so lambdas or a fake clock left installed would
  // still act in the next test.
  void TearDown() override {
    SetCommandHandler(CMD_FS, nullptr);
    SetCommandHandler(CMD_TASK, nullptr);
    gEngineSeams = EngineSeams{};
    host::SetClock(nullptr);
  }
  EngineSession session_;
};

// Carries the error word out of the handler. The start value -5 differs from the expected 1, so a
// handler that never ran shows up.
int16_t gFlagInHandler = -5;

TEST_F(Messages, ReportErrorPrintsAndSetsTheErrorWordAbortOf34ClearsIt) {
  SetCommandHandler(CMD_FS, [] {
    ReportError(MSG_COMMAND_ERROR);
    gFlagInHandler = gErrorFlag;
  });
  SetCommandHandler(CMD_TASK, [] { AbortCommand(MSG_COMMAND_ERROR); });
  session_.Start();
  session_.TypeLine("FS");
  EXPECT_EQ(gFlagInHandler, 1);
  session_.TypeLine("TASK");
  // The message number decides, not the abort: MSG_COMMAND_ERROR leaves the word at 0, while the
  // same call with MSG_DATA_ERROR below leaves 1.
  EXPECT_EQ(gErrorFlag, 0);
  EXPECT_EQ(session_.TranscriptUtf8(), ">FS\n コマンド エラー\n>TASK\n コマンド エラー\n>");
  SetCommandHandler(CMD_TASK, [] { AbortCommand(MSG_DATA_ERROR); });
  session_.TypeLine("TASK");
  EXPECT_EQ(gErrorFlag, 1);
}

TEST_F(Messages, ReportErrorOutsideTheEngineOnlyLeavesTheMessagePending) {
  session_.Start();
  session_.ClearTranscript();
  ReportError(MSG_FILE_NOT_FOUND);
  // The pending word holds the message number plus one, which is the number of its string.
  EXPECT_EQ(gPendingMessage, MSG_FILE_NOT_FOUND + 1);
  EXPECT_EQ(gErrorFlag, 1);
  EXPECT_EQ(session_.Transcript(), "");
  // TearDown does not touch this word, so it is cleared by hand.
  gErrorFlag = 0;
}

TEST_F(Messages, CustomMessageAndMessageBoxMode) {
  SetCommandHandler(CMD_FS, [] {
    // The text has to be in the buffer before the report, because MSG_CUSTOM only says to take it
    // from there.
    std::strcpy(gCustomMessage, "probe says no");
    ReportError(MSG_CUSTOM);
  });
  SetCommandHandler(CMD_TASK, [] {
    // Set only in the second handler, so FS still prints on the console while TASK prints nothing
    // there and fills a box.
    gUseMessageBox = 1;
    ReportError(MSG_FILE_NOT_FOUND);
  });
  session_.Start();
  session_.TypeLine("FS");
  session_.TypeLine("TASK");
  EXPECT_EQ(session_.TranscriptUtf8(), ">FS\nprobe says no\n>TASK\n>");
  EXPECT_EQ(session_.BoxLinesUtf8(), "[box] ORVENTA ERROR: 指定ファイルがありません\n");
}

TEST_F(Messages, ANumberWithoutATextIsAnInternalError) {
  SetCommandHandler(CMD_FS, [] { ReportError(30000); });
  SetCommandHandler(CMD_TASK, [] { ReportError(-3); });
  session_.Start();
  session_.TypeLine("FS");
  session_.TypeLine("TASK");
  EXPECT_EQ(session_.TranscriptUtf8(), ">FS\nＯＲＶＥＮＴＡの内部エラー\n>TASK\nＯＲＶＥＮＴＡの内部エラー\n>");
}

TEST_F(Messages, StatusWordByClass) {
  struct Case {
    int n, statusClass;
    uint16_t code;
    // Class 1 gives 0x8000 plus n + 21: 7 becomes 28, so 0x801C. Class 5 marks the same 28 with
    // 0x4000, class 3 gives 0x2000 plus n + 1, class 0 plain n + 1 and class 4 n itself.
    bool beeps;
  } cases[] = {
      {7, 1, 0x801C, true},   // string 728
      {33, 0, 34, true},      {5, 3, 0x2006, false}, {4096, 4, 4096, true},
      {7, 5, 0x401C, true},   {0, 2, 0x801D, true},  {0, 9, 0, false},
  };
  for (const Case& c : cases) {
    // Without this the last row, which expects 0, would see the 0x801D of the row before it.
    gStatusCode = 0;
    int before = session_.Beeps();
    ReportStatus(c.n, c.statusClass);
    EXPECT_EQ(gStatusCode, c.code) << c.n << "/" << c.statusClass;
    EXPECT_EQ(session_.Beeps() - before, c.beeps ? 1 : 0) << c.n << "/" << c.statusClass;
  }
  EXPECT_EQ(host::Cp932ToUtf8(gMessageText), "現在使用できないコマンドです");  // class 5 loaded it
  // The flag silences one report and is used up by it; the same (7, 1) beeped in the table above.
  gEmuErrorFlag = 1;
  int before = session_.Beeps();
  ReportStatus(7, 1);
  EXPECT_EQ(session_.Beeps(), before);
  EXPECT_EQ(gEmuErrorFlag, 0);
}

// Every status message that the system reports has its text: the status word leads to a string
// of the table (class 1: status text n is string n + 721; class 0: message n is string n + 1).
TEST_F(Messages, EveryReportedStatusHasItsText) {
  struct Case {
    int n, statusClass;
    const char* text;  // nullptr: any text
  } cases[] = {
      {1, 1, "検索文字列が見つかりませんでした"},
      {2, 1, "ｲﾝｽﾍﾟｸﾄできません"},
      {3, 1, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません"},
      {4, 1, "ｳｫｯﾁ登録できません"},
      {7, 1, "現在使用できないコマンドです"},
      {8, 1, nullptr},
      {10, 1, nullptr},
      {11, 1, "電源断がありました"},
      {12, 5, "トレースが終了しました。ブレークをしてください"},
      {1, 0, "\n データ指定が誤りです"},
      {108, 0, "バス／アドレス／マップエラー"},
  };
  for (const Case& c : cases) {
    ReportStatus(c.n, c.statusClass);
    // Turns the status word back into a string number. {11, 1} gives 0x8020, whose low bits 32
    // plus 700 make 732, the same as 11 + 721. A 0x4000 word has its text in gMessageText already,
    // hence -1.
    const int id = (gStatusCode & 0x8000) ? (gStatusCode & 0xFFF) + 700 : (gStatusCode & 0x4000) ? -1 : gStatusCode;
    const std::string text = host::Cp932ToUtf8(id < 0 ? gMessageText : LoadStringText(id));
    EXPECT_FALSE(text.empty()) << c.n << "/" << c.statusClass;
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.n << "/" << c.statusClass;
    }
  }
  gStatusCode = 0;
}

// The leading newline and blanks are stripped, and the word is the bare 0x2000 with no number,
// without a beep.
TEST_F(Messages, StatusTextsWaitForTheFrontEnd) {
  SetCommandHandler(CMD_FS, [] { ReportTextMessage("\n  hello"); });
  session_.Start();
  session_.TypeLine("FS");
  EXPECT_EQ(session_.StatusTexts(), std::vector<std::string>{"hello"});
  EXPECT_EQ(gStatusCode, 0x2000);
  EXPECT_EQ(session_.Beeps(), 0);
}

TEST_F(Messages, ErrorBoxOutsideTheEngineMayOfferToEnd) {
  ShowErrorBox(MSG_INTERNAL_ERROR);
  // With 2 here the box adds the question about ending; the Cancel answer puts the word back to 0.
  gFatalExit = 2;
  ShowErrorBox(0, "\n  broken");
  EXPECT_EQ(session_.BoxLinesUtf8(),
            "[box] ORVENTA ERROR: ＯＲＶＥＮＴＡの内部エラー\n"
            "[box] ORVENTA ERROR: broken\nORVENTAを終了してもよいですか？\n");
  EXPECT_EQ(gFatalExit, 0);  // Cancel is the default
}

TEST_F(Messages, WatchdogOutsideTheEngine) {
  host::FakeClock clock;
  host::SetClock(&clock);
  clock.Advance(100000);
  ClearTimeoutStart();
  SetTimeoutInterval(1000);
  EXPECT_EQ(CheckTargetTimeout(), 0);  // stale start: only re-armed
  clock.Advance(900);
  EXPECT_EQ(CheckTargetTimeout(), 0);
  clock.Advance(5000);
  EXPECT_EQ(CheckTargetTimeout(), 0);  // more than interval + 2000 later: re-armed again
  clock.Advance(1500);
  gPendingMessage = 0;
  // Now 1500 have passed since re-arming, over the interval of 1000 but under 3000, so it counts
  // as a real timeout. Outside the engine that aborts instead of returning 1, so a region must be
  // there to catch it.
  EXPECT_FALSE(RunGuardedRegion(AfterAbort::Skip, [] { CheckTargetTimeout(); }));
  EXPECT_EQ(gPendingMessage, STR_TARGET_HUNG);
}

struct Watch {
  int stops = 0, resets = 0, result = -1;
  bool stopped = false;
  uint16_t pending = 0;
} gWatch;

TEST_F(Messages, WatchdogInsideTheEngineStopsOrResetsTheTarget) {
  // Static, so that the handler lambda can use it without a capture.
  static host::FakeClock clock;
  host::SetClock(&clock);
  gEngineSeams.requestTargetStop = [] { ++gWatch.stops; };
  gEngineSeams.targetStopped = [] { return gWatch.stopped; };
  gEngineSeams.resetEmulator = [] { ++gWatch.resets; };
  SetCommandHandler(CMD_FS, [] {
    SetTimeoutInterval(1000);
    ClearTimeoutStart();
    clock.Advance(10000);
    CheckTargetTimeout();  // arms
    clock.Advance(1500);
    gWatch.result = CheckTargetTimeout();
    gWatch.pending = gPendingMessage;
  });
  session_.Start();
  // Both rounds request one stop. If the target does stop, the program failure is left pending; if
  // not, the emulator is reset and nothing is pending.
  for (bool stopped : {true, false}) {
    gWatch = {};
    gWatch.stopped = stopped;
    session_.TypeLine("FS");
    EXPECT_EQ(gWatch.result, 1);
    EXPECT_EQ(gWatch.stops, 1);
    EXPECT_EQ(gWatch.pending, stopped ? STR_PROGRAM_FAILED : 0);
    EXPECT_EQ(gWatch.resets, stopped ? 0 : 1);
  }
  gPendingMessage = 0;
}

}  // namespace
