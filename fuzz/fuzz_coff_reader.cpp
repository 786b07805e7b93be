// COFF files through the COFF reader with its debug information: headers, sections and their
// download, the symbol table with its auxiliary entries, tags read twice, line numbers and the
// string table, into a store emptied for each input. The seeds are the GCC fixture's program
// written as COFF (tests/debuginfo/coff_writer.h), whole and cut down.
#include <cstdio>

#include "debuginfo/readers/coff_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSession();
  std::remove("input.out");
  WriteInputFile("input.out", data, size);
  ResetSymbolStore();
  gLoadVariant = kLoadAll;
  if (OpenReaderFiles("input.out") != 0) return 0;
  LoadCoffFile(true);
  QueryLoadedStore();
  return 0;
}
