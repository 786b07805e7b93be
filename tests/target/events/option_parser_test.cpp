// A settings command's grammar is its option table: command lines typed at the console, and the
// variables they leave behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "platform/host/host_text.h"
#include "target/events/option_tables.h"
#include "tests/drive/engine_session.h"

namespace {

struct Settings {
  uint8_t kinds;       // IE 1, DR 2
  uint16_t mode;       // REAL 0, SLOW 1
  uint32_t address;
  uint32_t data, dataMask;
  uint16_t asid;       // 0xFFFF any
  uint32_t count;
  uint32_t address2;
  uint8_t size;        // BYTE 1, WORD 2
  uint32_t wide[2], wideMask[2];
  uint32_t longLow, longHigh;
  uint8_t delay;
  uint8_t small, smallMask;
  uint16_t trigger;
  uint32_t triggerAddress;
  uint32_t ratio[2];
};
Settings s;
int gApplyCalls = 0;

int TriggerRoutine(DialogControls*, uint32_t, int mode, uint32_t) {
  s.trigger = gOptionPositive;
  return gOptionPositive ? kSettingsNextTakesValue : 1;
}
int RefuseRoutine(DialogControls*, uint32_t, int, uint32_t) { return 0; }
int ApplyRoutine(DialogControls*, uint32_t item, int mode, uint32_t) {
  ++gApplyCalls;
  return item == 10 && mode == SETTINGS_APPLY ? 1 : 0;
}

const OptionItem kTable[] = {
    {"IE", 0, nullptr, OPT_BITS8, 0, &s.kinds, nullptr, 0x01, nullptr},
    {"DR", 0, nullptr, OPT_BITS8, 0, &s.kinds, nullptr, 0x02, nullptr},
    {"REAL", 0, nullptr, OPT_RADIO16, 0, &s.mode, nullptr, 0, nullptr},
    {"SLOW", 0, nullptr, OPT_RADIO16, 0, &s.mode, nullptr, 1, nullptr},
    {nullptr, 0, nullptr, OPT_HEX32, 0, &s.address, nullptr, 0, nullptr},
    {nullptr, 0, nullptr, OPT_MASKED32, 0, &s.data, nullptr, 0, &s.dataMask},
    {"ASID", 0, nullptr, OPT_OFF16, OPTF_TAKES_NEXT, &s.asid, nullptr, 0xFFFF, nullptr},
    {nullptr, 0, nullptr, OPT_HEX16, 0, &s.asid, nullptr, 0, nullptr},
    {"COUNT", 0, nullptr, OPT_DEC32, 0, &s.count, nullptr, 0, nullptr},
    {"SMALL", 0, nullptr, OPT_MASKED8, 0, &s.small, nullptr, 0, &s.smallMask},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr},
    {nullptr, 0, nullptr, OPT_HEX32, 0, &s.address2, nullptr, 0, nullptr},
    {"BYTE", 0, "Byte", OPT_CHOICE8, 0, &s.size, nullptr, 1, nullptr},
    {"WORD", 0, "Word", OPT_CHOICE8, 0, &s.size, nullptr, 2, nullptr},
    {"WIDE", 0, nullptr, OPT_MASKED64, 0, s.wide, nullptr, 0, s.wideMask},
    {"LONG", 0, nullptr, OPT_HEX64, 0, &s.longLow, nullptr, 0, &s.longHigh},
    {"DELAY", 0, nullptr, OPT_DEC8, 0, &s.delay, nullptr, 0, nullptr},
    {"RATIO", 0, nullptr, OPT_DOUBLE, 0, &s.ratio[0], nullptr, 0, &s.ratio[1]},
    {"TRG", 0, nullptr, OPT_CALLBACK, 0, nullptr, TriggerRoutine, 0, nullptr},
    {nullptr, 0, nullptr, OPT_HEX32, OPTF_SETS_PREVIOUS, &s.triggerAddress, nullptr, 0, nullptr},
    {"NG", 0, nullptr, OPT_CALLBACK, 0, nullptr, RefuseRoutine, 0, nullptr},
    {nullptr, 10, nullptr, OPT_CALLBACK, 0, nullptr, ApplyRoutine, 0, nullptr},
};
constexpr uint16_t kCount = sizeof kTable / sizeof kTable[0];

