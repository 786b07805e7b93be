/*
 * Describes the default board as four memory regions and declares the external RAM region to be
 * the bus whose cycles are traced.
 */
#include "platform/v850sim/board.h"

namespace v850sim {

BoardConfig DefaultBoard() {
  BoardConfig board;
  std::vector<uint32_t> sectors{0x4000, 0x2000, 0x2000, 0x8000};
  // The first four sectors add up to 0x10000; seven more of that size make 0x80000, the size of
  // the flash region.
  for (int i = 0; i < 7; ++i) sectors.push_back(0x10000);
  board.regions = {
      {RegionKind::kFlash, 0x00000000, 0x00080000, sectors},
      {RegionKind::kRam, 0x00100000, 0x00100000, {}},
      {RegionKind::kRam, 0xFFFF8000, 0x00007000, {}},
      {RegionKind::kIo, 0xFFFFF000, 0x00001000, {}},
  };
  board.external_bus_start = 0x00100000;
  board.external_bus_size = 0x00100000;
  return board;
}

}  // namespace v850sim
