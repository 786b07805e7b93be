// Loading programs through the console: reading symbols, types and lines (LS, nothing
// downloaded), and the whole L with the download into the simulated target. large.elf is the
// 64-unit program; dbg.elf, 150 times smaller, shows how the time grows with the file
// (bytes_per_second of the two should be alike). GCC's fixture program written as COFF, with
// DWARF 1 and in the -XN dialect, each scaled to 64 units, reads no slower than large.elf.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/probe/qmx_test_control.h"
#include "tests/debuginfo/coff_writer.h"
#include "tests/debuginfo/described_program.h"
#include "tests/debuginfo/dwarf1_writer.h"
#include "tests/debuginfo/vdebug_writer.h"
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
  // 32 copies of the two-unit program: 64 units.
  described::Program scaled = described::Scaled(described::DbgProgram(ReadTestFile("dbg.elf")), 32, 0x1000);
  WriteTestFile("scaled.out", described::WriteCoff(scaled));
  WriteTestFile("scaled1.elf", described::WriteDwarf1Elf(scaled));
  WriteTestFile("scaleds.elf", described::WriteDwarf1ElfWithSourceInfo(scaled));
  WriteTestFile("scaledn.elf", described::WriteVdebugElf(scaled));
  written = true;
}

void Load(benchmark::State& state, const char* command, const char* file, const char* option = nullptr) {
  EnterDirectoryOnce();
  qmx_test::ResetProbe();
  EngineSession session(option ? std::vector<std::string>{option} : std::vector<std::string>{});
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
void BM_ReadCoff64Units(benchmark::State& state) { Load(state, "LS", "scaled.out", "-XG"); }
void BM_ReadDwarf1For64Units(benchmark::State& state) { Load(state, "LS", "scaled1.elf", "-XG"); }
void BM_ReadDwarf1SourceInfoFor64Units(benchmark::State& state) { Load(state, "LS", "scaleds.elf", "-XG"); }
void BM_ReadVdebugFor64Units(benchmark::State& state) { Load(state, "LS", "scaledn.elf", "-XN"); }

BENCHMARK(BM_ReadLargeElf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDownloadLargeElf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDbgElf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCoff64Units)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDwarf1For64Units)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDwarf1SourceInfoFor64Units)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVdebugFor64Units)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
