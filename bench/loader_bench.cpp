// Loading programs through the console: reading symbols, types and lines (LS, nothing
// downloaded), and the whole L with the download into the simulated target. large.elf is the
// 64-unit program; dbg.elf, 150 times smaller, shows how the time grows with the file
// (bytes_per_second of the two should be alike).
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
  if (written) return;
  for (const char* name : {"large.elf", "dbg.elf"})
    WriteTestFile(name, ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/" + name));
  written = true;
}

void Load(benchmark::State& state, const char* command, const char* file) {
  EnterDirectoryOnce();
  qmx_test::ResetProbe();
  EngineSession session;
  session.Start();
  std::string line = std::string(command) + " " + file;
  for (auto _ : state) {
    session.ClearTranscript();
    session.TypeLine(line);
  }
  if (session.Transcript().find("Complete") == std::string::npos) state.SkipWithError(session.TranscriptUtf8().c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ReadTestFile(file).size());
}

void BM_ReadLargeElf(benchmark::State& state) { Load(state, "LS", "large.elf"); }
void BM_LoadAndDownloadLargeElf(benchmark::State& state) { Load(state, "L", "large.elf"); }
void BM_ReadDbgElf(benchmark::State& state) { Load(state, "LS", "dbg.elf"); }

BENCHMARK(BM_ReadLargeElf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDownloadLargeElf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDbgElf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
