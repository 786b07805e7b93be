// Structures with anonymous members, values cut at the line width and shadowed locals of GCC
// -O0 programs (tests/debuginfo/data), at stops where the GNU debugger was asked.
#include <gtest/gtest.h>

#include <string>

#include "debuginfo/lines/watch_lines.h"
#include "tests/target/target_session.h"

namespace {

struct ShapeCase {
  const char* program;
  const char* stop;  // breakpoint address
  int hits;          // G runs until the breakpoint has been reached this often
  const char* command;
  const char* output;
  const char* after = nullptr;  // run once stopped, before the command
};

constexpr ShapeCase kCases[] = {
    // process(&devs[0], 2) at p7_mixed.c:54. The members of the anonymous union in struct device
    // are the structure's own.
    {"p7_mixed-O0.elf", "1001A0", 1, "? d->ival", "\n(int ) 77 (0x4D)\n"},
    {"p7_mixed-O0.elf", "1001A0", 1, "? devs[0].fval", "\n(float ) 1.079e-43\n"},
    {"p7_mixed-O0.elf", "1001A0", 1, "? devs[0]",
     "\n(struct device ) @001002C4 {last= {h= {kind=1,len=4,id=1234},word=12340401,halves= {lo=401,hi=1234},"
     "bytes= \"\\x01\\x044\\x12\"},m=M_AUTO,armed=1,ival=4D,fval=1.079e-43,pos= {x=FFFF,y=9},queue= { {h= {kind=2\n"},
    {"p7_mixed-O0.elf", "1001A0", 1, "? d->nothing", "\n Ｃの変数が見つかりません\n"},
    // fill(&table[0], 1): table[2] is wider than the line; its cut members leave it open.
    {"p1_shapes-O0.elf", "100226", 1, "? table[2]",
     "\n(struct record ) @001003B4 {name= \"\xE3\x81\x82\xE3\x81\x84\\0\\0\\0\\0\\0\\0\\0\\0\",box= {corner= "
     "{ {x=64,y=C8}, {x=FF9C,y=FF38}},fill= (7),layer=FFFFFFFD},v= {i=0,u=0,h= {0,0},b= \"\\0\\0\\0\\0\",f=0},"
     "fl= {ready=1,mode=0,delta=10,wide=FFFFF\n"},
    // In main, an enumeration takes an integer and one of its enumerators.
    {"p1_shapes-O0.elf", "100276", 1, "? colors[0]", "\n(enum color ) GREEN  (5)\n", "VAL colors[0]=5"},
    {"p1_shapes-O0.elf", "100276", 1, "? colors", "\n(enum color [4]) @001003F4 {BLUE,GREEN,BLUE,HUGE}\n",
     "VAL colors[0]=BLUE"},
};

class WatchShapesTest : public TargetSessionTest {
 protected:
  void StopAt(const char* program, const char* stop, int hits, const char* after = nullptr) {
    StopGccProgramAt(FIXTURE_PROGRAMS, program, stop, hits, after);
  }
  // Each line of the Local view with the expression it carries: "text | expression".
  static std::string LocalLines() {
    uint32_t top = 0;
    uint16_t cursor = 0;
    const int count = RefreshLocalLines(&top, &cursor);
    std::string lines;
    for (int n = 0; n < count; ++n) {
      char text[kModelTextSize];
      char expression[kModelExpressionSize];
      GetLocalLineText(text, static_cast<uint16_t>(n));
      GetLocalLineText(expression, static_cast<uint16_t>(n | kExpressionTextIndex));
      lines += std::string(text) + " | " + expression + "\n";
    }
    return lines;
  }
};

// Expands the Local view's line that carries expression (at the next refresh).
void ExpandLocalLine(const std::string& expression) {
  for (uint16_t n = 0; n < gLocalLines.count; ++n) {
    if (expression != gLocalLines.records[n].expression) continue;
    ASSERT_EQ(ToggleLocalLine(1, n), 1) << expression;
    return;
  }
  FAIL() << "no line " << expression;
}

TEST_F(WatchShapesTest, ValuesAgreeWithTheGnuDebugger) {
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.stop + ": " + c.command);
    StopAt(c.program, c.stop, c.hits, c.after);
    EXPECT_EQ(Run(c.command), c.output);
  }
}

// The Local view reaches the anonymous union's members through d, by expressions that work.
TEST_F(WatchShapesTest, LocalLinesNameAnonymousMembersAsTheStructuresOwn) {
  StopAt("p7_mixed-O0.elf", "1001A0", 1);
  LocalLines();
  ExpandLocalLine("d");
  LocalLines();
  ExpandLocalLine("*d");
  const std::string lines = LocalLines();
  EXPECT_NE(lines.find("ival = 77 (0x4D) | d->ival\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" | d->fval\n"), std::string::npos) << lines;
  EXPECT_EQ(Run("VAL d->fval = 1.5"), "\n(float ) 1.5\n");
  EXPECT_EQ(Run("? d->ival"), "\n(int ) 1069547520 (0x3FC00000)\n");
}

// In first's inner block the block's counter hides the function's static: the static's line
// carries no expression, which would name the block's.
TEST_F(WatchShapesTest, AShadowedLocalLineCarriesNoExpression) {
  StopAt("p4_statics-O0.elf", "1000D4", 2);
  const std::string lines = LocalLines();
  EXPECT_EQ(lines,
            "  counter = -1 (0xFFFFFFFF) | counter\n"
            "  n = 2 (0x2) | n\n"
            "  counter = 9 (0x9) | \n"
            "  v = 3 (0x3) | v\n");
}

}  // namespace
