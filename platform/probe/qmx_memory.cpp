// Host access to target memory: read, write, fill and the memory map.
#include <vector>

#include "platform/probe/byte_codec.h"
#include "platform/probe/probe_state.h"

using qmx_impl::CallScope;
using qmx_impl::probe;
using qmx_test::Call;
using v850sim::RegionKind;

namespace {

// Sizes in bytes; 8 is allowed here, although the access breaks know only 1, 2 and 4.
bool ValidUnit(uint32_t unit) { return unit == 1 || unit == 2 || unit == 4 || unit == 8; }

// The checks shared by every host access; 0 when the access may proceed.
uint32_t CheckAccess(uint32_t unit, uint32_t address, uint32_t count, bool write) {
  const v850sim::Memory& memory = probe().machine->memory();
  // Only writes need a stopped target; reads go on while it runs. As the first check it hides
  // other errors in the same request.
  if (write && probe().running) return QMX_ERR_RUNNING;
  if (!ValidUnit(unit)) return QMX_ERR_PARAMETER;
  // An empty access succeeds at any address, but only with a valid unit.
  if (count == 0) return QMX_OK;
  if (!memory.Covered(address, count)) return QMX_ERR_ADDRESS;
  // Alignment matters only in the I/O area: unit 4 at an address ending in 2 is refused there and
  // accepted in RAM.
  if (memory.Touches(address, count, RegionKind::kIo) && (address % unit != 0 || count % unit != 0))
    return QMX_ERR_IO_ACCESS;
  // Flash contents are changed through the flash kinds of QmxSetDataEx instead.
  if (write && (memory.Touches(address, count, RegionKind::kFlash) || memory.Touches(address, count, RegionKind::kRom)))
    return QMX_ERR_FLASH_WRITE;
  return QMX_OK;
}

// Reads (data out) or writes (data in) after the checks; *count becomes 0 on a refusal.
uint32_t Transfer(Call which, uint32_t handle, const uint8_t* access, uint32_t* count, uint8_t* out,
                  const uint8_t* in, bool write, bool unit_one) {
  CallScope call(which, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // The data pointer may be null when the count is 0; otherwise the one for this direction is
  // required.
  if (!access || !count || (*count && (write ? !in : !out))) return call.Done(QMX_ERR_PARAMETER);
  // QmxReadRTRM ignores the unit in the record. With unit 1 the alignment check cannot fail.
  const uint32_t unit = unit_one ? 1 : qmx::get_u16(access, QMX_ACCESS_UNIT);
  const uint32_t address = qmx::get_u32(access, QMX_ACCESS_ADDRESS);
  // Noted before the checks, so a refused access keeps the count asked for, which is then set to
  // 0.
  call.Note(address, *count, unit);
  if (const uint32_t error = CheckAccess(unit, address, *count, write)) {
    *count = 0;
    return call.Done(error);
  }
  // The count is in bytes whatever the unit, and stays unchanged on success: the access is done
  // whole or not at all.
  if (write) probe().machine->memory().Write(address, in, *count);
  else probe().machine->memory().Read(address, out, *count);
  return call.Done(QMX_OK);
}

}  // namespace

uint32_t QmxReadMemory(uint32_t handle, const uint8_t* access, uint32_t* count, uint8_t* data) {
  return Transfer(Call::kReadMemory, handle, access, count, data, nullptr, false, false);
}

uint32_t QmxReadRTRM(uint32_t handle, const uint8_t* access, uint32_t* count, uint8_t* data) {
  return Transfer(Call::kReadRTRM, handle, access, count, data, nullptr, false, true);
}

uint32_t QmxWriteMemory(uint32_t handle, const uint8_t* access, uint32_t* count, const uint8_t* data) {
  return Transfer(Call::kWriteMemory, handle, access, count, nullptr, data, true, false);
}

uint32_t QmxFillMemory(uint32_t handle, const uint8_t* access, uint32_t length, uint32_t patternLength,
                       const uint8_t* pattern) {
  CallScope call(Call::kFillMemory, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!access || !pattern || patternLength == 0 || patternLength > QMX_FILL_PATTERN_MAX)
    return call.Done(QMX_ERR_PARAMETER);
  const uint32_t unit = qmx::get_u16(access, QMX_ACCESS_UNIT);
  const uint32_t address = qmx::get_u32(access, QMX_ACCESS_ADDRESS);
  call.Note(address, length, unit);
  // Checked before the buffer is allocated, so a length that memory does not cover costs no
  // allocation.
  if (const uint32_t error = CheckAccess(unit, address, length, true)) return call.Done(error);
  std::vector<uint8_t> bytes(length);
  // The pattern repeats from the start address and may be cut at the end: AA BB CC over 5 bytes
  // gives AA BB CC AA BB.
  for (uint32_t i = 0; i < length; ++i) bytes[i] = pattern[i % patternLength];
  probe().machine->memory().Write(address, bytes.data(), length);
  return call.Done(QMX_OK);
}

uint32_t QmxMapList(uint32_t handle, uint8_t* entries, uint32_t* count) {
  CallScope call(Call::kMapList, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // On entry the count is the room in entries, on return the number written. A null array is
  // accepted with room for 0, since the loop then stops before touching it.
  if (!count || (*count && !entries)) return call.Done(QMX_ERR_PARAMETER);
  uint32_t written = 0;
  for (const v850sim::Region& region : probe().machine->memory().regions()) {
    // A list that does not fit is cut without an error: three regions with room for two return 2
    // and QMX_OK.
    if (written == *count) break;
    uint8_t* entry = entries + written * QMX_MAP_ENTRY_SIZE;
    std::fill(entry, entry + QMX_MAP_ENTRY_SIZE, 0);
    qmx::put_u16(entry, QMX_MAP_ATTRIBUTE, static_cast<uint16_t>(region.kind));
    qmx::put_u32(entry, QMX_MAP_START, region.start);
    qmx::put_u32(entry, QMX_MAP_LENGTH, region.size);
    ++written;
  }
  *count = written;
  return call.Done(QMX_OK);
}
