// The bytes of one DWARF 2 line-number program: its header with the given fields and file
// names (no include directories), then the opcodes.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Builds the unit from the inside out, header first, because each length field counts the bytes
// that follow it.
inline std::vector<uint8_t> LineProgramBytes(uint16_t version, uint8_t opcodeBase,
                                             const std::vector<uint8_t>& operandCounts,
                                             const std::vector<uint8_t>& program, int8_t lineBase = -5,
                                             uint8_t lineRange = 14,
                                             std::initializer_list<std::string> files = {"a.c", "b.h"}) {
  // The two ones are the minimum instruction length and the default is_stmt flag.
  std::vector<uint8_t> header{1, 1, static_cast<uint8_t>(lineBase), lineRange, opcodeBase};
  header.insert(header.end(), operandCounts.begin(), operandCounts.end());
  header.push_back(0);  // no include directories
  for (const std::string& f : files) {
    header.insert(header.end(), f.begin(), f.end());
    // The NUL of the name, then directory index, time and length, all zero.
    header.insert(header.end(), {0, 0, 0, 0});
  }
  header.push_back(0);
  std::vector<uint8_t> unit{static_cast<uint8_t>(version), 0};
  uint32_t hl = static_cast<uint32_t>(header.size());
  // Only the low 16 bits are stored, so the header must stay below 64 KB.
  unit.insert(unit.end(), {uint8_t(hl), uint8_t(hl >> 8), 0, 0});
  unit.insert(unit.end(), header.begin(), header.end());
  unit.insert(unit.end(), program.begin(), program.end());
  // The total leaves out its own four bytes.
  uint32_t length = static_cast<uint32_t>(unit.size());
  std::vector<uint8_t> out{uint8_t(length), uint8_t(length >> 8), 0, 0};
  out.insert(out.end(), unit.begin(), unit.end());
  return out;
}
