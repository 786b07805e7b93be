/*
 * Mirrors the flash areas in host memory, so that writes change a copy and the target's flash is
 * left for a later write-back. Start-up sets up one buffer per area slot and then sends the area
 * table to the probe. From then on an address goes first to FindFlashArea, which sets the current
 * area, and then to the sector functions, which work on that area alone. A write needs
 * PrepareFlashWrite to succeed before CommitFlashWrite; reads mix copy and target by sector state.
 */
#include "target/flash/flash_buffers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "target/flash/flash_messages.h"
#include "target/memory/memory_access.h"

FlashBuffer gFlashBuffers[kFlashAreaSlots];
int32_t gFlashBuffersBuilt = 0;
int32_t gCurrentFlashArea = 0;
uint32_t gFlashAreaDistance = 0xFFFFFFFF;
int32_t gFlashStatus = kFlashDone;
uint32_t gFlashReadDone = 0, gFlashReadSize = 0;

namespace {

// A sector is read in pieces of this size, so that the progress values move and the abort key is
// looked at between them; a 64 KiB sector takes 16 steps.
constexpr uint32_t kSectorReadStep = 4096;

FlashBuffer& Current() { return gFlashBuffers[gCurrentFlashArea]; }
const FlashSectorGroup* CurrentGroups() { return gFlashDevices[gCurrentFlashArea].groups; }
// Group sizes are those of one device, so the bytes a sector covers on the bus are size times
// this. 64 bits keep the products from wrapping.
uint64_t Multiplier() { return FlashDeviceMultiplier(Current().busWidth, Current().deviceWidth); }

// A sector found at offset within the area, its size cut at the area's end.
FlashSector SectorAt(uint32_t number, uint64_t offset, uint64_t bytes) {
  const FlashBuffer& b = Current();
  if (offset >= b.size) return {number, static_cast<uint32_t>(b.start + std::min<uint64_t>(offset, b.size)), 0};
  return {number, static_cast<uint32_t>(b.start + offset), static_cast<uint32_t>(std::min<uint64_t>(bytes, b.size - offset))};
}

// Walks the current area's groups to the sector that holds the area offset key, or (byNumber)
// to sector number key.
FlashSector WalkSectors(bool byNumber, uint64_t key) {
  // Example with two devices side by side and groups {0x2000, 8}, {0x10000, 31}: the first group
  // spans 0x4000 * 8 = 0x20000 bytes, so offset 0x24000 falls in the second, at k = 0x4000 /
  // 0x20000 = 0. The result is sector 8 at offset 0x20000, 0x20000 bytes long.
  const uint64_t n = Multiplier();
  const FlashSectorGroup* g = CurrentGroups();
  uint64_t groupStart = 0, before = 0;
  for (int i = 0; i < kFlashSectorGroups && g[i].size != 0; ++i) {
    const uint64_t bytes = g[i].size * n;
    const uint64_t span = bytes * g[i].count;
    if (byNumber ? key < before + g[i].count : key < groupStart + span) {
      const uint64_t k = byNumber ? key - before : (key - groupStart) / bytes;
      return SectorAt(static_cast<uint32_t>(before + k), groupStart + k * bytes, bytes);
    }
    before += g[i].count;
    groupStart += span;
  }
  // Past the last group the size is 0, which callers test before they use the number as an index
  // into states.
  return SectorAt(static_cast<uint32_t>(byNumber ? key : before), groupStart, 0);
}

// Takes the area out of the table, closing the gap, so that the slots stay filled from 0.
void DropArea(int slot) {
  // Area and device definition are paired by slot index, so both arrays must shift together.
  for (int i = slot; i + 1 < kFlashAreaSlots; ++i) {
    gFlashAreas[i] = gFlashAreas[i + 1];
    gFlashDevices[i] = gFlashDevices[i + 1];
  }
  gFlashAreas[kFlashAreaSlots - 1] = {};
  gFlashDevices[kFlashAreaSlots - 1] = {};
  --gFlashAreaCount;
}

void MarkSectors(uint8_t state) {
  for (FlashBuffer& b : gFlashBuffers) {
    if (b.size == 0) break;
    std::memset(b.states, state, sizeof b.states);
  }
}

}  // namespace

