// A line typed at the console after one of the target's command names: memory dumps, entries,
// fills, moves, searches and compares, the port commands, the register commands, the register
// assignment line, the hardware settings, the probe pass-through line and its kin. A few lines
// of "." follow, to end an entry or edit prompt, and one "&", to end the pass-through prompt.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/probe/qmx_test_control.h"

namespace {

const char* const kCommands[] = {
    "D",  "DB", "DW", "DD", "DS", "DL", "DT", "DA", "E",   "EB",   "EW",  "ED",  "ES", "EL", "ET",
    "F",  "FW", "FD", "S",  "SW", "SD", "M",  "C",  "PIB", "PIW", "PID", "POB", "POW", "POD",
    "R",  "STAT", "_PC=", "_", "MAP", "INIT", "RESET",
    "BH", "TRG", "TRC", "BTRC", "EV", "EP", "ENV", "ROM", "NC", "NROM", "&", "PATH", "TS", "TG", "ESC",
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One console for the whole run: memory, registers and dump state carry over between lines.
  EngineSession& session = RunSession();
  if (size == 0 || session.Ended()) return 0;
  // The probe's journal of calls would grow with every input of a long run.
  qmx_test::ClearJournal();
  std::string line = kCommands[data[0] % kCommandCount];
  for (size_t i = 1; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\r' || c == '\n' || c == 0) break;
    line += c;
  }
  session.TypeLine(line);
  for (int i = 0; i < 3; ++i) session.TypeLine(".");
  session.TypeLine("&");
  session.ClearRecords();
  return 0;
}
