// Test programs built by the GNU toolchain, with the result memory the GNU simulator
// produced for them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace simtest {

struct ProgramImage {
  uint32_t entry = 0;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;
};

struct ExpectedResult {
  uint32_t results_address = 0;
  std::vector<uint32_t> words;
  uint32_t halt_pc = 0;  // address of the HALT instruction
};

// Path of a file in the simulator tests' data folder.
std::string TestDataPath(const std::string& name);
// NAME.load: "entry X", then "@ADDRESS" lines each followed by lines of hex bytes.
ProgramImage ReadProgramImage(const std::string& path);
// The PT_LOAD segments of a 32-bit little-endian ELF executable (their file bytes) and its
// entry point; throws on a file that is not one or whose headers point outside it.
ProgramImage ReadElfProgram(const std::string& path);
// NAME.expect: "results ADDRESS N", N words, "pc ADDRESS".
ExpectedResult ReadExpectedResult(const std::string& path);

}  // namespace simtest
