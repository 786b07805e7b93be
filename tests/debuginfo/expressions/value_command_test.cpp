// The ? and VAL commands at the console: the type and the value in the debugger's formats, the
// listing of variables by pattern, and the messages.
#include <gtest/gtest.h>

#include <string>

#include "debuginfo/store/symbol_store.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/debuginfo/c_program_fixture.h"

namespace c_program {
namespace {

using ValueCommand = CProgramTest;

TEST_F(ValueCommand, PrintsEachKindOfValue) {
  struct {
    const char* line;
    const char* output;
  } cases[] = {
      {"? i", "\n(int ) -1 (0xFFFFFFFF)\n"},
      {"? s", "\n(short ) -1 (0xFFFF)\n"},
      {"? us", "\n(ushort ) 65535 (0xFFFF)\n"},
      {"? u", "\n(uint ) 2147483648 (0x80000000)\n"},
      {"? c", "\n(char ) 'A'     65 (0x41)\n"},
      {"? nl", "\n(char ) '\\n'    10 (0xA)\n"},
      {"? uc", "\n(uchar ) 'ﾈ'    200 (0xC8)\n"},  // half-width katakana as it is
      {"? b", "\n(bool ) true\n"},
      {"? ll", "\n(long long ) -2 (0xFFFFFFFFFFFFFFFE)\n"},
      {"? ull", "\n(unsigned long long ) 1311768467463790320 (0x123456789ABCDEF0)\n"},
      {"? f", "\n(float ) 1.5\n"},
      {"? d", "\n(double ) -2.25\n"},
      {"? p", "\n(char *) *00101200 \"ab\"\n"},
      {"? np", "\n(char *) *00000000\n"},
      {"? ip", "\n(int *) *00101040\n"},
      {"? arr", "\n(int [3]) @00101040 {1,2,3}\n"},
      {"? str", "\n(char [4]) @00101050 \"ab\\0\\0\"\n"},
      {"? pt", "\n(struct point ) @00101060 {x=5,y=FFFFFFFA}\n"},
      {"? nest", "\n(struct outer ) @00101070 {p= {x=7,y=8},a= {9,A},name=*00101200 \"ab\"}\n"},
      {"? bits", "\n(struct bits ) @001010A0 {lo=9,mid=1D,hi=64}\n"},
      {"? color", "\n(enum Color ) RED  (5)\n"},
      {"? shade", "\n(enum Color )  (9)\n"},
      {"? loc", "\n(char ) 'z'    122 (0x7A)\n"},
      {"? rv", "\n(int ) 77 (0x4D)\n"},
      {"? 1+2", "\n(int ) 3 (0x3)\n"},
      {"? (short)0x12345", "\n(short ) 9029 (0x2345)\n"},
      {"? sizeof(struct outer)", "\n(uint ) 20 (0x14)\n"},
      {"? &pt", "\n(struct point *) *00101060\n"},
      {"? (char*)0x300000", "\n(char *) *00300000 \"\"\n"},  // outside the map: no text, no message
      {"? *(int*)0x300000", "\n(int ) -1 (0xFFFFFFFF)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.output) << c.line;
}

TEST_F(ValueCommand, ValAssignsWhereQuestionMarkRefuses) {
  EXPECT_EQ(Run("? uc=300"), "\n 副作用のある演算子は使用できません\n");
  EXPECT_EQ(Word(kUChar) & 0xFF, 200u);
  EXPECT_EQ(Run("VAL uc=300"), "\n(uchar ) ','     44 (0x2C)\n");
  EXPECT_EQ(Word(kUChar) & 0xFF, 44u);
  EXPECT_EQ(Run("VAL c?(i=1):(u=2)"), "\n(int ) 1 (0x1)\n");
  EXPECT_EQ(Word(kInt), 1u);
  EXPECT_EQ(Word(kUInt), 0x80000000u);
}

TEST_F(ValueCommand, ScopeAfterAComma) {
  EXPECT_EQ(Run("? loc,100030"), "\n(int ) 1234 (0x4D2)\n");  // outside the inner block
  EXPECT_EQ(Run("? loc,zz"), "\n アドレス指定が誤りです\n");
}

TEST_F(ValueCommand, ListsVariablesByPattern) {
  // Scopes from the innermost outward, then the unit's statics, then the globals.
  EXPECT_EQ(Run("? *o*"),
            "\n(char )loc = 'z'    122 (0x7A)"
            "\n(int )loc = 1234 (0x4D2)"
            "\n(enum Color )color = RED  (5)\n");
  EXPECT_EQ(Run("? f?"), "\n(int )fs = 11 (0xB)\n");
  EXPECT_EQ(Run("? nothing*"), "\n Ｃの変数が見つかりません\n");
  // No pattern: every variable of the scope chain, and no statics or globals.
  EXPECT_EQ(Run("?"),
            "\n(short )inner = -5 (0xFFFB)"
            "\n(char )loc = 'z'    122 (0x7A)"
            "\n(int )loc = 1234 (0x4D2)"
            "\n(int )rv = 77 (0x4D)"
            "\n(int )based = 42 (0x2A)"
            "\n(int )st = 7 (0x7)\n");
  EXPECT_EQ(Run("? work"), "\n Ｃの変数が見つかりません\n");
}

// What the views learn of the first pointer or aggregate printed.
TEST_F(ValueCommand, RecordsTheFirstAggregate) {
  struct {
    const char* line;
    uint16_t kind, count, memberCount;
    uint32_t elementSize, totalSize;
  } cases[] = {
      {"? p", kAggregatePointer, 3, 0, 0, 0},
      {"? nest", kAggregateStructure, 3, 3, 0, 0},
      {"? arr", kAggregateArray, 0, 0, 4, 12},
      {"? i", kAggregateNone, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    gAggregateInfo = AggregateInfo{};
    Run(c.line);
    EXPECT_EQ(gAggregateInfo.kind, c.kind) << c.line;
    EXPECT_EQ(gAggregateInfo.count, c.count) << c.line;
    EXPECT_EQ(gAggregateInfo.memberCount, c.memberCount) << c.line;
    EXPECT_EQ(gAggregateInfo.elementSize, c.elementSize) << c.line;
    EXPECT_EQ(gAggregateInfo.totalSize, c.totalSize) << c.line;
  }
  EXPECT_EQ(gAggregateInfo.record.location, 0u);
  Run("? arr");
  EXPECT_EQ(gAggregateInfo.record.location, kArray);
  EXPECT_EQ(gAggregateInfo.record.type, 0x82u);
}

// Where the first printed value came from, for the views that show it.
TEST_F(ValueCommand, RecordsTheValuesSource) {
  struct {
    const char* line;
    uint32_t address;
    int16_t registerFlag;
    uint16_t registerNumber;
  } cases[] = {
      {"? pt.y", kPoint + 4, 0, 0},
      {"? rv", 0, 1, kRegisterLocal},
      {"? nest.name", kRam + 0x1070 + 16, 0, 0},
      {"? based", kBasedLocal, 0, 0},
  };
  for (const auto& c : cases) {
    gValueSource = ValueSource{};
    gValueSource.state = kValueSourcePending;
    Run(c.line);
    EXPECT_EQ(gValueSource.state, kValueSourceRecorded) << c.line;
    EXPECT_EQ(gValueSource.address, c.address) << c.line;
    EXPECT_EQ(gValueSource.registerFlag, c.registerFlag) << c.line;
    EXPECT_EQ(gValueSource.registerNumber, c.registerNumber) << c.line;
  }
  gValueSource = ValueSource{};
  Run("? i");
  EXPECT_EQ(gValueSource.state, 0);  // recorded only when asked for
}

// A listing longer than the console pauses after each page; with a log file open it never does.
TEST_F(ValueCommand, LongListingPagesUnlessLogged) {
  for (int i = 0; i < 200; ++i) ASSERT_EQ(AddSymbol(("_v" + std::to_string(1000 + i)).c_str(), kInt, 0x82), 0);
  SortSymbolsByAddress();
  const std::string prompt = "中断：＾Ｃキー，継続：その他のキー";
  auto lines = [](const std::string& text) {
    size_t n = 0;
    for (size_t p = text.find("(int )v"); p != std::string::npos; p = text.find("(int )v", p + 1)) ++n;
    return n;
  };
  std::string page = Run("? v*");
  ASSERT_NE(page.find(prompt), std::string::npos);
  size_t firstPage = lines(page);
  EXPECT_GT(firstPage, 0u);
  EXPECT_LT(firstPage, 200u);
  session_->ClearTranscript();
  session_->TypeKey(' ');
  std::string next = session_->TranscriptUtf8();  // the next page, then the prompt again
  EXPECT_GE(lines(next), firstPage);
  EXPECT_NE(next.find(prompt), std::string::npos);
  session_->ClearTranscript();
  session_->TypeKey(27);  // Esc ends the listing quietly
  EXPECT_EQ(lines(session_->TranscriptUtf8()), 0u);
  EXPECT_EQ(session_->TranscriptUtf8().find("Ｃの変数"), std::string::npos);

  Run(">x.log");
  std::string logged = Run("? v*");
  Run(">");
  EXPECT_EQ(logged.find(prompt), std::string::npos);
  EXPECT_EQ(lines(logged), 200u);
}

}  // namespace
}  // namespace c_program