int gParseResult = -1;

class OptionParser : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCommandHandler(CMD_BH, [] { gParseResult = ParseOptionTable(kCount, kTable); });
    session_.Start();
  }
  void TearDown() override { SetCommandHandler(CMD_BH, nullptr); }

  // Types "BH <tail>" over a fresh set of variables; returns what the console showed after it.
  std::string Run(const std::string& tail) {
    s = Settings{};
    s.asid = 0xFFFF;
    gApplyCalls = 0;
    gParseResult = -1;
    session_.ClearTranscript();
    session_.TypeLine("BH " + tail);
    std::string out = session_.TranscriptUtf8();
    size_t echo = std::string("BH " + tail).size();
    return out.substr(echo, out.size() - echo - 2);  // without the echo and the last "\n>"
  }
  EngineSession session_;
};

TEST_F(OptionParser, KeywordsNegationAndSwitches) {
  struct Case {
    const char* tail;
    uint8_t kinds;
    uint16_t mode, asid;
    uint8_t size;
  } cases[] = {
      {"IE DR", 3, 0, 0xFFFF, 0},
      {"ie dr !IE", 2, 0, 0xFFFF, 0},   // case-insensitive; "!" clears the bits
      {"IE,WORD", 1, 0, 0xFFFF, 2},     // a keyword ends at ","; WORD is in the next group
      {"SLOW REAL WORD", 0, 0, 0xFFFF, 2},
      {"ASID 3", 0, 0, 3, 0},           // the keyword hands the value to the next item
      {"ASID=1F", 0, 0, 0x1F, 0},
      {"ASID 3 !ASID", 0, 0, 0xFFFF, 0},  // "!" stores the off value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.tail), "") << c.tail;
    EXPECT_EQ(gParseResult, 1) << c.tail;
    EXPECT_EQ(s.kinds, c.kinds) << c.tail;
    EXPECT_EQ(s.mode, c.mode) << c.tail;
    EXPECT_EQ(s.asid, c.asid) << c.tail;
    EXPECT_EQ(s.size, c.size) << c.tail;
  }
}

TEST_F(OptionParser, PositionalValuesAndGroups) {
  struct Case {
    const char* tail;
    uint32_t address, data, dataMask, address2;
    uint16_t asid;
  } cases[] = {
      {"1000 55", 0x1000, 0x55, 0xFFFFFFFF, 0, 0xFFFF},
      {"1000 55X5 7", 0x1000, 0x5505, 0xFFFFFF0F, 0, 7},  // the third positional is ASID's value
      {"1000,2000", 0x1000, 0, 0, 0x2000, 0xFFFF},        // "," moves to the next group
      {",2000", 0, 0, 0, 0x2000, 0xFFFF},
      {"1000 @10X1", 0x1000, 9, 0xFFFFFFFD, 0, 0xFFFF},
      {"IE 10+20 DR", 0x30, 0, 0, 0, 0xFFFF},             // expressions as values
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.tail), "") << c.tail;
    EXPECT_EQ(s.address, c.address) << c.tail;
    EXPECT_EQ(s.data, c.data) << c.tail;
    EXPECT_EQ(s.dataMask, c.dataMask) << c.tail;
    EXPECT_EQ(s.address2, c.address2) << c.tail;
    EXPECT_EQ(s.asid, c.asid) << c.tail;
  }
  // After the last group a "," wraps round to the first one.
  Run("1,2,3");
  EXPECT_EQ(s.address, 3u);
  EXPECT_EQ(s.address2, 2u);
}

