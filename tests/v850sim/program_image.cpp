/*
 * Turns test program files and their expected results into the plain structs the simulator tests
 * use. Programs come either from a hex text listing or straight from an ELF executable, and both
 * routes yield the same ProgramImage of an entry point plus address-and-bytes segments in file
 * order. The readers share no state, and each throws std::runtime_error when its file cannot be
 * opened.
 */
#include "tests/v850sim/program_image.h"

#include <cstring>
#include <fstream>
#include <iterator>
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
      // Two digits make one byte, so "0a1b" appends 0x0a and 0x1b to the latest '@' segment.
      // Testing i + 1 skips an unpaired last character and adds nothing for an empty line.
      for (size_t i = 0; i + 1 < line.size(); i += 2)
        image.segments.back().second.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
  }
  return image;
}

namespace {

// Builds the value from the highest byte down: bytes 34 12 with size 2 give 0x1234.
uint32_t Little(const std::vector<uint8_t>& b, size_t at, int size) {
  if (at + size > b.size()) throw std::runtime_error("ELF header outside the file");
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

}  // namespace

ProgramImage ReadElfProgram(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The literal is split because \x would otherwise take the E as another hex digit. The 52 bytes
  // are the full ELF32 header, covering the fixed-offset reads below.
  if (file.size() < 52 || std::memcmp(file.data(), "\x7f" "ELF\x01\x01", 6) != 0)
    throw std::runtime_error(path + " is no 32-bit little-endian ELF file");
  constexpr uint32_t kLoad = 1;
  ProgramImage image;
  image.entry = Little(file, 24, 4);
  const uint32_t phoff = Little(file, 28, 4), phentsize = Little(file, 42, 2), phnum = Little(file, 44, 2);
  for (uint32_t i = 0; i < phnum; ++i) {
    const size_t ph = static_cast<size_t>(phoff) + static_cast<size_t>(i) * phentsize;
    if (Little(file, ph, 4) != kLoad) continue;
    const uint32_t offset = Little(file, ph + 4, 4), vaddr = Little(file, ph + 8, 4), filesz = Little(file, ph + 16, 4);
    // Segments without file bytes, such as pure .bss, are left out.
    if (filesz == 0) continue;
    if (static_cast<size_t>(offset) + filesz > file.size()) throw std::runtime_error("segment outside " + path);
    image.segments.push_back({vaddr, std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + filesz)});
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
  // The count is decimal, but the words are hex.
  for (size_t i = 0; i < count; ++i) {
    uint32_t value;
    in >> std::hex >> value;
    result.words.push_back(value);
  }
  in >> word >> std::hex >> result.halt_pc;
  return result;
}

}  // namespace simtest
