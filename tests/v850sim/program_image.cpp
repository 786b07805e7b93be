#include "tests/v850sim/program_image.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace simtest {

std::string TestDataPath(const std::string& name) { return std::string(SIM_TEST_DATA) + "/" + name; }

ProgramImage ReadProgramImage(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  ProgramImage image;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("entry ", 0) == 0) {
      image.entry = static_cast<uint32_t>(std::stoul(line.substr(6), nullptr, 16));
    } else if (!line.empty() && line[0] == '@') {
      image.segments.push_back({static_cast<uint32_t>(std::stoul(line.substr(1), nullptr, 16)), {}});
    } else {
      for (size_t i = 0; i + 1 < line.size(); i += 2)
        image.segments.back().second.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
  }
  return image;
}

ExpectedResult ReadExpectedResult(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  ExpectedResult result;
  std::string word;
  size_t count = 0;
  in >> word >> std::hex >> result.results_address >> std::dec >> count;
  for (size_t i = 0; i < count; ++i) {
    uint32_t value;
    in >> std::hex >> value;
    result.words.push_back(value);
  }
  in >> word >> std::hex >> result.halt_pc;
  return result;
}

}  // namespace simtest
