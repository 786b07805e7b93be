// The simulated board: memory regions, flash geometry, CPU code and probe resources.
#pragma once

#include <cstdint>
#include <vector>

namespace v850sim {

enum class RegionKind : uint16_t { kRam = 1, kFlash = 2, kIo = 3, kRom = 4 };

struct RegionSpec {
  RegionKind kind;
  uint32_t start;
  uint32_t size;
  std::vector<uint32_t> sectors;  // flash only: sector sizes from the start, in order
};

struct BoardConfig {
  std::vector<RegionSpec> regions;
  uint16_t cpu_code = 100;
  uint16_t execution_points = 8;
  uint16_t access_points = 4;
  uint32_t trace_capacity = 8192;
  // The 16-bit external bus whose cycles the bus trace records (size 0: none).
  uint32_t external_bus_start = 0;
  uint32_t external_bus_size = 0;
  // The probe's emulation memory units, each its size in Mbytes (at most 8; none by default).
  std::vector<uint16_t> emulation_memory_mbytes;
  uint32_t reset_pc = 0;
};

// The board of the sample configuration: flash at 0, external RAM at 1 MiB, internal
// RAM and the peripheral I/O area at the top of the address space.
BoardConfig DefaultBoard();

}  // namespace v850sim
