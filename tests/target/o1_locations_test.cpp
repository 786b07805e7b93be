// Where GCC's -O1 (and -O2) puts variables, against what the GNU debugger prints at the same stops
// of programs in tests/debuginfo/data: a structure local that lives in pieces across registers or
// in one register, the statics of a function that exists only inlined, variables given as
// constants, and a function placed outside its unit's address range.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "debuginfo/lines/inspect_lines.h"
#include "debuginfo/expressions/value_formatter.h"
#include "debuginfo/lines/watch_lines.h"
#include "engine/console_output.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

struct O1Case {
  const char* program;
  const char* stop;  // breakpoint address
  int hits;          // G runs until the breakpoint has been reached this often
  const char* command;
  const char* output;
  const char* after = nullptr;  // run once stopped, before the command
};

constexpr const char* kNotFound = "\n Ｃの変数が見つかりません\n";
constexpr const char* kDataError = "\n データ指定が誤りです\n";

constexpr O1Case kCases[] = {
    // modify exists only as an abstract entry, inlined into main (wt1.c:99): its statics are
    // seen inside the inlined body...
    {"wt1-o1.elf", "10010E", 1, "? calls", "\n(int ) 0 (0x0)\n"},
    {"wt1-o1.elf", "10010E", 1, "? keep.xy[0]", "\n(short ) 9 (0x9)\n"},
    // ...and nowhere else, not in h1, the function read just before it (wt1.c:111).
    {"wt1-o1.elf", "10003E", 1, "? calls", kNotFound},
    {"wt1-o1.elf", "10003E", 1, "? keep", kNotFound},
    // walk(p, 2) at walk+48: local.first and local.gap[1] have no place, local.second is in r6
    // and local.gap[0] in r7.
    {"wt2-o1.elf", "100050", 3, "? depth", "\n(int ) 2 (0x2)\n"},
    {"wt2-o1.elf", "100050", 3, "? local",
     "\n(struct pair ) {first=????,second=*00100124,gap= {2,????}}\n"},
    {"wt2-o1.elf", "100050", 3, "? local.second", "\n(struct node *) *00100124\n"},
    {"wt2-o1.elf", "100050", 3, "? local.gap[0]", "\n(int ) 2 (0x2)\n"},
    {"wt2-o1.elf", "100050", 3, "? local.first", kNotFound},
    {"wt2-o1.elf", "100050", 3, "? local.gap[1]", kNotFound},
    {"wt2-o1.elf", "100050", 3, "? &local", kNotFound},
    // A block's `int counter = -1` is a constant: it hides first's static counter (9 there) and
    // has no place.
    {"p4_statics-O1.elf", "100064", 2, "? counter", "\n(int ) -1 (0xFFFFFFFF)\n"},
    {"p4_statics-O1.elf", "100064", 2, "? &counter", kNotFound},
    {"p4_statics-O1.elf", "100064", 2, "VAL counter=5", kDataError},
    // A number names no variable at all.
    {"p4_statics-O1.elf", "100064", 2, "VAL 5=3", kNotFound},
    // Constants of the inlined modify, each shown by its own type.
    {"wt1-o1.elf", "10010E", 1, "? luc", "\n(uchar ) '\xEF\xBE\x88'    200 (0xC8)\n"},
    {"wt1-o1.elf", "10010E", 1, "? lsc", "\n(char ) '\\x9C' -100 (0x9C)\n"},
    {"wt1-o1.elf", "10010E", 1, "? lus", "\n(ushort ) 60000 (0xEA60)\n"},
    {"wt1-o1.elf", "10010E", 1, "? lss", "\n(short ) -30000 (0x8AD0)\n"},
    {"wt1-o1.elf", "10010E", 1, "? lui", "\n(uint ) 3000000000 (0xB2D05E00)\n"},
    {"wt1-o1.elf", "10010E", 1, "? lk", "\n(enum  ) K_BIG  (1000)\n"},
    // At first's entry the inlined bump starts too: its static is in memory, not in r6.
    {"p4_statics-O1.elf", "100020", 2, "? hits", "\n(int ) 1 (0x1)\n"},
    // A union in one register piece: every member is read from the register's bytes.
    {"p1_shapes-O1.elf", "100108", 1, "? lv",
     "\n(union value ) {i=305419897,u=305419897,h= {22137,4660},b= {121,86,52,18},f=5.69046e-28}\n", "N 10"},
    {"p1_shapes-O1.elf", "100108", 1, "? lv.h[1]", "\n(short ) 4660 (0x1234)\n", "N 10"},
    // main of -O2 lies in .text.startup, outside its unit's range: its unit's statics are seen.
    {"p4_statics-O2.elf", "10014E", 2, "? counter", "\n(int ) 100 (0x64)\n"},
    // "caf\xe9" ends in a Shift-JIS lead byte: the NUL after it ends the string all the same.
    {"wt1-o1.elf", "10010E", 1, "? strs[1]", "\n(char *) *00100242 \"caf\\xE9\"\n"},
    // A field of an 8-byte unit that GCC places by a negative offset and bit offset.
    {"wide_bitfield.elf", "100040", 1, "? gbl", "\n(struct bl ) @0010007C {lu3=5}\n"},
    {"wide_bitfield.elf", "100040", 1, "? gbl.lu3", "\n(unsigned long long ) 5 (0x5)\n"},
    // Bit fields of signed short and char units carry their sign in their own top bit.
    {"bit_fields-O0.elf", "100336", 1, "? lbs",
     "\n(struct bs ) @001FFFD6 {hs3=-3,hu4=15,hs9=-256,cs2=-2,cu6=63,cs7=-60,flag=true,hs15=-16000}\n", "N 10"},
    {"bit_fields-O0.elf", "100336", 2, "? lbs.hs9", "\n(short ) -255 (0xFF01)\n"},
    {"bit_fields-O0.elf", "100336", 1, "? lbs.cs2", "\n(char ) '\\xFE'  -2 (0xFE)\n"},
    // A field of an enumeration with a negative enumerator carries its sign in its own top bit
    // and shows the enumerator's name; one of an enumeration without keeps its bits.
    {"bit_field_arrays-O0.elf", "10034E", 1, "? gpix[3].s", "\n(enum sgn ) MINUS1  (-1)\n"},
    {"bit_field_arrays-O0.elf", "10034E", 1, "? lp",
     "\n(struct pix [3]) @001FFFD4 { {r=1F,g=20,c=RED,s=MINUS2,a=7}, {r=1E,g=21,c=GREEN,s=MINUS1,a=6}, "
     "{r=1D,g=22,c=BLUE,s=ZERO,a=5}}\n"},
    // Such a field takes an enumerator: its two bits, and nothing around them, change.
    {"bit_field_arrays-O0.elf", "10034E", 1, "? gpix[3]", "\n(struct pix ) @0010043C {r=1,g=1F,c=BLACK,s=MINUS2,a=4}\n",
     "VAL gpix[3].s=MINUS2"},
    // Another enumeration's enumerator is refused as other stores are.
    {"bit_field_arrays-O0.elf", "10034E", 1, "VAL gpix[3].c=ZERO", kDataError},
    // A field of an 8-byte unit that lies in one word (its second) is stored there, its neighbours
    // kept, and takes part in arithmetic with its sign.
    {"bit_field_arrays-O0.elf", "10034E", 1, "? gst", "\n(struct straddle ) @00100440 {lo=3FFFFFFF,mid=3E8,hi=5}\n",
     "VAL gst.hi=5"},
    {"bit_field_arrays-O0.elf", "10034E", 1, "VAL gst.hi=-7", "\n(long long ) -7 (0xFFFFFFFFFFFFFFF9)\n"},
    {"bit_field_arrays-O0.elf", "10034E", 1, "? gst.hi+1", "\n(long long ) -499999 (0xFFFFFFFFFFF85EE1)\n"},
    // One-byte enumerations (-fshort-enums): their arrays list the elements by name, not as a string.
    {"short_enums-O0.elf", "100076", 1, "? gsc", "\n(enum sc [5]) @001000F6 {SC_MIN,SC_NEG,SC_ZERO,SC_MAX, (-7)}\n"},
    {"short_enums-O0.elf", "100076", 1, "? gh", "\n(struct holder ) @001000FE {tag=UC_B,store= {SC_NEG,SC_MAX,SC_MIN}}\n"},
    {"short_enums-O0.elf", "100076", 1, "? loc", "\n(enum uc [2]) @001FFFE2 {UC_A,UC_B}\n"},
    // A caller's line is that of its call: fill's return address 0x10005C begins line 74.
    {"p1_shapes-O1.elf", "10017C", 1, "K",
     "\n P1_SHAPES.C : 100 : 00100154 _main+22()\n P1_SHAPES.C :  73 : 0010005C _fill+18(rec=*001001D4,n=1)\n"
     "                   : 0010017C _memcpy(00000000,00000000,00000000,00000000,00000000,00000000,00000000,00000000,"
     "00000000,00000000)\n"},
    // A double in two registers that are no pair: its low word in r27, its high word in r26.
    {"mixed-O2.elf", "100074", 1, "? t", "\n(double ) 1.5\n"},
    {"mixed-O2.elf", "100074", 2, "? t", "\n(double ) -4.25\n"},
    {"mixed-O2.elf", "100074", 1, "VAL t=2.0", kDataError},
};

