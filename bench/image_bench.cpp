// Memory images and flash programming through the console: RD of a 512 KB S-record file into
// RAM (goal: under 1 s), WR of 1 MB of RAM as S-records and as a raw image (goal: under 0.5 s),
// and ZF programming all 512 KB of the default board's flash (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/probe/qmx_test_control.h"
#include "target/flash/flash_buffers.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

constexpr uint32_t kRam = 0x100000;
constexpr uint32_t kHalfMegabyte = 0x80000;

void EnterDirectoryOnce() {
  static TempDirectory directory;
}

// RAM full of varied bytes, so that no record is all alike.
void FillRam() {
  std::vector<uint8_t> bytes(2 * kHalfMegabyte);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 16);
  }
  qmx_test::LoadBytes(kRam, bytes.data(), bytes.size());
}

std::unique_ptr<EngineSession> StartSession() {
  EnterDirectoryOnce();
  qmx_test::ResetProbe();
  auto session = std::make_unique<EngineSession>();
  session->Start();
  FillRam();
  return session;
}

void TypeCompleted(benchmark::State& state, EngineSession& session, const std::string& line) {
  session.ClearTranscript();
  session.TypeLine(line);
  if (session.Transcript().find("Complete") == std::string::npos) state.SkipWithError(session.TranscriptUtf8().c_str());
}

void BM_ReadSRecordsIntoRam(benchmark::State& state) {
  auto session = StartSession();
  session->TypeLine("WR half.s,100000,17FFFF");
  state.SetLabel(std::to_string(ReadTestFile("half.s").size()) + " bytes of S-records");
  for (auto _ : state) TypeCompleted(state, *session, "RD half.s");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHalfMegabyte);
}

void Write(benchmark::State& state, const char* line) {
  auto session = StartSession();
  for (auto _ : state) TypeCompleted(state, *session, line);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kHalfMegabyte);
}
void BM_WriteSRecordsOfOneMegabyte(benchmark::State& state) { Write(state, "WR mega.s,100000,1FFFFF"); }
void BM_WriteRawImageOfOneMegabyte(benchmark::State& state) { Write(state, "WR mega.bin,100000,1FFFFF"); }

// Every sector changed in the buffer (outside the timing: two images in turn), then erased and
// programmed by ZF.
void BM_ProgramAllFlashWithZf(benchmark::State& state) {
  auto session = StartSession();
  session->TypeLine("WR a.bin,100000,17FFFF");
  session->TypeLine("WR b.bin,180000,1FFFFF");
  bool a = true;
  for (auto _ : state) {
    state.PauseTiming();
    session->TypeLine(a ? "RD a.bin,0,/F" : "RD b.bin,0,/F");
    a = !a;
    if (!HasDirtyFlashSectors()) state.SkipWithError("nothing to program");
    state.ResumeTiming();
    session->TypeLine("ZF F");
  }
  if (HasDirtyFlashSectors()) state.SkipWithError("the flash was not written");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHalfMegabyte);
}

BENCHMARK(BM_ReadSRecordsIntoRam)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSRecordsOfOneMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawImageOfOneMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramAllFlashWithZf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
