// The small built-in commands typed at the console: PRMPT, N, H, OPTION, TIME, VER, HELP, MEM,
// UPUSH, UPOP and UEND.
#include <gtest/gtest.h>

#include <string>

#include "codeview/code_listing.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/small_commands.h"
#include "platform/host/host_clock.h"
#include "tests/drive/engine_session.h"

namespace {

// Types command lines into an engine session and checks the console text or the engine globals
// they leave behind. SetUp starts a session and empties the transcript; Run then types one line
// and cuts off its echo and the prompt after it, so a silent command yields an empty string and
// printed output begins with a newline. What Run cannot show is read from the globals or from the
// session's recorded requests. The globals outlive the session, so a changed one is put back in
// TearDown or at the end of the test.
class SmallCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.Start();
    session_.ClearTranscript();
  }
  void TearDown() override {
    gCaseSensitive = 1;
    gBannerTexts = {};
  }
  // What the console showed for one line, without its echo and the prompt that follows.
  std::string Run(const std::string& line) {
    // Without this, find could stop at the echo of an earlier, identical line.
    session_.ClearTranscript();
    session_.TypeLine(line);
    std::string text = session_.TranscriptUtf8();
    size_t start = text.find(line);
    text = start == std::string::npos ? text : text.substr(start + line.size());
    size_t prompt = text.rfind('\n');
    return prompt == std::string::npos ? text : text.substr(0, prompt);
  }
  EngineSession session_;
};

constexpr const char* kHeader = "\n          oct           dec       hex      asc      float";
constexpr const char* kDataError = "\n データ指定が誤りです";
constexpr const char* kCommandError = "\n コマンド エラー";

TEST_F(SmallCommands, PromptTakesTheFirstCharacterAboveBlank) {
  // Blanks alone name no character, so the prompt stays as it was.
  Run("PRMPT   ");
  EXPECT_EQ(gPromptChar, '>');
  Run("PRMPT #x");
  EXPECT_EQ(gPromptChar, '#');
  // Run would cut the prompt off, so the whole transcript is compared here.
  session_.ClearTranscript();
  session_.TypeLine("MEM");
  EXPECT_EQ(session_.TranscriptUtf8(), "MEM\n#");
  Run("PRMPT >");
}

TEST_F(SmallCommands, RadixIsSixteenOrTenAndNothingElse) {
  EXPECT_EQ(Run("N 8"), kDataError);
  EXPECT_EQ(gRadix, 16);
  // The operand is read as decimal even while the radix is 16; read as hex, it would select 16
  // again.
  EXPECT_EQ(Run("N 10"), "");
  EXPECT_EQ(gRadix, 10);
  // With radix 10 the operand is ten: octal 12, hex A.
  EXPECT_EQ(Run("H 10"), std::string(kHeader) + "\n      00000000012           10  0000000A  '....'  1.401298e-044");
  EXPECT_EQ(Run("n16"), "");
  EXPECT_EQ(gRadix, 16);
}

TEST_F(SmallCommands, CalculatorRows) {
  struct Case {
    const char* line;
    std::string output;
  } cases[] = {
      {"H 10", std::string(kHeader) + "\n      00000000020           16  00000010  '....'  2.242078e-044"},
      {"H 41424344", std::string(kHeader) + "\n      10120441504   1094861636  41424344  'ABCD'  1.214142e+001"},
      {"H 3F800000", std::string(kHeader) + "\n      07740000000   1065353216  3F800000  '?...'  1.000000e+000"},
      {"H 1,2", std::string(kHeader) + "\n + :  00000000003            3  00000003  '....'  4.203895e-045" +
                    "\n - :  37777777777           -1  FFFFFFFF  '....'          -nan" +
                    "\ndouble: 2.121995791953404e-314"},
      {"H 3FF00000,0", std::string(kHeader) + "\n + :  07774000000   1072693248  3FF00000  '?...'  1.875000e+000" +
                           "\n - :  07774000000   1072693248  3FF00000  '?...'  1.875000e+000" +
                           "\ndouble: 1.000000000000000e+000"},
      {"H", kDataError},
      {"H 1,2,3", kDataError},
      {"H 1 2", kDataError},
  };
  // Two operands give sum, difference and a double whose high word is the first operand:
  // 3FF00000,0 is 3FF0000000000000, which is 1.0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.output);
  }
}

