// FLASH_MEM and FLASH_MEM2 values of the configuration file, one a line of the input (a line
// that begins with "2" is a FLASH_MEM2 value), with the devices of a definition file in the
// FROM folder. The areas that are taken must lie apart below 4 GiB, with no more sectors than
// the state table holds, and their sectors must cover them exactly.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/engine_state.h"
#include "fuzz/fuzz_support.h"
#include "target/session/config_file.h"
#include "target/flash/flash_areas.h"
#include "target/flash/flash_buffers.h"

namespace {

constexpr uint32_t kCheckedSectors = 256;
constexpr char kDevices[] =
    "FORMAT = FROM Data File Format 1.00\r\n"
    "NAME = FENROHIDDEN, FILLED\r\nATYPE = 1\r\nSECTOR = 0x1000, 0\r\n"
    "NAME = x, FIXED\r\nATYPE = 0\r\nSECTOR = 0x800, 4\r\nSECTOR = 0x1000, 3\r\n"
    "NAME = FENROHIDDEN, ZERO\r\nATYPE = 1\r\nSECTOR = 0, 0\r\n"
    "NAME = x, SHORT\nATYPE = 1\nSECTOR = 0x1000, 2\n";

void PrepareFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  RunSession();  // the console's state the lexer and evaluator read
  ClearFlashBuffers();  // the records serve the sector look-ups below, without copies
  std::snprintf(gExeDirectory, sizeof gExeDirectory, "bin/");
  std::filesystem::create_directories("FROM");
  WriteInputFile("FROM/D.FDT", reinterpret_cast<const uint8_t*>(kDevices), sizeof kDevices - 1);
}

// Every area's sectors, looked up by number and by address, lie inside it and in order.
void CheckArea(uint32_t slot) {
  const FlashAreaDef& a = gFlashAreas[slot];
  if (a.size == 0 || uint64_t{a.start} + a.size - 1 > 0xFFFFFFFFu) __builtin_trap();
  for (uint32_t j = 0; j < slot; ++j) {
    const FlashAreaDef& b = gFlashAreas[j];
    if (a.start <= uint64_t{b.start} + b.size - 1 && b.start <= uint64_t{a.start} + a.size - 1) __builtin_trap();
  }
  // The geometry reads the buffer record; no copy is needed for it.
  FlashBuffer& buffer = gFlashBuffers[slot];
  buffer.start = a.start;
  buffer.size = a.size;
  buffer.busWidth = static_cast<uint8_t>(a.busWidth);
  buffer.deviceWidth = static_cast<uint8_t>(a.deviceWidth);
  gCurrentFlashArea = static_cast<int32_t>(slot);
  const uint32_t count = FlashSectorCount();
  if (count > kFlashSectorStates) __builtin_trap();
  uint64_t next = a.start;
  for (uint32_t n = 0; n < count && n < kCheckedSectors; ++n) {
    const FlashSector s = FlashSectorRange(n);
    if (s.start != next || s.size == 0 || uint64_t{s.start} + s.size > uint64_t{a.start} + a.size) __builtin_trap();
    const FlashSector back = FlashSectorOf(s.start + s.size - 1);
    if (back.number != n || back.start != s.start) __builtin_trap();
    next = uint64_t{s.start} + s.size;
  }
  // The sectors cover the area exactly: its last byte ends the last sector.
  const FlashSector last = FlashSectorOf(a.start + a.size - 1);
  if (last.size == 0 || last.number != count - 1 || uint64_t{last.start} + last.size != uint64_t{a.start} + a.size)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFolder();
  ForgetFlashSetup();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (int lines = 0; at <= text.size() && lines < 16; ++lines) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const bool two = !line.empty() && line[0] == '2';
    if (two) line.erase(0, 1);
    if (line.size() > static_cast<size_t>(kConfigLineLimit)) line.resize(kConfigLineLimit);
    ApplyConfigLine(two ? kKeyFlashMem2 : kKeyFlashMem, line.c_str());
  }
  for (uint32_t i = 0; i < gFlashAreaCount; ++i) CheckArea(i);
  ClearFlashBuffers();
  ForgetFlashSetup();
  gErrorFlag = 0;
  return 0;
}