TEST_F(OptionParser, ValueTypesAndPExpressions) {
  Run("COUNT 10 DELAY 200");
  EXPECT_EQ(s.count, 10u);  // decimal items read decimal numbers
  EXPECT_EQ(s.delay, 200u);
  Run("COUNT P 10");
  EXPECT_EQ(s.count, 0x10u);  // a P expression is an argument expression, radix 16
  Run("COUNT P:1+1");
  EXPECT_EQ(s.count, 2u);
  Run("DELAY P 1234");
  EXPECT_EQ(s.delay, 0x34u);  // cut to the byte the variable holds

  Run("SMALL X5");
  EXPECT_EQ(s.small, 0x05u);
  EXPECT_EQ(s.smallMask, 0x0Fu);
  Run("SMALL @1X");
  EXPECT_EQ(s.small, 2u);
  EXPECT_EQ(s.smallMask, 0xFEu);

  Run("WIDE 1234567X90abcdef");
  EXPECT_EQ(s.wide[1], 0x12345670u);
  EXPECT_EQ(s.wideMask[1], 0xFFFFFFF0u);
  EXPECT_EQ(s.wide[0], 0x90ABCDEFu);
  EXPECT_EQ(s.wideMask[0], 0xFFFFFFFFu);
  Run("WIDE 5X");
  EXPECT_EQ(s.wide[1], 0u);
  EXPECT_EQ(s.wideMask[1], 0xFFFFFFFFu);
  EXPECT_EQ(s.wide[0], 0x50u);
  EXPECT_EQ(s.wideMask[0], 0xFFFFFFF0u);

  Run("LONG 123456789abcdef0");
  EXPECT_EQ(s.longHigh, 0x12345678u);
  EXPECT_EQ(s.longLow, 0x9ABCDEF0u);

  Run("RATIO 2.5");
  uint64_t bits = (static_cast<uint64_t>(s.ratio[0]) << 32) | s.ratio[1];
  double ratio;
  std::memcpy(&ratio, &bits, sizeof ratio);
  EXPECT_EQ(ratio, 2.5);
}

TEST_F(OptionParser, CallbacksAndTheApplyCallback) {
  EXPECT_EQ(Run(""), "");
  EXPECT_EQ(gApplyCalls, 1);  // once, also for an empty tail
  EXPECT_EQ(gParseResult, 1);

  Run("TRG 4000");
  EXPECT_EQ(s.trigger, 1u);
  EXPECT_EQ(s.triggerAddress, 0x4000u);  // the callback asked for the next value
  Run("!TRG");
  EXPECT_EQ(s.trigger, 0u);
  EXPECT_EQ(gApplyCalls, 1);
  Run(",5000");
  EXPECT_EQ(s.triggerAddress, 0u);
  EXPECT_EQ(s.address2, 0x5000u);
  Run(",5000 6000");
  EXPECT_EQ(s.triggerAddress, 0x6000u);
  EXPECT_EQ(s.trigger, 1u);  // a positional value with flag 0x40 switches its callback on
}

TEST_F(OptionParser, ErrorsReportMessage1AndKeepWhatWasStored) {
  const char* bad[] = {
      "NG",          // a callback refusing its keyword
      "1 2 3 4",     // no positional item left in the group
      "IE ZZZZ",     // a value that does not evaluate
      "COUNT",       // a keyword without its value
      "LONG 12345678123456789",  // more than 16 hex digits
      "IE1",         // no keyword "IE1"; not a value either
      "DELAY 256",   // values outside their fields
      "ASID 10000",
      "COUNT -1",
      "COUNT 4294967296",
      "SMALL 1FF",
      ",5000 6000 7000",  // a value past the last positional item: the apply callback takes none
  };
  for (const char* tail : bad) {
    EXPECT_EQ(Run(tail), "\n データ指定が誤りです") << tail;
    EXPECT_EQ(gParseResult, 0) << tail;
    EXPECT_EQ(gApplyCalls, 0) << tail;
  }
  Run("IE 1000 2000 3 4");
  EXPECT_EQ(s.kinds, 1u);
  EXPECT_EQ(s.address, 0x1000u);
  EXPECT_EQ(s.asid, 3u);
}

