// Loading the 64-unit program large.elf through the console: reading its symbols, types and
// lines (LS, nothing downloaded), and the whole L with the download into the simulated target.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/probe/qmx_test_control.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

// One directory for the whole run: the engine keeps the loaded program's directory.
void EnterDirectoryOnce() {
  static TempDirectory directory;
  static bool written = false;
  if (!written) WriteTestFile("large.elf", ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/large.elf"));
  written = true;
}

void LoadLarge(benchmark::State& state, const char* command) {
  EnterDirectoryOnce();
  qmx_test::ResetProbe();
  EngineSession session;
  session.Start();
  for (auto _ : state) {
    session.ClearTranscript();
    session.TypeLine(command);
  }
  if (session.Transcript().find("Complete") == std::string::npos) state.SkipWithError(session.TranscriptUtf8().c_str());
}

void BM_ReadLargeElf(benchmark::State& state) { LoadLarge(state, "LS large.elf"); }
void BM_LoadAndDownloadLargeElf(benchmark::State& state) { LoadLarge(state, "L large.elf"); }

BENCHMARK(BM_ReadLargeElf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDownloadLargeElf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