// The Local view's lines, one a line.
std::string LocalLines() {
  uint32_t top = 0;
  uint16_t cursor = 0;
  const int count = RefreshLocalLines(&top, &cursor);
  std::string lines;
  for (int n = 0; n < count; ++n) {
    char text[200];
    GetLocalLineText(text, static_cast<uint16_t>(n));
    lines += std::string(text) + "\n";
  }
  return lines;
}

class O1LocationsTest : public TargetSessionTest {
 protected:
  void StopAt(const O1Case& c) { StopGccProgramAt(FIXTURE_PROGRAMS, c.program, c.stop, c.hits, c.after); }
};

TEST_F(O1LocationsTest, ValuesAgreeWithTheGnuDebugger) {
  for (const O1Case& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.stop + ": " + c.command);
    StopAt(c);
    EXPECT_EQ(Run(c.command), c.output);
  }
}

// The Local view shows the pieces' members as ? does; an Inspect view of the whole names no place,
// not that of its first member.
TEST_F(O1LocationsTest, LocalAndInspectViewsOfAStructureInPieces) {
  StopAt(kCases[5]);
  std::string lines = LocalLines();
  ValueRecord r;
  char line[kCaptureBufferSize];
  gCurrentScope = gTargetRegs[kRowPc];
  FormatExpressionLine(0, r, line, "local");
  EXPECT_STREQ(line, " (struct pair )local = {first=????,second=*00100124,gap= {2,????}}");
  EXPECT_NE(gValueSource.state, kValueSourceRecorded);
  EXPECT_NE(lines.find("+local = {first=????,second=*00100124,gap= {2,????}}\n"), std::string::npos) << lines;
  // Expanded, each member is a line of its own, read at its piece.
  ToggleLocalLine(1, 3);  // local
  LocalLines();
  ToggleLocalLine(1, 6);  // local.gap
  lines = LocalLines();
  EXPECT_NE(lines.find(" -local = {first=????,second=*00100124,gap= {2,????}}\n"
                       "    first = ????\n"
                       "   +second = *00100124\n"
                       "   -gap = {2,????}\n"
                       "      [0] = 2 (0x2)\n"
                       "      [1] = ????\n"),
            std::string::npos)
      << lines;
}

