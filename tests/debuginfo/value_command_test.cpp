// The ? and VAL commands at the console: the type and the value in the debugger's formats, the
// listing of variables by pattern, and the messages.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/debuginfo/c_program_fixture.h"

namespace c_program {
namespace {

using ValueCommand = CProgramTest;

// Each row holds a full command line and the complete console answer, so the type in parentheses
// and both newlines are compared as well. Pointers print as * and an address, arrays and structs
// as @ and an address; numbers inside braces are plain hex, so y=FFFFFFFA is -6. The cast row
// keeps 16 bits: 0x12345 becomes 0x2345, which is 9029.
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
      {"? ll", "\n( ) -2 (0xFFFFFFFFFFFFFFFE)\n"},
      {"? ull", "\n( ) 1311768467463790320 (0x123456789ABCDEF0)\n"},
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
  };
  // The command is the failure message, and a failing row does not stop the ones after it.
  for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.output) << c.line;
}

TEST_F(ValueCommand, ValAssignsWhereQuestionMarkRefuses) {
  // The refusal must come before the store: uc still holds 200 afterwards.
  EXPECT_EQ(Run("? uc=300"), "\n 副作用のある演算子は使用できません\n");
  EXPECT_EQ(Word(kUChar) & 0xFF, 200u);
  // VAL does assign, cut to the width of uc: 300 is 0x12C, and the byte kept is 0x2C, 44 or ','.
  EXPECT_EQ(Run("VAL uc=300"), "\n(uchar ) ','     44 (0x2C)\n");
  EXPECT_EQ(Word(kUChar) & 0xFF, 44u);
  // Only the chosen branch may run: c is 65, not zero, so i becomes 1 and u keeps 0x80000000.
  EXPECT_EQ(Run("VAL c?(i=1):(u=2)"), "\n(int ) 1 (0x1)\n");
  EXPECT_EQ(Word(kInt), 1u);
  EXPECT_EQ(Word(kUInt), 0x80000000u);
}

TEST_F(ValueCommand, ScopeAfterAComma) {
  // The address after the comma picks the scope, so the outer int loc is found instead of the
  // inner char.
  EXPECT_EQ(Run("? loc,100030"), "\n(int ) 1234 (0x4D2)\n");  // outside the inner block
  EXPECT_EQ(Run("? loc,zz"), "\n アドレス指定が誤りです\n");
}

TEST_F(ValueCommand, ListsVariablesByPattern) {
  // Scopes from the innermost outward, then the unit's statics, then the globals.
  EXPECT_EQ(Run("? *o*"),
            "\n(char )loc = 'z'    122 (0x7A)"
            "\n(int )loc = 1234 (0x4D2)"
            "\n(enum Color )color = RED  (5)\n");
  // The ? in a pattern stands for exactly one character: fs matches, the float f does not.
  EXPECT_EQ(Run("? f?"), "\n(int )fs = 11 (0xB)\n");
  EXPECT_EQ(Run("? nothing*"), "\n Ｃの変数が見つかりません\n");
  // A name without a wildcard ends in the same message as a pattern with no match.
  EXPECT_EQ(Run("? work"), "\n Ｃの変数が見つかりません\n");
}

}  // namespace
}  // namespace c_program
