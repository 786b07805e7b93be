/*
 * Sends erase and program requests to the probe and writes changed sectors from the RAM copies
 * back to flash. Erasing polls the probe until it reports an end, while programming sends the data
 * piece by piece; both leave their result in gFlashStatus. A flush walks the areas and, for each
 * dirty sector, erases before it programs. The sector calls depend on gCurrentFlashArea, so it
 * must be set before they are used.
 */
#include "target/flash/flash_programming.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "platform/probe/byte_codec.h"
#include "target/flash/flash_buffers.h"
#include "target/flash/flash_messages.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"

namespace {

bool ProbeFails(uint32_t result) { return CheckEmuResult(result) != QMX_OK; }

// Ends the operation that began at address; false when the probe refuses.
bool CancelFlashOperation(uint32_t address) {
  uint8_t request[QMX_FLASH_CANCEL_SIZE] = {};
  // The address goes at offset 4 here, but at offset 8 in the erase and program requests.
  qmx::put_u32(request, 4, address);
  return !ProbeFails(EmuSetDataEx(QMX_KIND_FLASH_CANCEL, request, sizeof request));
}

int Erase(uint32_t operation, uint32_t address) {
  uint8_t request[QMX_FLASH_ERASE_SIZE] = {};
  qmx::put_u32(request, 0, operation);
  qmx::put_u32(request, 8, address);
  gFlashStatus = ProbeFails(EmuSetDataEx(QMX_KIND_FLASH_ERASE, request, sizeof request)) ? kFlashProbeError : kFlashBusy;
  while (gFlashStatus == kFlashBusy) {
    uint8_t state[QMX_ERASE_STATE_SIZE] = {};
    // A failed look ends the erase: the state would never be known.
    if (ProbeFails(EmuGetDataEx(QMX_KIND_ERASE_STATE, state, 0))) {
      gFlashStatus = kFlashProbeError;
      break;
    }
    switch (qmx::get_u32(state, 0)) {
      case QMX_ERASE_BUSY:
        // The key is looked at only while the probe reports busy, so an erase that has finished is
        // never turned into an abort.
        if (IsAbortKeyPressed()) gFlashStatus = kFlashAborted;
        break;
      case QMX_ERASE_DONE: gFlashStatus = kFlashDone; break;
      case QMX_ERASE_DEVICE_ERROR: gFlashStatus = kFlashDeviceError; break;
      default: gFlashStatus = kFlashProbeError; break;
    }
  }
  // A device error or an abort must also be ended on the probe. If that is refused, the probe
  // error replaces the first cause. After a failed probe call no cancel is sent.
  if ((gFlashStatus == kFlashDeviceError || gFlashStatus == kFlashAborted) && !CancelFlashOperation(address))
    gFlashStatus = kFlashProbeError;
  return gFlashStatus;
}

// The progress line comes at every 4, 8, 16 or 32 KB, by the length.
uint32_t ProgressMask(uint32_t length) {
  // The result masks the low address bits. A length of 0x4000 gives 0x3FFF, so a line is due where
  // the address is a multiple of 16 KB.
  if (length >= 0x7FFF) return 0x7FFF;
  if (length >= 0x3FFF) return 0x3FFF;
  if (length >= 0x1FFF) return 0x1FFF;
  return 0xFFF;
}

int EraseBufferedSector(const FlashSector& s) {
  const uint32_t last = s.start + s.size - 1;
  ShowFlashMessage(5, s.start, last);
  int r = EraseFlashSector(s.start);
  if (r == kFlashDone) ShowFlashResult(11, s.start, last, "Sect.Erase.");
  return r;
}

// The sector becomes Valid only after programming succeeds. After a failure it stays Dirty, and
// the next flush erases and programs it again from the copy.
int WriteBackSector(FlashBuffer& b, const FlashSector& s) {
  const uint32_t last = s.start + s.size - 1;
  int r = WriteFlashData(s.start, b.copy + (s.start - b.start), s.size);
  if (r != kFlashDone) {
    ShowFlashResult(12, s.start, last, "Sect.Write.");
    return r;
  }
  ShowFlashResult(11, s.start, last, "Sect.Write.");
  b.states[s.number] = kSectorValid;
  return kFlashDone;
}

// 0 or the first error.
int WriteBackDirtySectors() {
  // Areas fill the slots from the front, so the first one of size 0 ends the walk. The first error
  // also ends it, leaving the remaining sectors dirty.
  for (int area = 0; area < kFlashAreaSlots; ++area) {
    FlashBuffer& b = gFlashBuffers[area];
    if (b.size == 0) break;
    gCurrentFlashArea = area;
    const uint32_t count = FlashSectorCount();
    for (uint32_t n = 0; n < count; ++n) {
      if (b.states[n] != kSectorDirty) continue;
      // The look-ups may run again while a message is shown: the sector is taken first.
      gCurrentFlashArea = area;
      const FlashSector s = FlashSectorRange(n);
      int r = EraseBufferedSector(s);
      if (r == kFlashDone) r = WriteBackSector(b, s);
      if (r != kFlashDone) return r;
    }
  }
  return kFlashDone;
}

}  // namespace

