// A flash device definition file (*.FDT). The input's first line names the device that is
// looked for, the rest is the file. A device found must fit the tables its layout goes into.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "target/flash/flash_device_files.h"

namespace {
constexpr size_t kNameLimit = 128;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterCleanDirectory();
  const uint8_t* newline = static_cast<const uint8_t*>(std::memchr(data, '\n', size < kNameLimit ? size : kNameLimit));
  const size_t nameLength = newline ? static_cast<size_t>(newline - data) : 0;
  const std::string name(reinterpret_cast<const char*>(data), nameLength);
  const size_t skip = newline ? nameLength + 1 : 0;
  WriteInputFile("DEVICE.FDT", data + skip, size - skip);
  FlashDeviceLookup record;
  char badLine[kFdtLineLimit + 1] = {};
  const int result = ParseFdtFile("DEVICE.FDT", name.c_str(), record, badLine);
  if (result < kFdtFormatError || result > 1) __builtin_trap();
  if (result == kFdtFormatError && std::strlen(badLine) > static_cast<size_t>(kFdtLineLimit)) __builtin_trap();
  if (result == 0) {
    // Groups of some bytes each, up to the first of none, covering less than 4 GiB.
    uint64_t total = 0, bytes = 0;
    for (const FlashSectorGroup& g : record.groups) {
      if (g.size == 0) break;
      total += g.count;
      bytes += uint64_t{g.size} * g.count;
    }
    if (total > kFlashSectorStates || bytes > 0xFFFFFFFFu || record.largestSector < kFlashDefaultLargestSector)
      __builtin_trap();
  }
  return 0;
}