TEST_F(SmallCommands, OptionSwitchesCaseSensitivityAndRefusesTheRest) {
  // Switching off first makes the refusals below visible: a wrongly accepted line could move the
  // value back to 1.
  EXPECT_EQ(Run("OPTION OFF"), "");
  EXPECT_EQ(gCaseSensitive, 0);
  for (const char* line : {"OPTION", "OPTION ONE", "OPTION 1", "OPTION ON,OFF"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), kDataError);
    EXPECT_EQ(gCaseSensitive, 0);
  }
  EXPECT_EQ(Run("option on"), "");
  EXPECT_EQ(gCaseSensitive, 1);
}

TEST_F(SmallCommands, TimeShowsTheLapSinceClear) {
  host::FakeClock clock;
  clock.SetTimeOfDay(((9 * 60 + 30) * 60) * 1000);
  host::SetClock(&clock);
  EXPECT_EQ(Run("TIME CLR"), "\n09:30:00.000  (LapTime= 0.000 sec)");
  clock.Advance(2345);
  EXPECT_EQ(Run("TIME"), "\n09:30:02.345  (LapTime= 2.345 sec)");
  // The fake clock lives on this function's stack, so it must be unhooked before the test returns.
  host::SetClock(nullptr);
}

TEST_F(SmallCommands, VerPrintsTheVersionTextsAndTheProbeBanner) {
  gBannerTexts = {"ORVENTA-ZO85R-LX", "1.2.3", "(C) someone"};
  std::string text = Run("VER");
  EXPECT_EQ(text.rfind("\nORVENTA-ZO85R-LX  Version 1.2.3\n(C) someone\n", 0), 0u) << text;
  EXPECT_NE(text.find("QMX"), std::string::npos) << text;
}

TEST_F(SmallCommands, HelpAsksForTheCommandsTopic) {
  struct Case {
    const char* line;
    intptr_t context;
  } cases[] = {  // the first name that begins the text: N for "nosuch"
      {"HELP", 0}, {"HELP db 100", 0xA3 - 0x80}, {"help exit", 0xAE - 0x80}, {"HELP ~", 0}, {"HELP nosuch", 0xCC - 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The index of the first request the line will cause; the ASSERT_GT below keeps the lookup in
    // range.
    size_t before = session_.Requests().size();
    session_.TypeLine(c.line);
    ASSERT_GT(session_.Requests().size(), before);
    EXPECT_EQ(session_.Requests()[before].code, REQ_HELP);
    EXPECT_EQ(session_.Requests()[before].arg1, c.context);
  }
}

TEST_F(SmallCommands, AddressStackKeepsTheLastEight) {
  // Start-up shows disassembly at the PC: the stack takes it at once.
  EXPECT_EQ(Run("UPUSH"), "");
  // Takes off the entry that the bare UPUSH stored, so that UEND finds the stack empty below.
  EXPECT_EQ(Run("UPOP"), "");
  Run("U 100");
  EXPECT_EQ(Run("UEND"), kCommandError);  // empty
  // UPUSH stores the current view address and then moves: UPUSH 200 stores 0x100. Nine pushes meet
  // eight places.
  for (int i = 2; i <= 10; ++i) Run("UPUSH " + std::to_string(i) + "00");  // 0x200 ... 0x1000
  // The view stands at 0x1000; the stack holds 0x200 ... 0x900, 0x100 was dropped.
  EXPECT_EQ(gCodeViewAddress, 0x1000u);
  Run("UEND");
  EXPECT_EQ(gCodeViewAddress, 0x900u);
  // UEND goes to the newest entry without removing it, so a repeat lands on 0x900 again and the
  // first UPOP still returns it.
  Run("UEND");
  EXPECT_EQ(gCodeViewAddress, 0x900u);
  for (uint32_t expected = 0x900; expected >= 0x200; expected -= 0x100) {
    EXPECT_EQ(Run("UPOP"), "");
    EXPECT_EQ(gCodeViewAddress, expected);
  }
  EXPECT_EQ(Run("UPOP"), kCommandError);
  Run("V");
}

}  // namespace
