// Every global of GCC's test program, loaded with L and printed with ?, holds the value its
// initialiser gives (dbgmain.c of the fixture programs).
#include <gtest/gtest.h>

#include <string>

#include "tests/debuginfo/dbg_values.h"
#include "tests/target/target_session.h"

namespace {

const std::string kData = ORV_DEBUGINFO_DATA;

class GccValues : public TargetSessionTest, public testing::WithParamInterface<const char*> {};

TEST_P(GccValues, GlobalsHoldTheirInitialisers) {
  Start();
  WriteTestFile(GetParam(), ReadTestFile(kData + "/" + GetParam()));
  Run(std::string("L ") + GetParam());
  for (const auto& c : kDbgGlobalValues) EXPECT_EQ(Run(c.line), c.output) << GetParam() << ": " << c.line;
}

INSTANTIATE_TEST_SUITE_P(Programs, GccValues, testing::Values("dbg.elf", "dbg-nostr.elf"));

}  // namespace