void BuildFlashBuffers() {
  gCurrentFlashArea = 0;
  // The index advances at the end of the body, because after DropArea the same slot holds the next
  // area and must be handled again.
  for (int i = 0; i < kFlashAreaSlots;) {
    FlashBuffer& b = gFlashBuffers[i];
    const FlashAreaDef& area = gFlashAreas[i];
    // This must compare before b.size is overwritten. A copy of unchanged size is kept for reuse;
    // its old bytes do not matter, since all sectors become invalid below.
    if (b.copy && b.size != area.size) {
      std::free(b.copy);
      b.copy = nullptr;
    }
    b.start = area.start;
    b.size = area.size;
    b.deviceWidth = static_cast<uint8_t>(area.deviceWidth);
    b.busWidth = static_cast<uint8_t>(area.busWidth);
    if (b.size == 0) break;
    if (!b.copy) b.copy = static_cast<uint8_t*>(std::malloc(b.size));
    if (!b.copy) {
      // Without its copy the area cannot be written: it goes, the others work on.
      DropArea(i);
      continue;
    }
    ++i;
  }
  MarkSectors(kSectorInvalid);
  gFlashBuffersBuilt = 1;
}

void InvalidateFlashSectors() { MarkSectors(kSectorInvalid); }

void ClearFlashBuffers() {
  for (FlashBuffer& b : gFlashBuffers) {
    std::free(b.copy);
    b.copy = nullptr;
    b.start = b.size = 0;
    b.deviceWidth = b.busWidth = 0;
    std::memset(b.states, kSectorInvalid, sizeof b.states);
  }
  ClearFlashAreas();
  gFlashBuffersBuilt = 0;
}

void StartUpFlash(int reset) {
  if (reset && gFlashBuffersBuilt) InvalidateFlashSectors();
  else BuildFlashBuffers();
  // The table is sent after the build, so an area dropped for lack of memory is not in it.
  if (WriteFlashSetup() != 0) ClearFlashBuffers();
}

int FindFlashArea(uint32_t address) {
  gFlashAreaDistance = 0xFFFFFFFF;
  for (int i = 0; i < kFlashAreaSlots; ++i) {
    const FlashBuffer& b = gFlashBuffers[i];
    if (b.size == 0) continue;
    // Comparing the difference avoids start + size, which wraps to 0 for an area that ends at 4
    // GiB. For an area of 0x1000 bytes at 0x8000, address 0x8FF0 gives distance 0x10.
    if (b.start <= address && address - b.start < b.size) {
      gCurrentFlashArea = i;
      gFlashAreaDistance = b.size - (address - b.start);
      return 0;
    }
    // The slots need not be in address order, so the search keeps the smallest gap. A miss leaves
    // gCurrentFlashArea as it was.
    if (address < b.start && b.start - address < gFlashAreaDistance) gFlashAreaDistance = b.start - address;
  }
  return 1;
}

// The address must lie in the current area, or the subtraction gives a meaningless offset.
FlashSector FlashSectorOf(uint32_t address) { return WalkSectors(false, address - Current().start); }
FlashSector FlashSectorRange(uint32_t number) { return WalkSectors(true, number); }

uint32_t FlashSectorCount() {
  const uint64_t size = Current().size, n = Multiplier();
  const FlashSectorGroup* g = CurrentGroups();
  uint64_t groupStart = 0, count = 0;
  for (int i = 0; i < kFlashSectorGroups && g[i].size != 0 && groupStart < size; ++i) {
    const uint64_t bytes = g[i].size * n;
    // Rounds up, so a sector cut by the area's end counts: 0x28000 bytes in sectors of 0x10000
    // give 3, even if the group lists 8.
    count += std::min<uint64_t>(g[i].count, (size - groupStart + bytes - 1) / bytes);
    groupStart += bytes * g[i].count;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(count, kFlashSectorStates));
}

uint32_t FlashSpan(uint32_t address, uint32_t length, int* inArea) {
  *inArea = FindFlashArea(address) == 0;
  return std::min(length, gFlashAreaDistance);
}

