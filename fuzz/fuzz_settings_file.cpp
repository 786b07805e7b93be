// The settings file QOVNB85EX.DAT as start-up reads it. Whatever the reader accepts, the
// history it leaves is walked line by line, and what the writer then saves reads back to the
// same file.
#include "engine/command_history.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/settings_file.h"
#include "fuzz/fuzz_support.h"

namespace {

void ForgetEverything() {
  HistoryClear();
  ClearKeyStrings();
  ClearDefineTexts();
}

// Every line once towards the oldest (recall goes round from there to the newest), then back.
void WalkHistory() {
  char line[kLineSize];
  HistoryNewest(line);
  HistoryBrowseFromNewest();
  if (!HistoryRecall("", line, 1)) return;
  int16_t newest = gHistory.browse;
  for (int i = 0; i < kHistoryRingSize && HistoryRecall("", line, 1) && gHistory.browse != newest; ++i) {
  }
  for (int i = 0; i < kHistoryRingSize && HistoryRecall("", line, 0); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterCleanDirectory();
  WriteInputFile(kSettingsFileName, data, size);
  ForgetEverything();
  LoadSettingsFile();
  WalkHistory();
  SaveSettingsFile();
  std::string saved = ReadWholeFile(kSettingsFileName);
  ForgetEverything();
  LoadSettingsFile();
  SaveSettingsFile();
  if (ReadWholeFile(kSettingsFileName) != saved) __builtin_trap();
  return 0;
}