int EraseFlashSector(uint32_t address) { return Erase(QMX_ERASE_SECTOR, address); }
int EraseFlashChip(uint32_t address) { return Erase(QMX_ERASE_AREA, address); }

int WriteFlashData(uint32_t address, const uint8_t* data, uint32_t length) {
  const uint32_t mask = ProgressMask(length);
  uint8_t request[QMX_FLASH_PROGRAM_HEADER + QMX_FLASH_PROGRAM_MAX];
  while (length > 0) {
    const uint32_t n = std::min(length, QMX_FLASH_PROGRAM_MAX);
    // Only the header needs clearing: data left from a longer earlier piece lies beyond the length
    // sent.
    std::memset(request, 0, QMX_FLASH_PROGRAM_HEADER);
    qmx::put_u32(request, 0, n);
    qmx::put_u32(request, 8, address);
    std::memcpy(request + QMX_FLASH_PROGRAM_HEADER, data, n);
    gFlashStatus = kFlashDone;
    // A line appears only when a piece starts on a boundary. For 0x8000 bytes at 0x08000000 the
    // mask is 0x7FFF, and the one line shows 08000000-08007fff.
    if ((address & mask) == 0) ShowFlashMessage(6, address, address + mask);
    if (ProbeFails(EmuSetDataEx(QMX_KIND_FLASH_PROGRAM, request, QMX_FLASH_PROGRAM_HEADER + n))) {
      gFlashStatus = kFlashProbeError;
      break;
    }
    // The cancel must name the piece just sent, and address has moved past it by then.
    const uint32_t sent = address;
    address += n;
    data += n;
    length -= n;
    if (IsAbortKeyPressed()) {
      gFlashStatus = CancelFlashOperation(sent) ? kFlashAborted : kFlashProbeError;
      break;
    }
  }
  return gFlashStatus;
}

int EraseFlashArea(uint32_t address) {
  if (FindFlashArea(address) != 0) return kFlashAddressError;
  const int area = gCurrentFlashArea;
  FlashBuffer& b = gFlashBuffers[area];
  // This comes before the erase, so unsaved changes in the area are dropped even if the erase then
  // fails.
  std::memset(b.states, kSectorInvalid, sizeof b.states);
  if (gFlashDevices[area].wholeDeviceErase) return EraseFlashChip(address);
  const uint32_t count = FlashSectorCount();
  for (uint32_t n = 0; n < count; ++n) {
    // The area is selected again for each sector, since showing messages or polling may have moved
    // it.
    gCurrentFlashArea = area;
    if (int r = EraseFlashSector(FlashSectorRange(n).start)) return r;
  }
  return kFlashDone;
}

void FlushFlashBuffers(int flags) {
  if (!gFlashBuffersBuilt) return;
  const int16_t before = gErrorFlag;
  const int r = WriteBackDirtySectors();
  ReportFlashError(r);
  // Invalidating after a failure would discard dirty sectors that have not reached the flash.
  if ((flags & kFlushBeforeRun) && r == kFlashDone) InvalidateFlashSectors();
  // The flag is rebuilt from its earlier value and this result: 1 before and a device error 2 give
  // 3.
  gErrorFlag = static_cast<int16_t>(before | r);
}