int ReadFlashSector(const FlashSector& sector) {
  FlashBuffer& b = Current();
  const uint32_t last = sector.start + sector.size - 1;
  ShowFlashMessage(8, sector.start, last);
  gFlashStatus = kFlashDone;
  gFlashReadDone = 0;
  gFlashReadSize = sector.size;
  for (uint32_t done = 0; done < sector.size;) {
    const uint32_t step = std::min(kSectorReadStep, sector.size - done);
    if (ReadProbeBlock(b.copy + (sector.start - b.start) + done, sector.start + done, step) != 0) {
      gFlashStatus = kFlashProbeError;
      return ReportFlashError(kFlashProbeError);
    }
    done += step;
    gFlashReadDone = done;
    if (IsAbortKeyPressed()) {
      ReportFlashError(kFlashAborted);
      gFlashStatus = kFlashAborted;
      return kFlashAborted;
    }
  }
  // Set after the last step alone, so a failed or aborted read never makes a partly filled copy
  // count as valid.
  b.states[sector.number] = kSectorValid;
  ShowFlashResult(11, sector.start, last, "Sect.Read.");
  return kFlashDone;
}

int ReadFlashRange(uint32_t address, uint8_t* out, uint32_t length) {
  int result = 0;
  while (length > 0) {
    // Each round ends at the next sector or area boundary. A failure does not stop the loop: its
    // bytes become 0xFF, the rest is still read, and the last failure is returned.
    uint32_t n = length;
    if (FindFlashArea(address) != 0) {
      n = std::min(length, gFlashAreaDistance);
      std::memset(out, 0xFF, n);
      result = kFlashAddressError;
    } else {
      const FlashSector s = FlashSectorOf(address);
      // Inside the area but past its sector layout there is no state to look up, so the bytes up
      // to the area's end come from the target.
      n = std::min(length, s.size ? s.start + s.size - address : gFlashAreaDistance);
      const FlashBuffer& b = Current();
      if (s.size && b.states[s.number] != kSectorInvalid) {
        std::memcpy(out, b.copy + (address - b.start), n);
      } else if (ReadProbeBlock(out, address, n) != 0) {
        std::memset(out, 0xFF, n);
        result = kFlashProbeError;
      }
    }
    address += n;
    out += n;
    length -= n;
  }
  return result;
}

int PrepareFlashWrite(uint32_t address, uint32_t length) {
  gFlashStatus = kFlashDone;
  while (length > 0) {
    if (FindFlashArea(address) != 0) return kFlashAddressError;
    const FlashSector s = FlashSectorOf(address);
    if (s.size == 0) {
      // Past the device's sectors no write-back could ever program the byte.
      gFlashStatus = kFlashAddressError;
      return ReportFlashError(kFlashAddressError);
    }
    // The whole sector is needed even for a write of one byte, since the write-back erases it and
    // must program the untouched bytes again. Sectors read before a later failure stay valid, as
    // they match the target.
    if (Current().states[s.number] == kSectorInvalid) {
      if (int r = ReadFlashSector(s)) return r;
    }
    const uint32_t n = std::min(length, s.start + s.size - address);
    address += n;
    length -= n;
  }
  return kFlashDone;
}

void CommitFlashWrite(uint32_t address, const uint8_t* data, uint32_t length) {
  while (length > 0 && FindFlashArea(address) == 0) {
    const FlashSector s = FlashSectorOf(address);
    if (s.size == 0) return;
    const uint32_t n = std::min(length, s.start + s.size - address);
    FlashBuffer& b = Current();
    uint8_t* copy = b.copy + (address - b.start);
    // Equal bytes leave the state alone, so rewriting the same data causes no erase. A sector that
    // is already dirty stays dirty.
    if (std::memcmp(copy, data, n) != 0) {
      std::memcpy(copy, data, n);
      b.states[s.number] = kSectorDirty;
    }
    address += n;
    data += n;
    length -= n;
  }
}

int HasDirtyFlashSectors() {
  for (const FlashBuffer& b : gFlashBuffers) {
    if (b.size == 0) break;
    if (std::memchr(b.states, kSectorDirty, sizeof b.states)) return 1;
  }
  return 0;
}
