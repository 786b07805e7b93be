// The DWARF 1 reader and, under -XG, the source-information reader on sections taken from the
// input, into a store emptied for each input, without the ELF reader around them. Input layout:
// a byte choosing the dialect (bits 0-1: plain -X, -XG, -XCW, -XC; bit 2: module paths), three
// little-endian u32 sizes of ".debug", ".line" and ".debug_srcinfo", their bytes in that order,
// and the rest is ".debug_sfnames". The seeds are the GCC fixture's program written with DWARF 1
// (tests/debuginfo/dwarf1_writer.h) in this layout.
#include <algorithm>

#include "debuginfo/readers/dwarf1_reader.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/readers/source_info_reader.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint16_t kDialects[4] = {kFormatPlain, kFormatXG, kFormatXCW, kFormatXC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  RunSession();
  WriteInputFile("input.dwarf", data, size);
  uint32_t sizes[3] = {};
  for (int i = 0; i < 3 && size >= 1 + 4u * (i + 1); ++i) {
    const uint8_t* p = data + 1 + 4 * i;
    sizes[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  uint32_t offset = std::min<uint32_t>(13, static_cast<uint32_t>(size));
  ElfFileSection sections[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t left = static_cast<uint32_t>(size) - offset;
    uint32_t n = i < 3 ? std::min(sizes[i], left) : left;
    sections[i] = {n ? offset : 0, n};
    offset += n;
  }
  gElfSections = ElfDebugSections{};
  gElfSections.entries = sections[0];
  gElfSections.lines = sections[1];
  gElfSections.sourceInfo = sections[2];
  gElfSections.sourceNames = sections[3];

  ResetSymbolStore();
  ObjectFormat = kDialects[data[0] & 3];
  gModulePathMode = (data[0] & 4) != 0;
  gDebugInfoKind = kDebugInfoElf;
  if (OpenReaderFiles("input.dwarf") == 0) {
    if (ReadDwarf1Debug() == 0 && ObjectFormat == kFormatXG) ReadSrcinfo();
    CloseReaderFiles();
    QueryLoadedStore();
  }
  ObjectFormat = kFormatPlain;
  gModulePathMode = 0;
  return 0;
}
