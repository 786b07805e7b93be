#include "target/memory/memory_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "target/flash/flash_buffers.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/probe/progress.h"
#include "target/run/run_control.h"

uint16_t gMemoryAccessError = 0;
uint32_t gReadCacheBase = kReadCacheEmpty;
uint8_t gReadCache[kReadCacheLine];
CompareMismatch gCompareMismatch;
uint16_t gBlockCompareMode = 0;

namespace {

constexpr uint32_t kFillPiece = 0x10000;
constexpr int kMaxFillValues = 16;

// Whether the last flash-area lookup found its address inside an area.
bool gLastLookupInFlash = false;

bool TargetRuns() { return (gRunState & 1) != 0; }

// Calls piece(offset, address, count, inFlash) for each run of the range that lies wholly
// inside one flash area or wholly outside every area; stops at the first non-zero result.
template <class Piece>
int ForEachFlashPiece(uint32_t address, uint32_t length, Piece piece) {
  uint32_t done = 0;
  while (done < length) {
    uint32_t rest = length - done;
    int inArea = 0;
    uint32_t n = FlashSpan(address + done, rest, &inArea);
    if (n == 0 || n > rest) n = rest;
    gLastLookupInFlash = inArea != 0;
    if (int r = piece(done, address + done, n, inArea != 0)) return r;
    done += n;
  }
  return 0;
}

// The probe refuses plain writes into flash (and ROM): the address is one the target cannot
// write, as one outside the map is, and the caller reports it the same way.
uint32_t NoteRefusedWrite(uint32_t result) {
  if (result == QMX_ERR_FLASH_WRITE) gMemoryAccessError = kAccessOutsideMap;
  return result;
}

// The widest unit that both the address and the length are multiples of: the I/O area takes
// nothing else.
uint16_t TransferUnit(uint32_t address, uint32_t length) {
  const uint32_t both = address | length;
  return both % 4 == 0 ? 4 : both % 2 == 0 ? 2 : 1;
}

uint32_t ProbeRead(uint8_t* buffer, uint32_t address, uint32_t length, uint16_t unit) {
  EmuAccess access(unit, address);
  uint32_t count = length;
  return EmuReadMemory(access.bytes, &count, buffer);
}

uint32_t ProbeWrite(const uint8_t* data, uint32_t address, uint32_t length, uint16_t unit) {
  EmuAccess access(unit, address);
  uint32_t count = length;
  return NoteRefusedWrite(EmuWriteMemory(access.bytes, &count, data));
}

uint32_t ReadProbeUnit(uint32_t address, int size) {
  uint8_t data[4] = {};
  if (ReportEmuError(ProbeRead(data, address, static_cast<uint32_t>(size), static_cast<uint16_t>(size))) != QMX_OK)
    return 0;
  return GetLittle(data, size);
}

uint32_t WriteProbeUnit(uint32_t address, uint32_t value, int size) {
  uint8_t data[4];
  PutLittle(data, value, size);
  return ReportEmuError(ProbeWrite(data, address, static_cast<uint32_t>(size), static_cast<uint16_t>(size)));
}

// A write the target cannot take whole changes nothing. Every flash piece is checked first (its
// sectors read), the probe pieces are written next (the earlier ones put back when a later one is
// refused), and the flash copies change last. probeWrite(offset, address, length) gives the
// probe's result.
template <class ProbeWriter>
int WriteWhole(const uint8_t* data, uint32_t address, uint32_t length, ProbeWriter probeWrite) {
  int probePieces = 0;
  if (ForEachFlashPiece(address, length, [&](uint32_t, uint32_t at, uint32_t n, bool flash) {
        probePieces += !flash;
        return flash ? PrepareFlashWrite(at, n) : 0;
      }))
    return kBlockFailed;
  std::vector<uint8_t> before(probePieces > 1 ? length : 0);
  int written = 0;
  const int refused = ForEachFlashPiece(address, length, [&](uint32_t offset, uint32_t at, uint32_t n, bool flash) {
    if (flash) return 0;
    if (!before.empty() && ReportEmuError(ProbeRead(before.data() + offset, at, n, TransferUnit(at, n))) != QMX_OK)
      return 1;
    if (probeWrite(offset, at, n) != QMX_OK) return 1;
    ++written;
    return 0;
  });
  if (refused) {
    ForEachFlashPiece(address, length, [&](uint32_t offset, uint32_t at, uint32_t n, bool flash) {
      if (flash) return 0;
      if (written-- == 0) return 1;
      ProbeWrite(before.data() + offset, at, n, TransferUnit(at, n));
      return 0;
    });
    return kBlockFailed;
  }
  ForEachFlashPiece(address, length, [&](uint32_t offset, uint32_t at, uint32_t n, bool flash) {
    if (flash) CommitFlashWrite(at, data + offset, n);
    return 0;
  });
  return kBlockDone;
}

// A unit of size bytes (up to 8) that the probe takes in units of unit bytes where it lies
// wholly outside flash; 0, or non-zero when nothing was written.
int WriteUnitBytes(uint32_t address, const uint8_t* bytes, uint32_t size, uint16_t unit) {
  return WriteWhole(bytes, address, size, [&](uint32_t offset, uint32_t at, uint32_t n) {
    return ReportEmuError(ProbeWrite(bytes + offset, at, n, n == size ? unit : TransferUnit(at, n)));
  });
}

bool Cancelled() { return gProgressCancel != 0; }

// Compare mode: the block is read and compared with data; the first difference is kept.
int CompareBlock(const uint8_t* data, uint32_t address, uint32_t length) {
  uint8_t found[1024];
  for (uint32_t done = 0; done < length;) {
    uint32_t n = length - done < sizeof found ? length - done : sizeof found;
    if (ReadMemoryBlock(found, address + done, n) != kBlockDone) return 1;
    for (uint32_t i = 0; i < n; ++i) {
      if (found[i] == data[done + i]) continue;
      gCompareMismatch = {address + done + i, data[done + i], found[i], 1};
      gErrorFlag = 1;
      return 1;
    }
    done += n;
  }
  return 0;
}

// The pattern turned so that it starts at offset of the repeated sequence.
void TurnPattern(const uint8_t* pattern, uint32_t length, uint32_t offset, uint8_t* out) {
  for (uint32_t i = 0; i < length; ++i) out[i] = pattern[(offset + i) % length];
}

int FillProbePiece(const uint8_t* pattern, uint32_t patternLength, int unit, int count,
                   uint32_t offset, uint32_t address, uint32_t length) {
  uint8_t turned[kMaxFillValues * 4];
  TurnPattern(pattern, patternLength, offset, turned);
  for (uint32_t done = 0; done < length;) {
    uint32_t rest = length - done;
    uint32_t result;
    uint32_t n;
    if (count == 1) {
      n = rest < kFillPiece ? rest : kFillPiece;
      EmuAccess access(static_cast<uint16_t>(unit), address + done);
      result = EmuFillMemory(access.bytes, n, patternLength, turned);
    } else {
      n = rest < patternLength ? rest : patternLength;
      EmuAccess access(static_cast<uint16_t>(unit), address + done);
      uint32_t written = n;
      result = EmuWriteMemory(access.bytes, &written, turned);
    }
    if (CheckEmuResult(NoteRefusedWrite(result)) != QMX_OK) return 1;
    done += n;
  }
  return 0;
}

int FillFlashPiece(const uint8_t* pattern, uint32_t patternLength, uint32_t offset, uint32_t address,
                   uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    WriteMemoryUnit(address + i, pattern[(offset + i) % patternLength], 1);
    if (gFlashStatus != kFlashDone) return 1;
  }
  return 0;
}

}  // namespace

