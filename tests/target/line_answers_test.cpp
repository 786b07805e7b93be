// The line of an address and the places of a source line in GCC's -O2 programs
// (tests/debuginfo/data), against what the GNU debugger answers for them: `info line *ADDR`
// against K's line, `break FILE:LINE` against the places a point set by the line is armed at,
// and `run` or `tbreak` against where G stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "platform/probe/qmx_test_control.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

struct LineCase {
  const char* program;
  uint32_t address;
  const char* module;
  uint32_t line;
};

constexpr LineCase kLines[] = {
    // Rows of several lines at one address: the last statement row's line.
    {"recursion-O2.elf", 0x100020, "RECURSION.C", 17},   // 15, 16, 17, then 15 not a statement
    {"recursion-O2.elf", 0x10003E, "RECURSION.C", 17},   // 16, 17, 17
    {"recursion-O2.elf", 0x10004E, "RECURSION.C", 21},   // 22, 21, then 21 not a statement
    {"recursion-O2.elf", 0x100082, "RECURSION.C", 31},   // 26 to 29, 31, then 26 not a statement
    {"p4_statics-O2.elf", 0x100066, "P4_STATICS.C", 20},
    {"p4_statics-O2.elf", 0x10006A, "P4_STATICS.C", 23},  // 22, 23, 23
    {"p4_statics-O2.elf", 0x100070, "P4_STATICS.C", 32},  // 29, 30, 31, 32, then 9 not a statement
    {"p4_statics-O2.elf", 0x10007C, "P4_STATICS.C", 9},
    // Only rows that are no statements: the last row's line, not a header's or another unit's.
    {"p4_statics-O2.elf", 0x100132, "P4_STATICS.C", 51},
    {"p4_statics-O2.elf", 0x100128, "P4_STATICS.C", 41},
    {"p4_statics-O2.elf", 0x10010A, "P4_STATICS.C", 11},
    {"p4_statics-O2.elf", 0x100158, "P4_STATICS.C", 23},
};

struct PlaceCase {
  const char* program;
  const char* line;
  std::vector<uint32_t> places;
  uint32_t stop;  // where G stops, 0 where the GNU debugger's answer does not say
};

const PlaceCase kPlaces[] = {
    // Not 0x10004E: it goes on with the run of the line that begins at 0x10004A, in its block.
    {"recursion-O2.elf", ".recursion.c:21", {0x100032, 0x10004A, 0x100060, 0x1001D4}, 0x10004A},
    // Each of the copies of is_even and is_odd inlined into one another, but not 0x10011A: its
    // copy reaches past the one around it, which holds 0x10010A.
    {"recursion-O2.elf", ".recursion.c:60",
     {0x10010A, 0x100120, 0x10015A, 0x1001A0, 0x1001A8, 0x1001B0, 0x1001B8, 0x1001FA}, 0},
    {"recursion-O2.elf", ".recursion.c:67", {0x1001FA}, 0},
    // second is never called: the copy inlined into main stops.
    {"p4_statics-O2.elf", ".p4_statics.c:34", {0x1000B6, 0x10014E}, 0x10014E},
    {"p4_statics-O2.elf", ".p4_statics.c:41", {0x10014E}, 0},
    // The always-inlined bump: each copy is a block of its own, first's at 0x100066 too.
    {"p4_statics-O2.elf", ".p4_statics.c:12", {0x100066, 0x1000AE, 0x100116, 0x10014E}, 0},
    // Inlined copies that only rows which are no statements separate.
    {"inline_constants-O2.elf", ".inline_constants.c:13", {0x100034, 0x10004E, 0x100078}, 0},
};

class LineAnswersTest : public TargetSessionTest {
 protected:
  // A -XG engine with the program loaded and its target reset.
  void Load(const char* program) {
    session_.reset();  // one engine at a time
    qmx_test::ResetProbe();
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{"-XG"});
    session_->Start();
    WriteTestFile(program, ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/" + program));
    Run(std::string("L ") + program);
  }
  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
  }
  // K's line for the innermost frame, up to the function.
  static std::string FrameLine(const char* module, uint32_t line, uint32_t address) {
    char text[64];
    std::snprintf(text, sizeof text, "\n %-12s:%4u : %08X ", module, line, address);
    return text;
  }
  static uint32_t Pc() { return gTargetRegs[kRowPc]; }
  // The breakpoints armed in the target, in address order.
  static std::vector<uint32_t> Armed() { return qmx_test::Target().breakpoints().addresses(); }
};

TEST_F(LineAnswersTest, KShowsTheLineOfTheAddress) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(testing::Message() << c.program << " " << std::hex << c.address);
    Load(c.program);
    Run("_PC=" + Hex(c.address));
    const std::string k = Run("K");
    EXPECT_EQ(k.find(FrameLine(c.module, c.line, c.address)), 0u) << k;
  }
}

// At a stop K and the code window give the line of the stop's address.
TEST_F(LineAnswersTest, AStopShowsItsLine) {
  Load("p4_statics-O2.elf");
  Run("BP 100132");
  RunToStop("G");
  ASSERT_EQ(Pc(), 0x100132u);
  EXPECT_EQ(Run("K").find(FrameLine("P4_STATICS.C", 51, 0x100132)), 0u);
  EXPECT_STREQ(ShownSourceFile(), "P4_STATICS.C");
  EXPECT_EQ(gPcLine, 51u);
}

// BP's places, where G stops with the point, and where G with the line as its temporary break
// stops, as `break` and `tbreak` do.
TEST_F(LineAnswersTest, APointSetByALineHasItsPlaces) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(c.line);
    Load(c.program);
    ASSERT_TRUE(Armed().empty());
    Run(std::string("BP ") + c.line);
    EXPECT_EQ(Armed(), c.places);
    if (c.stop == 0) continue;
    RunToStop("G");
    EXPECT_EQ(Pc(), c.stop);
    Load(c.program);
    RunToStop(std::string("G ") + c.line);
    EXPECT_EQ(Pc(), c.stop);
    EXPECT_TRUE(Armed().empty());
  }
}

}  // namespace
