/*
 * Keeps the table of flash areas, parses the two command forms that define one, and sends the
 * table to the probe. The first form names a device, found among built-in layouts or in definition
 * files, and the second spells out its sector groups. Both end in StoreFlashArea, which checks the
 * area and fills the same slot in two parallel arrays. Once WriteFlashSetup has succeeded, both
 * parsers return success without storing anything, until ForgetFlashSetup starts afresh.
 */
#include "target/flash/flash_areas.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/text_routines.h"
#include "platform/host/host_files.h"
#include "platform/probe/byte_codec.h"
#include "target/flash/flash_device_files.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"

FlashAreaDef gFlashAreas[kFlashAreaSlots];
uint32_t gFlashAreaCount = 0;
FlashDeviceDef gFlashDevices[kFlashAreaSlots];
int32_t gFlashSetupSent = 0;
FlashFileError gFlashFileError;

namespace {

constexpr int kDeviceNameLimit = 128;
constexpr uint32_t kFillUnit = 0x10000;

struct BuiltinDevice {
  const char* name;
  uint32_t accessType;
  uint32_t largestSector;
  FlashSectorGroup groups[5];  // ended by size 0
};

// Count 0 marks the group that the area's size fills.
constexpr BuiltinDevice kBuiltinDevices[] = {
    {"BOTTOM", 0, 0x10000, {{0x4000, 1}, {0x2000, 2}, {0x8000, 1}, {0x10000, 0}}},
    {"TOP", 0, 0x10000, {{0x10000, 0}, {0x8000, 1}, {0x2000, 2}, {0x4000, 1}}},
    {"NO", 0, 0x10000, {{0x10000, 0}}},
    {"I32_BOTTOM", 1, 0x10000, {{0x2000, 8}, {0x10000, 0}}},
    {"I32_TOP", 1, 0x10000, {{0x10000, 0}, {0x2000, 8}}},
    {"I32_NO", 1, 0x10000, {{0x10000, 0}}},
    {"IW32_BOTTOM", 0x1001, 0x10000, {{0x2000, 8}, {0x10000, 0}}},
    {"IW32_TOP", 0x1001, 0x10000, {{0x10000, 0}, {0x2000, 8}}},
    {"IW32_NO", 0x1001, 0x10000, {{0x10000, 0}}},
    {"I64_NO", 1, 0x20000, {{0x20000, 0}}},
    {"I128_NO", 1, 0x40000, {{0x40000, 0}}},
};

// 1, 2 or 4 bytes for the decimal bus widths 8, 16 and 32; 0 for anything else or nothing.
uint32_t ParseBusWidth() {
  SkipBlanks();
  if (*gLexPos == 0) return 0;
  uint32_t bits = GetDecimalArgument();
  if (gErrorFlag) return 0;
  return bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 4 : 0;
}

struct Widths {
  uint32_t bus = 0, device = 0;
};

// An optional ",", the bus width and, after a ",", the device's; false when the rules refuse
// them (the device's wider than the bus, or 32 bits, or either not a width).
bool ParseWidths(Widths& w) {
  // A bus width given alone also counts as the device's: 16 gives 2 and 2, while 32,16 gives 4 and
  // 2. A lone 32 is refused, as a device may be 1 or 2 bytes wide.
  if (*gLexPos == ',') ++gLexPos;
  w.bus = ParseBusWidth();
  SkipBlanks();
  if (*gLexPos == ',') {
    ++gLexPos;
    w.device = ParseBusWidth();
  } else {
    w.device = w.bus;
  }
  SkipBlanks();
  if (gErrorFlag || *gLexPos != 0) return false;
  return w.bus != 0 && (w.device == 1 || w.device == 2) && w.device <= w.bus;
}

uint32_t SectorTotal(const FlashSectorGroup* groups) {
  uint64_t total = 0;
  for (int i = 0; i < kFlashSectorGroups && groups[i].size != 0; ++i) total += groups[i].count;
  // A total that is too large comes back as one above the limit, so the narrowing cannot wrap it
  // to a count that would pass.
  return total > kFlashSectorStates ? kFlashSectorStates + 1 : static_cast<uint32_t>(total);
}

// Bytes of one device that the sector groups cover.
uint64_t LayoutBytes(const FlashSectorGroup* groups) {
  uint64_t bytes = 0;
  for (int i = 0; i < kFlashSectorGroups && groups[i].size != 0; ++i) bytes += uint64_t{groups[i].size} * groups[i].count;
  return bytes;
}

bool Overlaps(const FlashAreaDef& area, uint64_t start, uint64_t end) {
  return start <= uint64_t{area.start} + area.size - 1 && area.start <= end;
}

// The memory map scan: it passes only when all 20 ranges are in use and none holds the area.
bool InsideMemoryMap(uint32_t start, uint32_t end) {
  // A free entry, with both ends 0, ends the scan with true, and so does a range that holds the
  // whole area. False is left for a full map in which no single range does, even if two adjoining
  // ones would together.
  for (int i = 0; i < kMemoryMapEntries; ++i) {
    const MemoryMapEntry& e = gMemoryMap[i];
    if (e.first == 0 && e.last == 0) return true;
    if (e.first <= start && end <= e.last) return true;
  }
  return false;
}

// Stores a new area in the first free slot; false (nothing kept) when it meets an area that
// exists, lies outside the memory map, has more sectors than the state table holds, or sectors
// that do not cover it exactly.
bool StoreFlashArea(uint32_t accessType, uint32_t start, uint64_t end, const Widths& w,
                    const FlashSectorGroup* groups, bool fill) {
  // The area's size must fit its 32-bit field, so it ends below 4 GiB and is not all of it.
  if (end > 0xFFFFFFFFu || end - start >= 0xFFFFFFFFu) return false;
  for (uint32_t i = 0; i < gFlashAreaCount; ++i)
    if (Overlaps(gFlashAreas[i], start, end)) return false;
  if (!InsideMemoryMap(start, static_cast<uint32_t>(end))) return false;
  const int slot = static_cast<int>(gFlashAreaCount);
  // Stored before it is proved valid because FillFlashSectorCount reads the area from its slot.
  // The count goes up only at the end, so a refused area is wiped without being counted. Callers
  // must have checked that a slot is free.
  gFlashAreas[slot] = {accessType, start, static_cast<uint32_t>(end - start + 1), w.device, w.bus};
  FlashDeviceDef& device = gFlashDevices[slot];
  device.wholeDeviceErase = accessType == 0;
  std::memcpy(device.groups, groups, sizeof device.groups);
  // Filling comes first, as it sets the open count that both totals need. One device's layout
  // times the devices side by side must equal the area's size to the byte.
  if ((fill && !FillFlashSectorCount(slot, static_cast<uint8_t>(accessType))) ||
      SectorTotal(device.groups) > kFlashSectorStates ||
      LayoutBytes(device.groups) * FlashDeviceMultiplier(w.bus, w.device) != gFlashAreas[slot].size) {
    gFlashAreas[slot] = {};
    device = {};
    return false;
  }
  ++gFlashAreaCount;
  return true;
}

uint64_t RoundUpToPowerOfTwo(uint64_t n) {
  uint64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Cuts path after its second-to-last separator: "/opt/orventa/bin/" becomes "/opt/orventa/".
void CutLastFolder(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\')) --n;
  while (n > 0 && path[n - 1] != '/' && path[n - 1] != '\\') --n;
  path[n] = 0;
}

}  // namespace

// How many devices lie side by side on the bus. Each device sector then covers that many times its
// own size in the address space.
uint32_t FlashDeviceMultiplier(uint32_t busWidth, uint32_t deviceWidth) {
  if (busWidth == 4 && deviceWidth == 1) return 4;
  if ((busWidth == 4 && deviceWidth == 2) || (busWidth == 2 && deviceWidth == 1)) return 2;
  return 1;
}

int FindBuiltinFlashDevice(const char* name, FlashDeviceLookup& record) {
  for (const BuiltinDevice& d : kBuiltinDevices) {
    if (CompareStringsNoCase(d.name, name) != 0) continue;
    record.accessType = d.accessType;
    record.largestSector = d.largestSector;
    record.fill = 1;
    std::memset(record.groups, 0, sizeof record.groups);
    for (int i = 0; d.groups[i].size != 0; ++i) record.groups[i] = d.groups[i];
    return 0;
  }
  return -1;
}

void FlashDefinitionFolder(char* out, uint32_t size) {
  char folder[sizeof gExeDirectory];
  CopyString(folder, sizeof folder, gExeDirectory);
  CutLastFolder(folder);
  CopyString(out, size, folder);
  AppendString(out, size, "FROM/");
}

// Built-in names win over the definition files. A format error in a file read before the name is
// found ends the search and records file and line; after other failures the next file is tried.
int FindFlashDevice(const char* name, FlashDeviceLookup& record) {
  if (FindBuiltinFlashDevice(name, record) == 0) return 0;
  char folder[kFdtPathSize];
  FlashDefinitionFolder(folder, sizeof folder);
  for (const std::string& file : host::ListFilesEndingWith(folder, ".FDT")) {
    char path[kFdtPathSize];
    CopyString(path, sizeof path, folder);
    AppendString(path, sizeof path, file.c_str());
    const int result = ParseFdtFile(path, name, record, gFlashFileError.line);
    if (result == 0) return 0;
    if (result == kFdtFormatError) {
      CopyString(gFlashFileError.file, sizeof gFlashFileError.file, file.c_str());
      return 1;
    }
  }
  return 1;
}

// Works out the count of the group left open from the area's size. For BOTTOM with bus and device
// both 2 bytes wide and a size of 0x80000 there are 8 blocks of 0x10000, one of them made of the
// small sectors, so the fourth group gets 7.
bool FillFlashSectorCount(int slot, uint8_t accessTypeLow) {
  const FlashAreaDef& area = gFlashAreas[slot];
  FlashSectorGroup* g = gFlashDevices[slot].groups;
  const uint64_t n = FlashDeviceMultiplier(area.busWidth, area.deviceWidth);
  uint64_t unit = kFillUnit * n;
  // A single-group layout with a nonzero type counts in its own sector size, so I64_NO uses
  // 0x20000 per device.
  if (accessTypeLow != 0 && g[1].size == 0) unit = uint64_t{g[0].size} * n;
  if (unit == 0) return false;
  // Rounds up, so a size that is not a whole number of blocks gets a layout that is too large,
  // which StoreFlashArea refuses.
  const uint64_t q = (uint64_t{area.size} + unit - 1) / unit;
  if (q > kFlashSectorStates) return false;
  const uint32_t blocks = static_cast<uint32_t>(q);
  // The small sectors of every layout add up to one block, which the "- 1" leaves out.
  if (g[1].size == 0) g[0].count = blocks;
  else if (g[0].size == kFillUnit) g[0].count = blocks - 1;
  else if (accessTypeLow != 0) g[1].count = blocks - 1;
  else g[3].count = blocks - 1;
  return true;
}

int ParseFlashMem() {
  gFlashFileError.file[0] = 0;
  if (gFlashSetupSent) return 0;
  const uint32_t start = GetArgument();
  if (gErrorFlag || *gLexPos != ',') return 1;
  const uint32_t end = GetNextArgument();
  if (gErrorFlag) return 1;
  if (*gLexPos == ',') ++gLexPos;
  SkipBlanks();
  char name[kDeviceNameLimit + 1];
  int length = 0;
  while (length < kDeviceNameLimit && static_cast<uint8_t>(gLexPos[length]) > ' ' && gLexPos[length] != ',') {
    name[length] = static_cast<char>(UpperAscii(static_cast<uint8_t>(gLexPos[length])));
    ++length;
  }
  name[length] = 0;
  gLexPos += length;
  FlashDeviceLookup record;
  if (FindFlashDevice(name, record) != 0) return 1;

  Widths w;
  if (!ParseWidths(w) || start >= end) return 1;
  const uint64_t n = FlashDeviceMultiplier(w.bus, w.device);
  // On a 4-byte bus with 2-byte devices, BOTTOM has to start at a multiple of 0x20000.
  if (start % (uint64_t{record.largestSector} * n) != 0) return 1;
  const uint64_t size = uint64_t{end} - start + 1;
  // The size goes in steps of 4096 bytes per device, and the start must be a multiple of the size
  // rounded up to a power of two: 0x60000 bytes need a multiple of 0x80000.
  if (size % (4096 * n) != 0 || start % RoundUpToPowerOfTwo(size) != 0) return 1;
  if (gFlashAreaCount >= kFlashAreaSlots) return 1;
  return StoreFlashArea(record.accessType, start, end, w, record.groups, record.fill != 0) ? 0 : 1;
}

int ParseFlashMem2() {
  if (gFlashSetupSent) return 0;
  if (gFlashAreaCount >= kFlashAreaSlots) return 1;
  const uint32_t start = GetArgument();
  if (gErrorFlag || *gLexPos != ',') return 1;
  const uint32_t accessType = GetNextArgument();
  if (gErrorFlag) return 1;
  if (*gLexPos == ',') ++gLexPos;

  FlashSectorGroup groups[kFlashSectorGroups] = {};
  int count = 0;
  uint64_t total = 0;
  // Makes a colon end the size operand. The flag is global, so each way out of the loop has to set
  // it back to 0.
  gColonEndsOperand = 1;
  while (count < kFlashSectorGroups) {
    // A size without ":" behind it is the bus width.
    const char* before = gLexPos;
    const uint32_t size = GetArgument();
    SkipBlanks();
    // Not a sector group, so the position goes back and the error is dropped, and ParseWidths
    // reads the same text again as a width.
    if (gErrorFlag || *gLexPos != ':') {
      gLexPos = before;
      gErrorFlag = 0;
      break;
    }
    ++gLexPos;
    const uint32_t sectors = GetDecimalArgument();
    // A group of no bytes would end the sector list and leave the groups behind it unreached.
    if (gErrorFlag || size == 0) {
      gColonEndsOperand = 0;
      return 1;
    }
    groups[count++] = {size, sectors};
    total += uint64_t{size} * sectors;
    if (*gLexPos == ',') ++gLexPos;
  }
  gColonEndsOperand = 0;
  if (count == 0) return 1;

  Widths w;
  if (!ParseWidths(w)) return 1;
  const uint64_t bytes = total * FlashDeviceMultiplier(w.bus, w.device);
  if (bytes < 2) return 1;  // the area's first address must lie below its last
  // The end follows from the given counts: 8 sectors of 0x2000 and 7 of 0x10000 make 0x80000 per
  // device, or 0x100000 for two side by side.
  return StoreFlashArea(accessType, start, uint64_t{start} + bytes - 1, w, groups, false) ? 0 : 1;
}

// Unused slots go out as zeros. The sector layouts in gFlashDevices are not part of the block.
void EncodeFlashAreaTable(uint8_t block[QMX_FLASH_AREAS_SIZE]) {
  std::memset(block, 0, QMX_FLASH_AREAS_SIZE);
  qmx::put_u32(block, QMX_FLASH_COUNT, gFlashAreaCount);
  for (uint32_t i = 0; i < gFlashAreaCount; ++i) {
    uint8_t* slot = block + QMX_FLASH_SLOT + i * QMX_FLASH_SLOT_SIZE;
    const FlashAreaDef& a = gFlashAreas[i];
    qmx::put_u32(slot, QMX_FLASH_TYPE, a.accessType);
    qmx::put_u32(slot, QMX_FLASH_START, a.start);
    qmx::put_u32(slot, QMX_FLASH_LENGTH, a.size);
    qmx::put_u32(slot, QMX_FLASH_DEVICE_WIDTH, a.deviceWidth);
    qmx::put_u32(slot, QMX_FLASH_BUS_WIDTH, a.busWidth);
  }
}

// An empty table sends nothing but still closes the setup. On a probe error the areas are dropped
// and the flag is not set, so they have to be defined again.
int WriteFlashSetup() {
  if (gFlashAreaCount > 0) {
    uint8_t block[QMX_FLASH_AREAS_SIZE];
    EncodeFlashAreaTable(block);
    if (CheckEmuResult(EmuSetDataEx(QMX_KIND_FLASH_AREAS, block, sizeof block)) != QMX_OK) {
      ClearFlashAreas();
      return 9;
    }
  }
  gFlashSetupSent = 1;
  return 0;
}

// Leaves gFlashSetupSent alone; ForgetFlashSetup resets that as well, so that new definitions are
// accepted.
void ClearFlashAreas() {
  std::memset(gFlashAreas, 0, sizeof gFlashAreas);
  std::memset(gFlashDevices, 0, sizeof gFlashDevices);
  gFlashAreaCount = 0;
}

void ForgetFlashSetup() {
  ClearFlashAreas();
  gFlashSetupSent = 0;
}
