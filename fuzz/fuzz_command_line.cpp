// A typed command line as the splitter cuts it into arguments: quotes, bracket groups and
// double-byte characters; a malformed line aborts to the recovery point around it.
#include <cstring>

#include "engine/command_lexer.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EngineSession& session = RunSession();
  size_t n = size < kLineSize - 1 ? size : kLineSize - 1;
  std::memcpy(gCommandLine, data, n);
  gCommandLine[n] = 0;
  RunGuardedRegion(AfterAbort::Skip, [] { SplitArguments(); });
  for (int i = 0; i < gArgCount && gArgPtrs[i]; ++i)
    if (std::strlen(gArgPtrs[i]) >= kLineSize) __builtin_trap();
  session.ClearRecords();
  gErrorFlag = 0;
  return 0;
}
