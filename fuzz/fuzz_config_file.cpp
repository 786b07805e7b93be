// The configuration file QOVNB85EX.CFG, read the two ways the program reads it: at start-up,
// where a bad line ends the program, and again by INIT, where bad lines are reported and
// skipped; MAP then prints the memory map that was read. An input that ends start-up is also
// read by INIT of an engine that started with the default board's file.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "target/session/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterCleanDirectory();
  WriteInputFile(kConfigFileName, data, size);
  auto session = StartSession();
  if (session->Ended()) {
    session.reset();
    std::remove(kConfigFileName);
    session = StartSession();
    if (session->Ended()) __builtin_trap();  // the default board's file must start
    WriteInputFile(kConfigFileName, data, size);
  }
  session->TypeLine("INIT");
  session->TypeLine("MAP");
  return 0;
}