TEST(MatchOptionKeyword, WordEnds) {
  struct Case {
    const char* keyword;
    const char* text;
    int result;
    size_t consumed;
  } cases[] = {
      {"IP1", "IP1 X", 0, 3},  {"IP1", "ip1", 0, 3},      {"IP1", "IP1X", 1, 0},
      {"IP1", "IP1=5", 0, 3},  {"IP1", "IP1,5", 0, 3},    {"IP1", ",IP1", 0, 4},
      {"EP", "EP:3", 0, 3},    {"IP1", "IP1:3", 1, 0},    {"IP1", "IP1\x82\xa0", 1, 0},
      {"", "IP1", 1, 0},       {"IP1", "IP", 1, 0},
  };
  for (const Case& c : cases) {
    gLexPos = c.text;
    EXPECT_EQ(MatchOptionKeyword(c.keyword), c.result) << c.keyword << " / " << c.text;
    EXPECT_EQ(static_cast<size_t>(gLexPos - c.text), c.consumed) << c.keyword << " / " << c.text;
  }
}

// The bus trace settings' table as data: the same rows give the printer its texts.
struct BusTrace {
  uint16_t enabled;
  uint16_t display;
} gBus;
std::string gDisplayBoth, gDisplayNWire, gDisplayBus;
std::string Cp932(const char* utf8) { return host::Utf8ToCp932(utf8); }

int BusTraceApply(DialogControls*, uint32_t, int, uint32_t) { return 1; }

const OptionItem* BusTraceTable() {
  static const std::string both = Cp932("N-Wireとﾊﾞｽﾄﾚｰｽ"), nwire = Cp932("N-Wireのみ"), bus = Cp932("ﾊﾞｽﾄﾚｰｽのみ");
  static const OptionItem table[] = {
      {"ENABLE", 4160, nullptr, OPT_BITS16, 0, &gBus.enabled, nullptr, 1, nullptr},
      {"BOTH", 4161, both.c_str(), OPT_CHOICE16, 0, &gBus.display, nullptr, 0, nullptr},
      {"NWIRE", 4161, nwire.c_str(), OPT_CHOICE16, 0, &gBus.display, nullptr, 1, nullptr},
      {"BUSTRACE", 4161, bus.c_str(), OPT_CHOICE16, 0, &gBus.display, nullptr, 2, nullptr},
      {nullptr, 10, nullptr, OPT_CALLBACK, 0, nullptr, BusTraceApply, 0, nullptr},
  };
  return table;
}

// Print mode: the texts come from the table's rows.
void PrintBusTrace() {
  const OptionItem* table = BusTraceTable();
  ConsolePrintf("\n BusTrace Mode  = %s\n", OptionItemChecked(table[0]) ? "Enable (ENABLE)" : "Disable (!ENABLE)");
  const OptionItem* shown = FindSelectedOption(5, table, &gBus.display);
  ConsolePrintf(" Trace Display  = %s (%s)\n", shown ? shown->label : "", shown ? shown->keyword : "");
}

TEST(OptionPrint, BusTraceLinesFromItsTable) {
  SetCommandHandler(CMD_BTRC, [] {
    if (ParseOptionTable(5, BusTraceTable())) PrintBusTrace();
  });
  EngineSession session;
  session.Start();
  gBus = {};
  session.ClearTranscript();
  session.TypeLine("BTRC ENABLE NWIRE");
  EXPECT_EQ(session.TranscriptUtf8(),
            "BTRC ENABLE NWIRE\n BusTrace Mode  = Enable (ENABLE)\n Trace Display  = N-Wireのみ (NWIRE)\n>");
  session.ClearTranscript();
  session.TypeLine("BTRC !ENABLE BUSTRACE");
  EXPECT_EQ(session.TranscriptUtf8(),
            "BTRC !ENABLE BUSTRACE\n BusTrace Mode  = Disable (!ENABLE)\n Trace Display  = ﾊﾞｽﾄﾚｰｽのみ (BUSTRACE)\n>");
  SetCommandHandler(CMD_BTRC, nullptr);
}

}  // namespace
