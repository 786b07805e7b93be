// Run control's cost. A long counting loop runs to its HALT on the bare simulator, with and
// without recording the trace, and through the debugger (G typed at the console, the front end's
// ticks until the stop is shown), which records it: G should stay within 1.3x of the bare
// simulator's time with the trace on. A loop that stores to a global runs under G with the
// global right after its code and far from it: next to the code should stay within 1.2x of far
// from it. T and P each time one step with the stop shown and the views asked to refresh, at
// instruction level and, for P over a call of dbg.elf, at source level (well under 16 ms is the
// goal).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/run_state.h"
#include "platform/probe/qmx_test_control.h"
#include "platform/v850sim/machine.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"
#include "tests/v850sim/encode.h"

namespace {

using namespace simtest;

constexpr uint32_t kRam = 0x100000;
constexpr uint32_t kIterations = 100'000'000;  // two instructions each

// r10 counts down to 0, then HALT; a call to a leaf before it for the step benchmarks.
std::vector<uint8_t> LongLoop() {
  return Bytes(Join({Jarl(0x20, 31), Mov32(kIterations, 10), AddI5(-1, 10), Bcond(0xA, -2), Halt()}));
}
constexpr uint32_t kLeaf = kRam + 0x20;

void PlaceProgram(v850sim::Machine& machine) {
  auto bytes = LongLoop();
  machine.memory().Write(kRam, bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto leaf = Bytes(Join({Nop(), Jmp(31)}));
  machine.memory().Write(kLeaf, leaf.data(), static_cast<uint32_t>(leaf.size()));
}

void LongLoopOnTheSimulator(benchmark::State& state, bool trace) {
  v850sim::Machine machine(v850sim::DefaultBoard());
  PlaceProgram(machine);
  machine.SetTraceEnabled(trace);
  const uint64_t start = machine.instructions();
  for (auto _ : state) {
    machine.set_pc(kRam + 4);
    machine.set_break_status(0);
    if (!machine.Execute(1'000'000'000, true) || machine.break_status() != v850sim::kStopHalt)
      state.SkipWithError("program did not reach its HALT");
  }
  state.SetItemsProcessed(static_cast<int64_t>(machine.instructions() - start));
}

void BM_LongLoopOnTheSimulator(benchmark::State& state) { LongLoopOnTheSimulator(state, false); }
void BM_LongLoopOnTheSimulatorTraceOn(benchmark::State& state) { LongLoopOnTheSimulator(state, true); }

// r10 counts down to 0, adding itself to r11 and storing r11 to the global at `data` each
// time, then HALT. The loop's branch back is the code's last instruction but one, as a
// function's tail lies right before its program's .data.
constexpr uint32_t kStoreIterations = 40'000'000;  // four instructions each
std::vector<uint8_t> StoreLoop(uint32_t data) {
  return Bytes(Join({Mov32(data, 22), Mov32(kStoreIterations, 10), Br(6), Halt(),
                     Add(10, 11), StW(11, 0, 22), AddI5(-1, 10), Bcond(0xA, -8), Br(-14)}));
}
void PlaceStoreLoop(v850sim::Machine& machine, uint32_t data) {
  auto bytes = StoreLoop(data);
  machine.memory().Write(kRam, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
// The global where a linker script that follows .text with .data places it, and far away.
void PlaceStoreLoopDataNextToCode(v850sim::Machine& machine) {
  PlaceStoreLoop(machine, kRam + ((static_cast<uint32_t>(StoreLoop(0).size()) + 3) & ~3u));
}
void PlaceStoreLoopDataFarFromCode(v850sim::Machine& machine) { PlaceStoreLoop(machine, 0x180000); }

// An engine on the default board with a program placed, in a temporary directory.
struct Debugger {
  TempDirectory directory;
  std::unique_ptr<EngineSession> session;
  explicit Debugger(void (*place)(v850sim::Machine&) = PlaceProgram) {
    qmx_test::ResetProbe();
    place(qmx_test::Target());
    session = std::make_unique<EngineSession>();
    session->Start();
  }
};

// G from where `set_pc` puts the PC until the program's HALT (r10 counts down to 0), again and again.
void GUntilHalt(benchmark::State& state, void (*place)(v850sim::Machine&), const char* set_pc) {
  Debugger d(place);
  const uint64_t start = qmx_test::Target().instructions();
  for (auto _ : state) {
    d.session->TypeLine(set_pc);
    d.session->TypeLine("G");
    while (gRunState & kRunRunning) d.session->Tick();
    if (gTargetRegs[10] != 0) state.SkipWithError("program did not reach its HALT");
    d.session->ClearTranscript();
  }
  state.SetItemsProcessed(static_cast<int64_t>(qmx_test::Target().instructions() - start));
}

void BM_LongLoopUnderG(benchmark::State& state) { GUntilHalt(state, PlaceProgram, "_PC=100004"); }
void BM_StoreLoopUnderGDataNextToCode(benchmark::State& state) {
  GUntilHalt(state, PlaceStoreLoopDataNextToCode, "_PC=100000");
}
void BM_StoreLoopUnderGDataFarFromCode(benchmark::State& state) {
  GUntilHalt(state, PlaceStoreLoopDataFarFromCode, "_PC=100000");
}

void Step(benchmark::State& state, const char* command) {
  Debugger d;
  for (auto _ : state) {
    state.PauseTiming();
    d.session->TypeLine("_PC=100000");
    d.session->ClearTranscript();
    state.ResumeTiming();
    d.session->TypeLine(command);
  }
}

void BM_StepInto(benchmark::State& state) { Step(state, "T"); }
void BM_StepOverCall(benchmark::State& state) { Step(state, "P"); }

// P over dbgmain.c:52 (the call of walk(4)) at source level: the load leaves the code view in
// source mode.
void BM_SourceStepOverLine(benchmark::State& state) {
  Debugger d;
  WriteTestFile("dbg.elf", ReadTestFile(std::string(ORV_PROGRAMS_DATA) + "/dbg.elf"));
  d.session->TypeLine("L dbg.elf");
  d.session->TypeLine("G .dbgmain.c:52");
  const uint32_t line52 = gTargetRegs[kRowPc];
  const uint32_t sp = gTargetRegs[3];
  for (auto _ : state) {
    state.PauseTiming();
    gTargetRegs[kRowPc] = line52;
    gTargetRegs[3] = sp;
    d.session->ClearTranscript();
    state.ResumeTiming();
    d.session->TypeLine("P");
  }
}

BENCHMARK(BM_LongLoopOnTheSimulator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLoopOnTheSimulatorTraceOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLoopUnderG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLoopUnderGDataNextToCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLoopUnderGDataFarFromCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepInto)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepOverCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceStepOverLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
