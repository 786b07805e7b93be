// A command file ("<"): its lines are typed into the console and run, so the whole command
// language is fed from it.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HasPathSeparator(data, size)) return 0;
  EnterCleanDirectory();
  WriteInputFile("commands.txt", data, size);
  StartSession()->TypeLine("<commands.txt");
  return 0;
}