// A constant is listed in the Local view by its own scope, with no place, and cannot be changed;
// the static it hides is listed too, from its own scope.
TEST_F(O1LocationsTest, LocalViewListsConstants) {
  StopAt(kCases[11]);  // in first's inner block
  const uint16_t flags = gLocalViewFlags;
  gLocalViewFlags |= kLocalShowLocation;
  const std::string lines = LocalLines();
  gLocalViewFlags = flags;
  gCurrentScope = gTargetRegs[kRowPc];
  EXPECT_EQ(IsReadOnlyExpression("(counter)"), 1);  // Inspect offers no change
  EXPECT_EQ(IsReadOnlyExpression("(n)"), 0);
  EXPECT_EQ(lines,
            "  [       ] counter = -1 (0xFFFFFFFF)\n"
            "  [     R6] n = 2 (0x2)\n"
            "  [100160   ] counter = 9 (0x9)\n"
            "  [    R11] v = 3 (0x3)\n");
}

// Constants of floating, 8-byte and structure type, given as blocks, DW_FORM_data8 and
// DW_FORM_sdata, are read from their bytes (inline_constants.c:29 at -O1 and -O2).
TEST_F(O1LocationsTest, ConstantsOfEveryTypeAreReadFromTheirBytes) {
  const struct {
    const char* command;
    const char* output;
  } constants[] = {
      {"? kf", "\n(float ) 2.5\n"},
      {"? kd", "\n(double ) -0.125\n"},
      {"? kll", "\n(long long ) 20015998343868 (0x123456789ABC)\n"},
      {"? kull", "\n(unsigned long long ) 18446744073709551600 (0xFFFFFFFFFFFFFFF0)\n"},
      {"? kp", "\n(struct pt ) {x=3,y=-4}\n"},
      {"? kp.y", "\n(int ) -4 (0xFFFFFFFC)\n"},
      {"? ki", "\n(int ) -77 (0xFFFFFFB3)\n"},
  };
  const std::pair<const char*, const char*> stops[] = {{"inline_constants-O1.elf", "1000DA"},
                                                      {"inline_constants-O2.elf", "1000E4"}};
  for (const auto& [program, stop] : stops) {
    StopGccProgramAt(FIXTURE_PROGRAMS, program, stop, 1, "N 10");
    for (const auto& c : constants) EXPECT_EQ(Run(c.command), c.output) << program << ": " << c.command;
  }
}

