/*
 * Erases and programs flash inside declared areas and keeps an erase's outcome for polling.
 * SetAreas must come first, since Program and Erase refuse any address that AreaOf finds in no
 * area. Erase changes memory at once, but ReadState answers busy twice before it gives the
 * outcome.
 */
#include "platform/v850sim/flash.h"

#include <vector>

namespace v850sim {

namespace {

// Covered rules out gaps; what then touches no RAM, I/O or ROM counts as flash.
bool AllFlash(const Memory& memory, uint32_t address, uint32_t count) {
  if (count == 0 || !memory.Covered(address, count)) return false;
  return !memory.Touches(address, count, RegionKind::kRam) && !memory.Touches(address, count, RegionKind::kIo) &&
         !memory.Touches(address, count, RegionKind::kRom);
}

}  // namespace

bool FlashController::SetAreas(const std::vector<FlashArea>& areas) {
  for (const FlashArea& area : areas)
    if (!AllFlash(memory_, area.start, area.size)) return false;
  areas_ = areas;
  return true;
}

const FlashArea* FlashController::AreaOf(uint32_t address, uint32_t count) const {
  for (const FlashArea& area : areas_) {
    // Summed in 64 bits, as a range reaching the top of the address space would wrap and seem to
    // fit.
    const uint64_t end = static_cast<uint64_t>(address) + count;
    if (address >= area.start && end <= static_cast<uint64_t>(area.start) + area.size) return &area;
  }
  return nullptr;
}

FlashResult FlashController::Program(uint32_t address, const uint8_t* data, uint32_t count) {
  if (!AreaOf(address, count)) return FlashResult::kOutsideArea;
  std::vector<uint8_t> old(count);
  memory_.Read(address, old.data(), count);
  // Old 0xF0 accepts 0x30 but refuses 0x0F. Once every byte passes, data equals old AND data, so a
  // plain write is enough.
  for (uint32_t i = 0; i < count; ++i)
    if ((old[i] & data[i]) != data[i]) return FlashResult::kNotErased;
  memory_.Write(address, data, count);
  return FlashResult::kOk;
}

void FlashController::Fill(uint32_t address, uint32_t count) {
  std::vector<uint8_t> ones(count, 0xFF);
  memory_.Write(address, ones.data(), count);
}

FlashResult FlashController::Erase(uint32_t op, uint32_t address) {
  const FlashArea* area = AreaOf(address, 1);
  if (!area) return FlashResult::kOutsideArea;
  busy_reads_ = 2;
  // Error is assumed until a path below has filled flash; kOk only says that the request was
  // accepted.
  state_ = kEraseDeviceError;
  if (fail_next_erase_) {
    fail_next_erase_ = false;
    return FlashResult::kOk;
  }
  if (op == 0) {
    if (address != area->start) return FlashResult::kOk;
    Fill(area->start, area->size);
    state_ = kEraseDone;
    return FlashResult::kOk;
  }
  const Region* region = memory_.Find(address);
  uint32_t sector_start = region->start;
  // With 0x1000-byte sectors at 0x1000 and 0x2000, address 0x2800 matches neither start: the walk
  // stops at 0x3000 and the error state stays.
  for (uint32_t size : region->sectors) {
    if (sector_start == address) {
      Fill(address, size);
      state_ = kEraseDone;
      return FlashResult::kOk;
    }
    sector_start += size;
    if (sector_start > address) break;
  }
  return FlashResult::kOk;
}

uint32_t FlashController::ReadState() {
  if (busy_reads_ > 0) {
    --busy_reads_;
    return kEraseBusy;
  }
  return state_;
}

void FlashController::Cancel() {
  busy_reads_ = 0;
  state_ = kEraseDone;
}

void FlashController::Reset() {
  busy_reads_ = 0;
  state_ = kEraseDone;
  fail_next_erase_ = false;
}

}  // namespace v850sim
