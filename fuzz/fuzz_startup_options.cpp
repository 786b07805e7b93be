// The start-up options, given as an "@" file (CR LF become blanks) and scanned at start-up:
// option errors, area sizes, key files, source paths and their "$" list files.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HasPathSeparator(data, size)) return 0;
  EnterCleanDirectory();
  WriteInputFile("options.txt", data, size);
  StartSession({"@options.txt"});
  return 0;
}