uint32_t GetLittle(const uint8_t* bytes, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes[i];
  return v;
}

void PutLittle(uint8_t* bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void EmptyReadCache() { gReadCacheBase = kReadCacheEmpty; }

// ---------------------------------------------------------------- top layer

namespace {

// Ranges of the map in use; none when the map is the whole address space.
int MapEntriesInUse() {
  int n = 0;
  while (n < kMemoryMapEntries && (gMemoryMap[n].first != 0 || gMemoryMap[n].last != 0)) ++n;
  return n;
}

}  // namespace

int CheckMemoryMap(uint32_t address) {
  const int n = MapEntriesInUse();
  if (n == 0) return 1;
  for (int i = 0; i < n; ++i)
    if (gMemoryMap[i].first <= address && address <= gMemoryMap[i].last) return 2 * i + 1;
  gMemoryAccessError = kAccessOutsideMap;
  return 0;
}

uint32_t MapStretchEnd(uint32_t address, uint32_t last, bool* inMap) {
  const int n = MapEntriesInUse();
  *inMap = n == 0;
  uint32_t end = last;
  if (*inMap) return end;
  for (int i = 0; i < n; ++i) {
    const MemoryMapEntry& e = gMemoryMap[i];
    if (e.first <= address && address <= e.last) {
      *inMap = true;
      return std::min(e.last, last);
    }
    if (e.first > address) end = std::min(end, e.first - 1);
  }
  return end;
}

namespace {

// The byte at address of a running target, through the read cache; false (and all ones) when its
// line could not be read.
bool ReadCachedByte(uint32_t address, uint8_t* value) {
  if (gReadCacheBase != kReadCacheEmpty && address - gReadCacheBase < kReadCacheLine) {
    *value = gReadCache[address - gReadCacheBase];
    return true;
  }
  uint32_t line = address & ~(kReadCacheLine - 1);
  uint8_t bytes[kReadCacheLine];
  std::memset(bytes, 0xFF, sizeof bytes);
  const bool read = ReadTargetBlock(bytes, line, kReadCacheLine) == 0;
  if (read) {
    std::memcpy(gReadCache, bytes, sizeof bytes);
    gReadCacheBase = line;
  }
  *value = bytes[address - line];
  return read;
}

}  // namespace

uint8_t ReadTargetByte(uint32_t address) {
  if (!CheckMemoryMap(address)) return 0xFF;
  if (!TargetRuns()) return static_cast<uint8_t>(ReadMemoryUnit(address, 1));
  uint8_t value = 0;
  ReadCachedByte(address, &value);
  return value;
}

bool ReadTargetUnit(uint32_t address, uint8_t* bytes, uint32_t size) {
  if (!TargetRuns()) return ReadMemoryBlock(bytes, address, size) == kBlockDone;
  for (uint32_t i = 0; i < size; ++i)
    if (!ReadCachedByte(address + i, &bytes[i])) return false;
  return true;
}

namespace {

uint32_t ReadTargetValue(uint32_t address, int size) {
  if (!CheckMemoryMap(address)) return size == 2 ? 0xFFFF : 0xFFFFFFFF;
  if (!TargetRuns()) return ReadMemoryUnit(address, size);
  uint8_t bytes[4];
  for (int i = 0; i < size; ++i) bytes[i] = ReadTargetByte(address + i);
  return GetLittle(bytes, size);
}

// A unit of size bytes in target order: while the target runs byte by byte, each with its own
// stop and restart; else whole or not at all. 0, or non-zero when it was not written.
int WriteTargetUnit(uint32_t address, const uint8_t* bytes, int size, uint16_t unit) {
  if (TargetRuns()) {
    int failed = 0;
    for (int i = 0; i < size; ++i) failed |= WriteTargetByte(address + i, bytes[i]);
    return failed;
  }
  EmptyReadCache();
  if (!CheckMemoryMap(address)) return 1;
  return WriteUnitBytes(address, bytes, static_cast<uint32_t>(size), unit);
}

int WriteTargetValue(uint32_t address, uint32_t value, int size) {
  uint8_t bytes[4];
  PutLittle(bytes, value, size);
  return WriteTargetUnit(address, bytes, size, static_cast<uint16_t>(size));
}

}  // namespace

uint16_t ReadTargetWord(uint32_t address) { return static_cast<uint16_t>(ReadTargetValue(address, 2)); }
uint32_t ReadTargetDword(uint32_t address) { return ReadTargetValue(address, 4); }

int WriteTargetByte(uint32_t address, uint8_t value) {
  if (!TargetRuns()) return WriteTargetUnit(address, &value, 1, 1);
  EmptyReadCache();
  SuspendTarget();
  const int result = WriteTargetUnit(address, &value, 1, 1);
  ResumeTarget();
  return result;
}

int WriteTargetWord(uint32_t address, uint16_t value) { return WriteTargetValue(address, value, 2); }
int WriteTargetDword(uint32_t address, uint32_t value) { return WriteTargetValue(address, value, 4); }

// A flash address would read back from the buffer it was just written into: there only the
// write's own result counts.
void WriteVerifyTargetByte(uint32_t address, uint8_t value) {
  if (WriteTargetByte(address, value) != 0 || (!gLastLookupInFlash && ReadTargetByte(address) != value))
    gErrorFlag = 1;
}

void WriteVerifyTargetWord(uint32_t address, uint16_t value) {
  if (WriteTargetWord(address, value) != 0 || (!gLastLookupInFlash && ReadTargetWord(address) != value))
    gErrorFlag = 1;
}

void WriteVerifyTargetDword(uint32_t address, uint32_t value) {
  if (WriteTargetDword(address, value) != 0 || (!gLastLookupInFlash && ReadTargetDword(address) != value))
    gErrorFlag = 1;
}

void WriteVerifyTargetQword(uint32_t address, uint64_t value) {
  const uint32_t low = static_cast<uint32_t>(value), high = static_cast<uint32_t>(value >> 32);
  uint8_t bytes[8];
  PutLittle(bytes, low, 4);
  PutLittle(bytes + 4, high, 4);
  if (WriteTargetUnit(address, bytes, 8, 4) != 0 ||
      (!gLastLookupInFlash && (ReadTargetDword(address) != low || ReadTargetDword(address + 4) != high)))
    gErrorFlag = 1;
}

int ReadTargetBlock(uint8_t* buffer, uint32_t address, uint32_t length) {
  if (TargetRuns()) {
    if (!gInConsole) {
      // A view refresh never stops the target.
      std::memset(buffer, 0xFF, length);
      return 1;
    }
    SuspendTarget();
  }
  int result = ReadMemoryBlock(buffer, address, length);
  ResumeTarget();
  return result;
}

int WriteTargetBlock(const uint8_t* data, uint32_t address, uint32_t length) {
  if (length == 0) return 0;
  EmptyReadCache();
  SuspendTarget();
  int result = WriteMemoryBlock(data, address, length);
  ResumeTarget();
  return result;
}

// ---------------------------------------------------------------- middle layer

uint32_t ReadMemoryUnit(uint32_t address, int size) {
  uint8_t bytes[4] = {};
  ForEachFlashPiece(address, static_cast<uint32_t>(size), [&](uint32_t offset, uint32_t at, uint32_t n, bool flash) {
    if (flash) ReadFlashRange(at, bytes + offset, n);
    else if (n == static_cast<uint32_t>(size)) PutLittle(bytes, ReadProbeUnit(at, size), size);
    else ReportEmuError(ProbeRead(bytes + offset, at, n, TransferUnit(at, n)));
    return 0;
  });
  return GetLittle(bytes, size);
}

int WriteMemoryUnit(uint32_t address, uint32_t value, int size) {
  uint8_t bytes[4];
  PutLittle(bytes, value, size);
  return WriteUnitBytes(address, bytes, static_cast<uint32_t>(size), static_cast<uint16_t>(size));
}

int ReadMemoryBlock(uint8_t* buffer, uint32_t address, uint32_t length) {
  if (Cancelled()) return kBlockCancelled;
  if (!FitsAddressSpace(address, length)) return kBlockFailed;
  return ForEachFlashPiece(address, length, [&](uint32_t offset, uint32_t at, uint32_t n, bool flash) {
    if (flash) return ReadFlashRange(at, buffer + offset, n) ? kBlockFailed : kBlockDone;
    return ReadProbeBlock(buffer + offset, at, n) != QMX_OK ? kBlockFailed : kBlockDone;
  });
}

int WriteMemoryBlock(const uint8_t* data, uint32_t address, uint32_t length) {
  if (Cancelled()) return kBlockCancelled;
  if (!FitsAddressSpace(address, length)) return kBlockFailed;
  if (gBlockCompareMode) return CompareBlock(data, address, length) ? kBlockFailed : kBlockDone;
  return WriteWhole(data, address, length,
                    [&](uint32_t offset, uint32_t at, uint32_t n) { return WriteProbeBlock(data + offset, at, n); });
}

int FillMemoryRange(uint32_t address, uint64_t length, int count, const uint32_t* values, int unitCode) {
  if (count < 1) return 1;
  if (count > kMaxFillValues) count = kMaxFillValues;
  int unit = 1 << unitCode;
  uint8_t pattern[kMaxFillValues * 4];
  for (int i = 0; i < count; ++i) PutLittle(pattern + i * unit, values[i], unit);
  uint32_t patternLength = static_cast<uint32_t>(count * unit);
  // The whole address space does not fit a 32-bit length: it goes in parts, each a whole
  // number of patterns, so that the pattern runs on from one part into the next.
  const uint64_t part = (uint64_t{0x80000000} / patternLength) * patternLength;
  for (uint64_t done = 0; done < length; done += part) {
    const uint32_t n = static_cast<uint32_t>(std::min(part, length - done));
    int result = ForEachFlashPiece(static_cast<uint32_t>(address + done), n,
                                   [&](uint32_t offset, uint32_t at, uint32_t k, bool flash) {
                                     return flash ? FillFlashPiece(pattern, patternLength, offset, at, k)
                                                  : FillProbePiece(pattern, patternLength, unit, count, offset, at, k);
                                   });
    if (result) return result;
  }
  return 0;
}

// ---------------------------------------------------------------- bottom layer

uint8_t ReadProbeByte(uint32_t address) { return static_cast<uint8_t>(ReadProbeUnit(address, 1)); }
uint16_t ReadProbeWord(uint32_t address) { return static_cast<uint16_t>(ReadProbeUnit(address, 2)); }
uint32_t ReadProbeDword(uint32_t address) { return ReadProbeUnit(address, 4); }
void WriteProbeByte(uint32_t address, uint8_t value) { WriteProbeUnit(address, value, 1); }
void WriteProbeWord(uint32_t address, uint16_t value) { WriteProbeUnit(address, value, 2); }
void WriteProbeDword(uint32_t address, uint32_t value) { WriteProbeUnit(address, value, 4); }

uint32_t ReadProbeBlock(uint8_t* buffer, uint32_t address, uint32_t length) {
  return CheckEmuResult(ProbeRead(buffer, address, length, TransferUnit(address, length)));
}

uint32_t WriteProbeBlock(const uint8_t* data, uint32_t address, uint32_t length) {
  return CheckEmuResult(ProbeWrite(data, address, length, TransferUnit(address, length)));
}
