// The key playback file (-KEY): every key it gives is taken, with a front-end tick at each
// step so that *TM_MAX and *TM_KEY delays run out; a step bound stops files whose delays add
// up beyond it.
#include <cstring>

#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/startup_options.h"
#include "frontend/subsystem_startup.h"
#include "fuzz/fuzz_support.h"

namespace {
constexpr int kMaxSteps = 200000;
constexpr char kKeyFile[] = "keys.txt";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // *TM_MAX and friends read their numbers through the console's operand evaluator.
  InstallSubsystems();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterCleanDirectory();
  WriteInputFile(kKeyFile, data, size);
  std::strcpy(gKeyFileName, kKeyFile);
  gKeyPlayback = 1;
  gKeyRecording = 0;
  gKeyChar = gKeyCode = gKeyModifiers = 0;
  OpenKeyFiles();
  for (int step = 0; gPlaybackHandle && step < kMaxSteps; ++step) {
    ++gTickMarker;
    ReadKeyFile();
  }
  CloseKeyPlayback();
  return 0;
}
