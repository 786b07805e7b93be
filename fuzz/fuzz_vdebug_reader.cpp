// The readers of the -XN dialect on sections taken from the input, into a store emptied for each
// input, without the ELF reader around them. Input layout: two little-endian u32 sizes of
// ".vdebug" and ".vline", their bytes in that order, and the rest is ".vdbstrtab". The seeds are
// the GCC fixture's program written in the dialect (tests/debuginfo/vdebug_writer.h) in this
// layout.
#include <algorithm>

#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/readers/vdebug_reader.h"
#include "engine/startup_options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSession();
  WriteInputFile("input.vdebug", data, size);
  uint32_t sizes[2] = {};
  for (int i = 0; i < 2 && size >= 4u * (i + 1); ++i)
    sizes[i] = data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 | static_cast<uint32_t>(data[4 * i + 3]) << 24;
  uint32_t offset = std::min<uint32_t>(8, static_cast<uint32_t>(size));
  ElfFileSection sections[3];
  for (int i = 0; i < 3; ++i) {
    uint32_t left = static_cast<uint32_t>(size) - offset;
    uint32_t n = i < 2 ? std::min(sizes[i], left) : left;
    sections[i] = {n ? offset : 0, n};
    offset += n;
  }
  gElfSections = ElfDebugSections{};
  gElfSections.entries = sections[0];
  gElfSections.lines = sections[1];
  gElfSections.debugNames = sections[2];

  ResetSymbolStore();
  ObjectFormat = kFormatXN;
  gDebugInfoKind = kDebugInfoElfXN;
  if (OpenReaderFiles("input.vdebug") == 0) {
    if (ReadVdebug() == 0) ReadVline();
    CloseReaderFiles();
    QueryLoadedStore();
  }
  ObjectFormat = kFormatPlain;
  return 0;
}
