// Key input: bindings of key codes and control characters, key strings, key playback (-KEY) and
// recording (-LOG), and the engine driver's key syntax.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_bindings.h"
#include "engine/key_input.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/run_drive.h"
#include "tests/drive/temp_directory.h"

namespace {

// The status text shown when a key is refused during a run. It is UTF-8 here, while the session
// records CP932, so comparisons convert it first.
constexpr const char* kRefusedWhileRunning = "ﾀｰｹﾞｯﾄCPUは実行中です";

// Actions that reached the views, with the prefix flag.
std::vector<std::pair<int, bool>> gViewActions;

// SetUp replaces the view seam after the session member is constructed but does not start the
// session. Each test calls Start itself, so it can first set further seams or the window size.
class KeyInput : public ::testing::Test {
 protected:
  void SetUp() override {
    gViewActions.clear();
    RecordViewActions();
  }
  // A session installs the code view's seams; the views are the test's own here.
  static void RecordViewActions() {
    gKeyActionSeams.viewAction = [](int action, bool prefix, bool) {
      gViewActions.push_back({action, prefix});
      // A result of 0 means the action was taken; -1 would mean that no view wanted it.
      return 0;
    };
  }
  void TearDown() override {
    // Seams and run state are global and outlive the session, so they are put back for the next
    // test.
    gKeyActionSeams = KeyActionSeams{};
    ResetRunState();
  }
  std::string Console() const { return session_.TranscriptUtf8(); }
  std::vector<uint16_t> RequestCodes() const {
    std::vector<uint16_t> codes;
    // Status hints are left out, so a test can compare its requests without counting them.
    for (const auto& r : session_.Requests())
      if (r.code != REQ_STATUS_HINT) codes.push_back(r.code);
    return codes;
  }
  EngineSession session_;
};

TEST_F(KeyInput, KeysPostTheirRequestsToTheFrontEnd) {
  session_.Start();
  struct Case {
    const char* key;
    uint16_t request;
    intptr_t argument;
  };
  // F2 and Ctrl+F2 post the same request and differ in the argument, as do Ctrl+O and Ctrl+B.
  const Case cases[] = {
      {"F2", REQ_CYCLE_WINDOW, 0},      {"Ctrl+F2", REQ_CYCLE_WINDOW, 1}, {"Ctrl+O", REQ_CYCLE_WINDOW, 0},
      {"Ctrl+B", REQ_CYCLE_WINDOW, 1},  {"Shift+F10", REQ_OPTION_DIALOG, 0},
      {"Ctrl+F1", REQ_TOGGLE_MAXIMIZE, 0}, {"Shift+Ins", REQ_PASTE, 0}, {"Ctrl+Ins", REQ_PAGE_COPY, 0},
      {"Shift+Ctrl+Ins", REQ_PAGE_COPY, 0}, {"End", REQ_HELP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    size_t before = session_.Requests().size();
    ASSERT_TRUE(session_.TypeNamedKey(c.key));
    // Each key must post exactly one request, so the count is compared with the one before the
    // key.
    ASSERT_EQ(session_.Requests().size(), before + 1);
    EXPECT_EQ(session_.Requests().back().code, c.request);
    EXPECT_EQ(session_.Requests().back().arg1, c.argument);
  }
  EXPECT_EQ(Console(), ">");
  EXPECT_TRUE(gViewActions.empty());
}

TEST_F(KeyInput, CtrlQPrefixReachesExactlyTheNextKeyAction) {
  // With the cursor bar on, paging and arrow keys go to the views. The browsing tests leave this
  // seam alone, and there the same keys scroll the command window.
  gKeyActionSeams.codeCursorBarOn = [] { return true; };
  session_.Start();
  session_.ClearRecords();  // the scroll bar that start-up's banner set
  session_.TypeNamedKey("Ctrl+J");  // reload layout: only with the prefix
  session_.TypeNamedKey("Ctrl+Q");
  session_.TypeNamedKey("Ctrl+J");
  session_.TypeNamedKey("Ctrl+J");
  // Of three Ctrl+J one has an effect: the first comes without the prefix, the second uses it up,
  // and the third is without it again.
  EXPECT_EQ(RequestCodes(), std::vector<uint16_t>{REQ_RELOAD_LAYOUT});

  session_.TypeNamedKey("Ctrl+Q");
  session_.TypeNamedKey("PgUp");
  session_.TypeNamedKey("PgUp");
  session_.TypeNamedKey("Ctrl+R");
  // PgUp and Ctrl+R are the same action, 16. The prefix marks the first PgUp and is gone for the
  // second.
  const std::vector<std::pair<int, bool>> expected = {{16, true}, {16, false}, {16, false}};
  EXPECT_EQ(gViewActions, expected);
}

TEST_F(KeyInput, KeyCodesAndControlCharactersSelectTheirViewActions) {
  gKeyActionSeams.codeCursorBarOn = [] { return true; };
  session_.Start();
  const char* keys[] = {"PgDn", "Up", "Down", "Home", "F1", "F3", "Shift+F3", "F9", "Ctrl+F10",
                        "Shift+PgDn", "Shift+PgUp", "Ctrl+C", "Ctrl+E", "Ctrl+X", "Ctrl+L", "Ctrl+4"};
  for (const char* k : keys) session_.TypeNamedKey(k);
  // Key codes and control characters meet in the same actions: Ctrl+C, Ctrl+E and Ctrl+X give 17,
  // 18 and 25 just as PgDn, Up and Down do.
  const std::vector<std::pair<int, bool>> expected = {
      {17, false}, {18, false}, {25, false}, {29, false}, {38, false}, {40, false}, {9, false},
      {45, false}, {33, false}, {68, false}, {69, false}, {17, false}, {18, false}, {25, false},
      {20, false}};
  // Shift+F3 is the editor's letter c: it never reaches the views.
  std::vector<std::pair<int, bool>> withoutEditor = expected;
  // Index 6 is the entry {9, false}, which stands in the list for Shift+F3.
  withoutEditor.erase(withoutEditor.begin() + 6);
  EXPECT_EQ(gViewActions, withoutEditor);
}

TEST_F(KeyInput, BrowsingKeysScrollTheCommandWindowBack) {
  // Twelve rejected commands take two lines each, far more than this window holds, so there is
  // text to scroll back to.
  session_.SetWindowRows(10, 6);
  session_.Start();
  for (int i = 0; i < 12; ++i) session_.TypeLine("FS" + std::to_string(i));  // each a command error
  std::string live = session_.CommandWindowUtf8();
  session_.TypeNamedKey("PgUp");
  std::string pageUp = session_.CommandWindowUtf8();
  EXPECT_NE(pageUp, live);
  EXPECT_EQ(pageUp.find(">FS11"), std::string::npos) << pageUp;
  session_.TypeNamedKey("Ctrl+Q");
  session_.TypeNamedKey("PgUp");  // to the start: the banner of start-up
  // Searching backwards from position 0 can match at the very start alone, so this is a test for a
  // prefix.
  EXPECT_EQ(session_.CommandWindowUtf8().rfind(kStartBanner, 0), 0u) << session_.CommandWindowUtf8();
  session_.TypeNamedKey("Down");
  // One line down, the view begins behind the banner's first character, its leading line end.
  EXPECT_EQ(session_.CommandWindowUtf8().rfind(std::string(kStartBanner + 1) + ">FS0\n", 0), 0u) << session_.CommandWindowUtf8();
  session_.TypeNamedKey("Ctrl+Q");
  session_.TypeNamedKey("PgDn");  // to the end
  EXPECT_EQ(session_.CommandWindowUtf8(), live);
  EXPECT_TRUE(gViewActions.empty());
}

TEST_F(KeyInput, ScrollBarEventsOfTheCommandWindowBrowseItsScrollBack) {
  session_.SetWindowRows(10, 6);
  session_.Start();
  for (int i = 0; i < 12; ++i) session_.TypeLine("FS" + std::to_string(i));  // each a command error
  const std::string live = session_.CommandWindowUtf8();
  // Sends one scroll event and returns the window's text. The kind says which window the event
  // belongs to: 11 is the command window, while 12 and 13 are code windows. It has to be set
  // before the event is processed.
  auto post = [this](uint16_t event, uint16_t kind) {
    gGuiEventKind = kind;
    session_.TypeKeyEvent(0, event, 0);
    // A scroll event must not turn into a key for the line editor.
    EXPECT_EQ(gKeyCode, 0);
    return session_.CommandWindowUtf8();
  };
  // From a code window the command window stays at its live end.
  EXPECT_EQ(post(GEV_PAGE_UP, 12), live);
  EXPECT_EQ(post(GEV_TOP, 13), live);
  const std::string pageUp = post(GEV_PAGE_UP, 11);
  EXPECT_NE(pageUp, live);
  EXPECT_EQ(pageUp.find(">FS11"), std::string::npos) << pageUp;
  const std::string start = post(GEV_TOP, 11);
  EXPECT_EQ(start.rfind(kStartBanner, 0), 0u) << start;
  EXPECT_EQ(post(GEV_LINE_DOWN, 11).rfind(std::string(kStartBanner + 1) + ">FS0\n", 0), 0u);
  EXPECT_EQ(post(GEV_LINE_UP, 11), start);
  EXPECT_EQ(post(GEV_THUMB_TRACK, 11), start);  // a drag in progress moves nothing
  // The thumb position runs from 0 at the start of the scroll-back to 1000 at its live end.
  gGuiEventValue = 1000;
  EXPECT_EQ(post(GEV_THUMB_POSITION, 11), live);
  gGuiEventValue = 0;
  EXPECT_EQ(post(GEV_THUMB_POSITION, 11), start);
  gGuiEventValue = 500;  // the window's bottom row shows the middle line of the ring
  const std::string middle = post(GEV_THUMB_POSITION, 11);
  EXPECT_NE(middle.find(">FS5\n"), std::string::npos) << middle;
  EXPECT_EQ(middle.find(">FS8\n"), std::string::npos) << middle;
  EXPECT_NE(post(GEV_PAGE_DOWN, 11), start);
  EXPECT_EQ(post(GEV_BOTTOM, 11), live);
  // The line editor still takes keys afterwards.
  session_.TypeLine("FS12");
  EXPECT_NE(session_.CommandWindowUtf8().find(">FS12"), std::string::npos);
  EXPECT_TRUE(gViewActions.empty());
}

TEST_F(KeyInput, WithoutAViewInspectReportsItsStatusAndRunKeysBeep) {
  // Removes the seams that the session installed when it was constructed, so no view and no run
  // handler is left to take the keys.
  gKeyActionSeams = KeyActionSeams{};
  session_.Start();
  session_.TypeNamedKey("Ctrl+I");
  EXPECT_EQ(gStatusCode, 0x8015 + 2);  // "cannot inspect"
  // The count so far is kept because the check is for one further beep, whatever came before.
  int beeps = session_.Beeps();
  session_.TypeNamedKey("F5");
  EXPECT_EQ(session_.Beeps(), beeps + 1);
  EXPECT_EQ(Console(), ">");
}

TEST_F(KeyInput, RunKeysStartTheirRunWithKeyModeOffAndAreRefusedWhileRunning) {
  // Static because the seam's lambda has no captures. It is cleared for each run of the test,
  // since it would keep its contents.
  static std::vector<std::pair<int, uint16_t>> runs;
  runs.clear();
  // Records the key mode at the moment of the request: it is 0 while the run starts and back at 1
  // once the key has been handled.
  gKeyActionSeams.runRequest = [](int kind) { runs.push_back({kind, gKeyMode}); };
  session_.Start();
  for (const char* k : {"F5", "Ctrl+F5", "F7", "F8", "F10"}) session_.TypeNamedKey(k);
  const std::vector<std::pair<int, uint16_t>> expected = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(gKeyMode, 1);
  ResetRunState();
  ChangeRunState(kRunRunning);
  // Drops the earlier status texts, so that the refusal is the one text left to compare.
  session_.ClearRecords();
  session_.TypeNamedKey("F5");
  // Still the five runs from before: the refused F5 never reached the run seam.
  EXPECT_EQ(runs.size(), 5u);
  EXPECT_EQ(session_.StatusTexts(), std::vector<std::string>{host::Utf8ToCp932(kRefusedWhileRunning)});
}

TEST_F(KeyInput, InsertModeKeyIsRefusedWhileTheTargetRuns) {
  gKeyActionSeams.viewAction = [](int, bool, bool) { return -1; };  // no view takes it
  struct Case {
    // Left puts the cursor on the B. If Ctrl+V switches to overwriting, the J replaces the B and
    // the echo is "J"; if it is refused, the J is inserted and the B is drawn again behind it,
    // giving "JB".
    uint16_t runState;
    const char* shown;  // from the cursor on, after J B Left Ctrl-V J Enter
  } cases[] = {{kRunStopped, "J"}, {kRunRunning, "JB"}};  // overwriting, still inserting
  for (const Case& c : cases) {
    EngineSession session;
    session.Start();
    if (c.runState == kRunRunning) {  // an endless loop, "br .", in external RAM
      const uint8_t loop[] = {0x85, 0x05};
      ASSERT_TRUE(qmx_test::LoadBytes(0x1FF000, loop, sizeof loop));
      // Points the program counter at the loop just loaded, so G runs it and the target stays
      // running.
      session.TypeLine("_PC=1FF000");
      session.TypeLine("G");
      ASSERT_EQ(gRunState, kRunRunning);
      // The busy message comes after a number of polls; let it come first, so that it does not
      // take the status the refusal is checked by.
      for (int i = 0; i < 100 && session.StatusTexts().empty(); ++i) session.Tick();
      ASSERT_FALSE(session.StatusTexts().empty());
    }
    session.TypeText("JB");  // no command begins with J
    session.TypeNamedKey("Left");
    session.ClearRecords();
    session.TypeNamedKey("Ctrl+V");
    const bool refused = c.runState != kRunStopped;
    const std::vector<std::string> refusal = {host::Utf8ToCp932(kRefusedWhileRunning)};
    // The stopped case expects no status text whatever, so the switch itself is silent.
    EXPECT_EQ(session.StatusTexts(), refused ? refusal : std::vector<std::string>{}) << c.shown;
    session.ClearTranscript();
    session.TypeLine("J");
    EXPECT_EQ(session.TranscriptUtf8(), std::string(c.shown) + "\n コマンド エラー\n>");
    // Esc asks for the stop of the loop, which would not end by itself.
    if (refused) session.TypeKey(27);
  }
}

TEST_F(KeyInput, EscWhileTheTargetRunsAsksForTheStopAndIsNotDelivered) {
  static int stops;
  stops = 0;
  gKeyActionSeams.stopRunningTarget = [] { ++stops; };
  gEngineSeams.pollTargetAtCaret = nullptr;  // the run is only pretended: nothing may poll it
  session_.Start();
  // Typed before the run begins, so there is an unfinished line that a delivered Esc could
  // disturb.
  session_.TypeText("JB");
  ResetRunState();
  ChangeRunState(kRunRunning);
  session_.TypeNamedKey("Esc");
  EXPECT_EQ(stops, 1);
  ResetRunState();
  session_.TypeKey('\r');
  // Enter still runs the whole JB: the Esc was used up by the stop and did not touch the line.
  EXPECT_EQ(Console(), ">JB\n コマンド エラー\n>");
}

TEST_F(KeyInput, ShiftCtrlFunctionKeyTypesItsKeyString) {
  session_.Start();
  // Key strings are numbered from 0, so number 2 belongs to F3. The CR in the string acts as Enter
  // and runs the command.
  SetKeyString(2, "FS\r");
  session_.TypeNamedKey("Shift+Ctrl+F3");
  EXPECT_EQ(Console(), ">FS\n コマンド エラー\n>");
  session_.ClearTranscript();
  session_.TypeNamedKey("Shift+Ctrl+F4");  // empty: nothing
  EXPECT_EQ(Console(), "");
  EXPECT_TRUE(gViewActions.empty());
}

TEST_F(KeyInput, KeyStringIsCutToTheQueueBufferAtACharacterBoundary) {
  std::string text(1022, 'A');
  text += "\x82\xa0";  // a double-byte character across the 1023-byte limit
  SetKeyString(0, text.c_str());
  // 1022 letters and the two-byte character make 1024 bytes, one over the limit. Cutting at 1023
  // would leave half a character, so it is dropped whole.
  EXPECT_EQ(std::string(KeyStringText(0)), std::string(1022, 'A'));
  SetKeyString(1, std::string(5000, 'B').c_str());
  // Without a double-byte character at the cut the full 1023 bytes are used.
  EXPECT_EQ(std::string(KeyStringText(1)).size(), 1023u);
}

TEST_F(KeyInput, QuitEventEndsTheEngine) {
  session_.Start();
  session_.Quit();
  EXPECT_TRUE(session_.Ended());
  EXPECT_EQ(gInterpreterStatus, kStatusEnded);
}

TEST_F(KeyInput, QuitEventEndsTheEngineWhereverItWaitsAndKeepsTheSettings) {
  host::FakeClock clock;  // WAIT sleeps on it
  host::SetClock(&clock);
  for (const char* waiting : {"MLIST", "WAIT"}) {
    SCOPED_TRACE(waiting);
    // Removes the settings file of the previous round, so the check at the end reads what this
    // session wrote.
    std::filesystem::remove("QOVNB85EX.DAT");
    EngineSession session;
    session.Start();
    session.SetWindowRows(4, 3);  // MLIST pauses after two names
    for (const char* name : {"{J1", "{J2", "{J3"}) {
      session.TypeLine(name);
      session.TypeLine("}");
    }
    session.TypeLine(waiting);
    // The command is still waiting here, so the quit below reaches the engine in the middle of it.
    ASSERT_FALSE(session.Ended());
    session.Quit();
    EXPECT_TRUE(session.Ended());
    // The settings contain the command typed last, which shows they were saved at this quit and
    // not earlier.
    EXPECT_NE(ReadTestFile("QOVNB85EX.DAT").find(waiting), std::string::npos);
  }
  // The clock is local to the test, so the global pointer to it is cleared before it goes away.
  host::SetClock(nullptr);
}

// ---- Key playback and recording files. ----

TEST(KeyPlayback, LinesAreTypedWithCrLfOrLfOnlyLineEnds) {
  // In the third file a lone CR ends FS, and JB is entered although no line end follows it. A
  // command file would leave that last line waiting for Enter.
  for (const char* file : {"FS\r\nJB\r\n", "FS\nJB\n", "FS\rJB"}) {
    SCOPED_TRACE(file);
    WriteTestFile("keys.txt", file);
    EXPECT_EQ(RunEngineDrive("-KEY keys.txt", ""),
              ">FS\n コマンド エラー\n>JB\n コマンド エラー\n>\n");
  }
}

TEST(KeyPlayback, PlaybackThenTheFrontEndsKeys) {
  // The second, empty line is played as a bare Enter and gives one more prompt before JB arrives
  // from standard input.
  WriteTestFile("keys.txt", "FS\r\n\r\n");
  EXPECT_EQ(RunEngineDrive("-KEY keys.txt", "JB\n"),
            ">FS\n コマンド エラー\n>\n>JB\n コマンド エラー\n>\n");
}

TEST(KeyPlayback, LongLineIsCutTo129Characters) {
  std::string line(200, 'J');
  WriteTestFile("keys.txt", line + "\r\nFS\r\n");
  // The 71 characters beyond the limit are discarded and do not begin another line, so FS runs by
  // itself.
  EXPECT_EQ(RunEngineDrive("-KEY keys.txt", ""),
            ">" + std::string(129, 'J') + "\n コマンド エラー\n>FS\n コマンド エラー\n>\n");
}

TEST_F(KeyInput, CodeLinesDeliverWholeKeyEvents) {
  // F1 with no shift; Ctrl-Q (character 17 with Ctrl); PgUp; then a malformed line.
  WriteTestFile("keys.txt", "*CODE 0 98 0\r\n*code 16 0 17\r\n*CODE 0 55 0\r\n*CODE 0,98,0\r\n");
  EngineSession session({"-KEY", "keys.txt"});
  // Constructing the second session installed its seams over those from SetUp, so the recorder is
  // set again before Start plays the file.
  RecordViewActions();
  gKeyActionSeams.codeCursorBarOn = [] { return true; };
  session.Start();
  // F1 gives action 38. Ctrl+Q gives none itself but marks the PgUp behind it, hence {16, true}.
  // The line with commas is neither delivered as a key nor typed as text, so the console shows
  // just the prompt.
  const std::vector<std::pair<int, bool>> expected = {{38, false}, {16, true}};
  EXPECT_EQ(gViewActions, expected);
  EXPECT_EQ(session.TranscriptUtf8(), ">");
}

TEST(KeyPlayback, DelaysCountFrontEndTicks) {
  // The first value is the wait before a line and the second the wait before each further key: J
  // comes at tick 2, B at tick 3 and Enter at tick 4.
  WriteTestFile("keys.txt", "*TM_MAX 2\r\n*TM_KEY 1\r\nJB\r\n");
  EngineSession session({"-KEY", "keys.txt"});
  session.Start();
  EXPECT_EQ(session.TranscriptUtf8(), ">");
  session.Tick(1);
  EXPECT_EQ(session.TranscriptUtf8(), ">");
  session.Tick(1);  // the line starts after two ticks
  EXPECT_EQ(session.TranscriptUtf8(), ">J");
  session.Tick(1);  // one tick before each further key
  EXPECT_EQ(session.TranscriptUtf8(), ">JB");
  session.Tick(1);
  EXPECT_EQ(session.TranscriptUtf8(), ">JB\n コマンド エラー\n>");
}

TEST(KeyPlayback, AQuitDuringAPlaybackDelayKeepsTheSettings) {
  // The delay of 100 ticks outlasts the driver's input, so the quit arrives before 'late' is
  // typed.
  WriteTestFile("keys.txt", "PF 'first'\r\n*TM_MAX 100\r\nPF 'late'\r\n");
  // The typed line waits behind the playback; the quit comes during the delay.
  EXPECT_EQ(RunEngineDrive("-KEY keys.txt", "PF 'typed'\n"), ">PF 'first'\nfirst\n>\n");
  // The directory is new for each test, so a file with contents can only come from this run.
  EXPECT_FALSE(ReadTestFile("QOVNB85EX.DAT").empty());
}

TEST(KeyPlayback, AQuitDuringABusyLoopOfPlaybackKeepsTheSettings) {
  host::FakeClock clock;  // WAIT sleeps on it
  host::SetClock(&clock);
  // Longer than the session resumes a busy engine: start-up returns with WAIT still waiting.
  WriteTestFile("keys.txt", "WAIT 4000000\r\n");
  {
    // The inner block destroys the session before the settings are read and before the clock it
    // uses is taken away.
    EngineSession session({"-KEY", "keys.txt"});
    session.Start();
    ASSERT_FALSE(session.Ended());
    session.Quit();
    EXPECT_TRUE(session.Ended());
  }
  EXPECT_FALSE(ReadTestFile("QOVNB85EX.DAT").empty());
  host::SetClock(nullptr);
}

TEST(KeyPlayback, ZeroDelaysTypeWithoutTicks) {
  WriteTestFile("keys.txt", "*TM_MAX 0\n*TM_KEY 0\nFS\n");
  // The driver's input contains no ticks, so with any delay left in force FS would not have been
  // typed.
  EXPECT_EQ(RunEngineDrive("-KEY keys.txt", ""), ">FS\n コマンド エラー\n>\n");
}

TEST(KeyPlayback, MissingFileLeavesTheKeyboard) {
  // Playback that cannot start is passed over without a message, and standard input is typed as
  // usual.
  EXPECT_EQ(RunEngineDrive("-KEY none.txt", "FS\n"), ">FS\n コマンド エラー\n>\n");
}

TEST(KeyRecording, EveryKeyBecomesAThreeByteRecord) {
  RunEngineDrive("-LOG rec.bin", "A\n\\key Shift+Up Ctrl+Q F5\n");
  // A record is shift state, key code and character, the same order as in a *CODE line. Ctrl+Q is
  // 10 hex, 0, 11 hex, and F5 is 0, 66 hex, 0. The explicit lengths are needed because the records
  // contain NUL bytes, which would end a plain literal.
  const std::string expected = std::string("\0\0A", 3) + std::string("\0\0\r", 3) +
                               std::string("\x01\x3a\0", 3) + std::string("\x10\0\x11", 3) +
                               std::string("\0\x66\0", 3);
  EXPECT_EQ(ReadTestFile("rec.bin"), expected);
}

// ---- The engine driver's input syntax. ----

TEST(EngineDriveSyntax, EscapesTypeTextKeysAndTicks) {
  int exitCode = -1;
  // The text after \type and the keys after \key join into one line, F and S and Enter, with ticks
  // in between that type nothing. A doubled backspace-free escape, two backslashes, types a single
  // one.
  std::string out = RunEngineDrive("", "\\type F\n\\tick 3\n\\key S Enter\n\\\\X\n", &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, ">FS\n コマンド エラー\n>\\X\n コマンド エラー\n>\n");
}

TEST(EngineDriveSyntax, UnknownEscapeOrKeyStopsWithStatus2) {
  for (const char* input : {"\\frob\nFS\n", "\\key Meta+X\nFS\n", "\\tick x\n"}) {
    SCOPED_TRACE(input);
    int exitCode = -1;
    // Input stops at the bad line, so the FS behind the first two is never typed.
    EXPECT_EQ(RunEngineDrive("", input, &exitCode), ">\n");
    EXPECT_EQ(exitCode, 2);
  }
}

}  // namespace
