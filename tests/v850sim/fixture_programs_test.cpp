// Programs compiled by the GNU toolchain must end with the same result memory as in the
// GNU simulator.
#include <gtest/gtest.h>

#include "platform/v850sim/machine.h"
#include "tests/v850sim/program_image.h"

namespace {

using v850sim::Machine;

// Words where the GNU simulator is wrong, with the value the architecture gives. Its
// 32 x 32 multiply adds the partial products in host longs and loses a carry on 64-bit
// hosts: 0x12345678 * 0x9ABCDEF0 is 0x0B00EA4E_242D2080 (signed: 0xF8CC93D6_242D2080).
struct Correction {
  const char* program;
  size_t index;
  uint32_t value;
};
constexpr Correction kCorrections[] = {
    {"ops", 31, 0xF8CC93D6},  // MUL high word
    {"ops", 33, 0x0B00EA4E},  // MULU high word
};

uint32_t ExpectedWord(const std::string& program, size_t index, uint32_t gnu_value) {
  for (const Correction& c : kCorrections)
    if (program == c.program && index == c.index) return c.value;
  return gnu_value;
}

class FixtureProgram : public testing::TestWithParam<const char*> {};

TEST_P(FixtureProgram, EndsWithTheGnuSimulatorsResults) {
  const std::string name = GetParam();
  const auto image = simtest::ReadProgramImage(simtest::TestDataPath(name + ".load"));
  const auto expected = simtest::ReadExpectedResult(simtest::TestDataPath(name + ".expect"));

  Machine machine(v850sim::DefaultBoard());
  for (const auto& [address, bytes] : image.segments)
    machine.memory().Write(address, bytes.data(), static_cast<uint32_t>(bytes.size()));
  machine.set_pc(image.entry);
  machine.set_sysreg(v850sim::kPsw, 0);  // the GNU simulator starts with PSW 0

  ASSERT_TRUE(machine.Execute(50'000'000, true)) << "did not stop";
  EXPECT_EQ(machine.break_status(), v850sim::kStopHalt);
  EXPECT_EQ(machine.pc(), expected.halt_pc + 4);
  for (size_t i = 0; i < expected.words.size(); ++i) {
    uint8_t b[4];
    machine.memory().Read(expected.results_address + 4 * static_cast<uint32_t>(i), b, 4);
    const uint32_t word = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    EXPECT_EQ(word, ExpectedWord(name, i, expected.words[i])) << name << " results[" << i << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(GnuToolchain, FixtureProgram,
                         testing::Values("ops", "algo", "dbg", "dbg-nostr", "dbg-o1"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