// A variable in pieces has no one place to be changed at: Inspect does not offer it, and an
// assignment is refused.
TEST_F(O1LocationsTest, AVariableInPiecesIsNotChanged) {
  StopGccProgramAt(FIXTURE_PROGRAMS, "mixed-O2.elf", "100074", 1);
  gCurrentScope = gTargetRegs[kRowPc];
  EXPECT_EQ(IsReadOnlyExpression("(t)"), 1);
  EXPECT_EQ(EvaluateAssignment("(t)=2.0"), 0);
  EXPECT_EQ(Run("? t"), "\n(double ) 1.5\n");
}

// The Local and Inspect views show the signed fields by the formatter ? uses.
TEST_F(O1LocationsTest, SignedBitFieldsInTheLocalAndInspectViews) {
  StopGccProgramAt(FIXTURE_PROGRAMS, "bit_fields-O0.elf", "100336", 1, "N 10");
  const std::string lines = LocalLines();
  EXPECT_NE(lines.find("lbs = @001FFFD6 {hs3=-3,hu4=15,hs9=-256,cs2=-2,cu6=63,cs7=-60,flag=true,hs15=-16000}\n"),
            std::string::npos)
      << lines;
  ValueRecord r;
  char line[kCaptureBufferSize];
  gCurrentScope = gTargetRegs[kRowPc];
  FormatExpressionLine(0, r, line, "lbs.hs15");
  EXPECT_STREQ(line, " (short )lbs.hs15 = -16000 (0xC180)");
}

// The Local and Inspect views list an array of one-byte enumerations by name as ? does.
TEST_F(O1LocationsTest, OneByteEnumerationArraysInTheLocalAndInspectViews) {
  StopGccProgramAt(FIXTURE_PROGRAMS, "short_enums-O0.elf", "100076", 1);
  const std::string lines = LocalLines();
  EXPECT_NE(lines.find("loc = @001FFFE2 {UC_A,UC_B}\n"), std::string::npos) << lines;
  ValueRecord r;
  char line[kCaptureBufferSize];
  gCurrentScope = gTargetRegs[kRowPc];
  FormatExpressionLine(0, r, line, "guc");
  EXPECT_STREQ(line, " (enum uc [3])guc = @001000FB {UC_A,UC_B,UC_C}");
}

}  // namespace
