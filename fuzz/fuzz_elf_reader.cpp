// Object files through L: the ELF reader with its sections, program headers, symbols and the
// download, and the debug-information readers it hands the file to. Every input either loads
// or is refused with a message; the store must stay usable for the next.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EngineSession& session = RunSession();
  WriteInputFile("input.elf", data, size);
  session.TypeLine("L input.elf");
  session.TypeLine("LA input.elf");
  return 0;
}
