// The DWARF 2 reader through LS: the input is the debug sections of a program, which are put
// into an ELF file around a fixed piece of code and loaded. Input layout: four little-endian
// u32 sizes of .debug_info, .debug_abbrev, .debug_line and .debug_loc, their bytes in that
// order, and the rest is .debug_str. The seeds are the sections of dbg.elf, dbg-o1.elf and
// dbg-nostr.elf in this layout. Every input either loads or is refused with a message; the
// store must stay usable for the next.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/debuginfo/elf_builder.h"

namespace {

uint32_t TakeSize(const uint8_t*& data, size_t& size) {
  if (size < 4) return 0;
  uint32_t v = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
  data += 4;
  size -= 4;
  return v;
}

std::string TakeBytes(const uint8_t*& data, size_t& size, uint32_t wanted) {
  size_t n = std::min<size_t>(wanted, size);
  std::string out(reinterpret_cast<const char*>(data), n);
  data += n;
  size -= n;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {".debug_info", ".debug_abbrev", ".debug_line", ".debug_loc"};
  uint32_t sizes[4];
  for (uint32_t& s : sizes) s = TakeSize(data, size);
  ElfBuilder elf;
  elf.Add(".text", 0x100000, std::string(0x306, '\x40'), 6);
  for (int i = 0; i < 4; ++i) elf.Add(kNames[i], 0, TakeBytes(data, size, sizes[i]), 0);
  elf.Add(".debug_str", 0, TakeBytes(data, size, static_cast<uint32_t>(size)), 0);
  elf.symbols = {{"_main", 0x100110, 0x12}, {"_walk", 0x100094, 0x12}, {"_shapes", 0x100360, 0x11}};
  std::string file = elf.Build();

  EngineSession& session = RunSession();
  WriteInputFile("input.elf", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  session.TypeLine("LS input.elf");
  return 0;
}
