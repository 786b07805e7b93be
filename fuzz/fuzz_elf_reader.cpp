// Object files through the ELF reader: header, sections, program headers, symbols, the common
// type table, the download and the debug-information readers it hands the file to. The reader
// runs directly on a store emptied for each input (the console's L around it is the tests'
// business); after every input, refused or not, the store must answer lookups.
#include <cstdio>

#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSession();
  // A new file each time: rewriting one in place makes the file system flush it at every close.
  std::remove("input.elf");
  WriteInputFile("input.elf", data, size);
  ResetSymbolStore();
  gLoadVariant = kLoadAll;
  LoadElfFile("input.elf", kElfReadDebugInfo);
  SortSymbolsByAddress();
  FindSymbolByName("main", 0);
  AddressToSymbolText(0x100000, true);
  return 0;
}
