// Speed of the U listing: the whole code of the large test program (about 150,000 instructions)
// listed into a log file through the console, as a user would with ">file" and UX.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/text_page.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"
#include "tests/v850sim/program_image.h"

namespace {

constexpr uint32_t kTextStart = 0x100000;
constexpr uint32_t kTextEnd = 0x179F1C;  // end of large.elf's .text

void BM_ListLargeProgramIntoLog(benchmark::State& state) {
  TempDirectory directory;
  qmx_test::ResetProbe();
  EngineSession session;
  session.Start();
  SetConsoleScreenObserver(nullptr);  // the session's transcript is no part of the listing
  const simtest::ProgramImage image = simtest::ReadElfProgram(LISTING_BENCH_PROGRAM);
  for (const auto& [address, bytes] : image.segments) {
    if (!qmx_test::LoadBytes(address, bytes.data(), bytes.size())) {
      state.SkipWithError("the program does not fit the board");
      return;
    }
  }
  char command[64];
  std::snprintf(command, sizeof command, "UX %X,%X", kTextStart, kTextEnd - 2);
  for (auto _ : state) {
    session.TypeLine(">listing.log");
    session.TypeLine(command);
    session.TypeLine(">");
  }
  if (ReadTestFile("listing.log").find("0017A") != std::string::npos)
    state.SkipWithError("the listing ran past the end of the code");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kTextEnd - kTextStart));
}

BENCHMARK(BM_ListLargeProgramIntoLog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
