// Events and access breaks on a small program against the stops the GNU simulator's trace of it
// gives: each case's settings typed at the console, then G after G (some cases type commands
// again before each later G), and the PC after each stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "target/probe/registers.h"
#include "tests/target/target_session.h"

namespace {

struct StopCase {
  std::string name;
  std::vector<std::string> commands;
  std::string stops;  // the PC after each G, in hex
  std::vector<std::string> again;  // typed before each G after the first
};

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    out.push_back(text.substr(from, at - from));
  out.push_back(text.substr(from));
  return out;
}

std::vector<StopCase> ReadCases() {
  std::ifstream in(std::string(TARGET_TEST_DATA) + "/events/cases.tsv");
  std::vector<StopCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Split(line, "\t");
    if (fields.size() != 3 && fields.size() != 4) {
      ADD_FAILURE() << line;
      continue;
    }
    cases.push_back({fields[0], Split(fields[1], "; "), fields[2],
                     fields.size() == 4 ? Split(fields[3], "; ") : std::vector<std::string>{}});
  }
  return cases;
}

class EventStopTable : public TargetSessionTest {};

TEST_F(EventStopTable, EachGStopsWhereTheSimulatorsTraceSays) {
  const std::vector<StopCase> cases = ReadCases();
  ASSERT_EQ(cases.size(), 46u);
  WriteTestFile("ev.elf", ReadTestFile(std::string(TARGET_TEST_DATA) + "/events/ev.elf"));
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    session_.reset();  // every case starts from the board's defaults
    qmx_test::ResetProbe();
    Start();
    Run("L ev.elf");
    for (const std::string& command : c.commands) Run(command);
    std::string stops;
    for (size_t i = 0; i < Split(c.stops, " ").size(); ++i) {
      if (i > 0)
        for (const std::string& command : c.again) Run(command);
      RunToStop("G");
      char pc[16];
      std::snprintf(pc, sizeof pc, "%s%X", i ? " " : "", gTargetRegs[kRowPc]);
      stops += pc;
    }
    EXPECT_EQ(stops, c.stops);
  }
}

// Point 1 of an AFTER pair hits at the trap handler in the third pass of the loop: the writes
// before it do not stop; after a reset the pair waits for point 1 again.
TEST_F(EventStopTable, AResetForgetsThatPointOneOfAnAfterPairHit) {
  WriteTestFile("ev.elf", ReadTestFile(std::string(TARGET_TEST_DATA) + "/events/ev.elf"));
  Start();
  Run("L ev.elf");
  Run("BH ABP1 100070 IE");
  Run("BH ABP2 100400 0 0 FFFFFFFF DW");
  Run("BH AFTER");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RunToStop("G");
    EXPECT_EQ(gTargetRegs[kRowPc], 0x100032u);
    EXPECT_EQ(gTargetRegs[20], 3u) << "the pass after the trap";
    Run("RESET");
    Run("L ev.elf");
  }
}

}  // namespace
