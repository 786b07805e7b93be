// A source file as the code view and the U command read it: every line in turn, then a jump back
// and one to the start, so that the remembered line offsets are used, and a file in UTF-8 is
// converted line by line.
#include "debuginfo/store/source_files.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kMaxLines = 5000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSession();  // the engine's buffers and the line cache, made once
  WriteInputFile("input.c", data, size);
  ResetSourceLineCache();  // the file is new: opened and looked at again
  gSourceReadMode = 2;
  uint32_t lines = 0;
  while (lines < kMaxLines && ReadSourceLine("input.c", lines + 1)) ++lines;
  ReadSourceLine("input.c", lines / 2 + 1);
  ReadSourceLine("input.c", 1);
  gSourceReadMode = 0;
  CloseSourceFiles();
  return 0;
}
