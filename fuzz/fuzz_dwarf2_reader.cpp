// The DWARF 2 readers (entries, then line programs) on debug sections taken from the input, into
// an emptied symbol store, without the ELF reader and the L command around them (the ELF reader's
// target covers those), so that the run reaches deep into the entries. Input layout: four
// little-endian u32 sizes of .debug_info, .debug_abbrev, .debug_line and .debug_loc, their bytes
// in that order, and the rest is .debug_str. The seeds are the sections of dbg.elf, dbg-o1.elf,
// dbg-o1-nonstrict.elf, dbg-nostr.elf, wt1-o1.elf, wt2-o1.elf, p1_shapes-O1.elf, p4_statics-O1.elf,
// p4_statics-O2.elf, p7_mixed-O0.elf (anonymous members) and multi/multi-O0.elf (two files of one
// name in different folders) in this layout. Afterwards every type the readers stored is sized,
// which walks each type string.
#include <algorithm>

#include "debuginfo/readers/dwarf2_line.h"
#include "debuginfo/readers/dwarf2_reader.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSession();  // the engine's areas and the symbol store, made once
  WriteInputFile("input.dwarf", data, size);
  uint32_t sizes[4] = {};
  for (int i = 0; i < 4 && size >= 4u * (i + 1); ++i)
    sizes[i] = data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 | static_cast<uint32_t>(data[4 * i + 3]) << 24;
  uint32_t offset = std::min<uint32_t>(16, static_cast<uint32_t>(size));
  ElfFileSection sections[5];
  for (int i = 0; i < 5; ++i) {
    uint32_t left = static_cast<uint32_t>(size) - offset;
    uint32_t n = i < 4 ? std::min(sizes[i], left) : left;
    sections[i] = {n ? offset : 0, n};
    offset += n;
  }
  gElfSections = ElfDebugSections{};
  gElfSections.entries = sections[0];
  gElfSections.abbreviations = sections[1];
  gElfSections.lines = sections[2];
  gElfSections.locations = sections[3];
  gElfSections.strings = sections[4];

  ResetSymbolStore();
  gDebugInfoKind = kDebugInfoElf;
  if (OpenReaderFiles("input.dwarf") != 0) return 0;
  if (ReadDwarf2Info() == 0) ReadDwarf2Line();
  CloseReaderFiles();
  for (uint32_t t = kFirstTableType; t < kFirstTableType + gTypeCount; ++t) GetTypeSize(t);
  return 0;
}
