// Speed of the simulator on compute-bound code: the algo test program run to its HALT
// again and again. items_per_second is instructions per second; recording the trace should
// keep at least 0.7 of the speed without it.
#include <benchmark/benchmark.h>

#include "platform/v850sim/machine.h"
#include "tests/v850sim/program_image.h"

namespace {

enum class Mode { kPlain, kTrace, kBreakpoints };

void RunAlgo(benchmark::State& state, Mode mode) {
  const auto image = simtest::ReadProgramImage(simtest::TestDataPath("algo.load"));
  v850sim::Machine machine(v850sim::DefaultBoard());
  for (const auto& [address, bytes] : image.segments)
    machine.memory().Write(address, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (mode == Mode::kTrace) machine.SetTraceEnabled(true);
  if (mode == Mode::kBreakpoints) {
    // Never reached, but half of them share filter bits with the program's code.
    for (uint32_t i = 0; i < 16; ++i) machine.breakpoints().Add(0x00180000 + 0x40 * i);
    machine.BreakpointsChanged();
  }
  const uint64_t start = machine.instructions();
  for (auto _ : state) {
    machine.set_pc(image.entry);
    machine.set_break_status(0);
    if (!machine.Execute(100'000'000, true) || machine.break_status() != v850sim::kStopHalt)
      state.SkipWithError("program did not reach its HALT");
  }
  state.SetItemsProcessed(static_cast<int64_t>(machine.instructions() - start));
}

void BM_AlgoPlain(benchmark::State& state) { RunAlgo(state, Mode::kPlain); }
void BM_AlgoTraceOn(benchmark::State& state) { RunAlgo(state, Mode::kTrace); }
void BM_AlgoSixteenBreakpoints(benchmark::State& state) { RunAlgo(state, Mode::kBreakpoints); }

BENCHMARK(BM_AlgoPlain);
BENCHMARK(BM_AlgoTraceOn);
BENCHMARK(BM_AlgoSixteenBreakpoints);

}  // namespace

BENCHMARK_MAIN();
