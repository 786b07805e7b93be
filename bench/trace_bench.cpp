// TD over a full ring of 8,192 frames: dbg.elf (the demo's, with its sources) runs from its start
// again and again with the trace on until the ring has wrapped. A TD page (Enter at TD's prompt)
// should take well under 16 ms, wherever it starts: paged through the whole ring in order, and
// from a cold cache at the start, the middle and the end of the ring. The whole ring listed with
// L gives the time per screen of lines ("screen_time").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>

#include "engine/run_state.h"
#include "platform/probe/qmx_test_control.h"
#include "platform/v850sim/machine.h"
#include "target/trace/trace_display.h"
#include "target/trace/trace_frames.h"
#include "target/trace/trace_lines.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

constexpr const char* kEntry = "_PC=100000";  // _start
constexpr int kCommandRows = 40;                // a screen: pages of 37 lines

// An engine in TD over a full ring; ok is false (after SkipWithError) when it could not be had.
struct FullRing {
  TempDirectory directory;
  std::unique_ptr<EngineSession> session;
  int32_t first = 0, last = 0;
  bool ok = false;

  explicit FullRing(benchmark::State& state) {
    qmx_test::ResetProbe();
    for (const char* name : {"dbg.elf", "dbgmain.c", "dbgutil.c", "types.h"})
      WriteTestFile(name, ReadTestFile(std::string(ORV_SAMPLES) + "/demo/" + name));
    session = std::make_unique<EngineSession>();
    session->Start();
    session->SetWindowRows(20, kCommandRows);
    session->TypeLine("L dbg.elf");
    v850sim::Machine& target = qmx_test::Target();
    target.SetTraceEnabled(true);
    for (int run = 0; run < 100 && target.trace_buffer().Count() <= target.trace_buffer().capacity(); ++run) {
      session->TypeLine(kEntry);
      session->TypeLine("G");
      for (int i = 0; i < 10000 && (gRunState & kRunRunning); ++i) session->Tick();
      session->ClearRecords();
    }
    session->TypeLine("TD");
    std::smatch m;
    const std::string head = session->TranscriptUtf8();
    if (!std::regex_search(head, m, std::regex(R"(Trace Data  = (\d+) to (\d+))"))) {
      state.SkipWithError("no trace");
      return;
    }
    first = std::stoi(m[1]);
    last = std::stoi(m[2]);
    session->ClearRecords();
    ok = last - first + 1 >= 8192;
    if (!ok) state.SkipWithError("the ring is not full");
    state.counters["frames"] = last - first + 1;
  }
};

int ScreenLines() { return kCommandRows - 3; }

void BM_TdPagesThroughTheRing(benchmark::State& state) {
  FullRing ring(state);
  if (!ring.ok) return;
  int64_t lines = 0;
  for (auto _ : state) {
    if (gTracePosition > static_cast<uint32_t>(ring.last)) {
      state.PauseTiming();
      ring.session->TypeLine("N " + std::to_string(ring.first));
      ring.session->ClearRecords();
      state.ResumeTiming();
    }
    ring.session->TypeLine("");
    state.PauseTiming();
    const std::string& text = ring.session->Transcript();
    lines += std::count(text.begin(), text.end(), '\n');
    ring.session->ClearRecords();
    state.ResumeTiming();
  }
  state.counters["lines_per_page"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}

// Arg: where the page starts, in thousandths of the ring; the cache is read again for each.
void BM_TdPageFromAColdCache(benchmark::State& state) {
  FullRing ring(state);
  if (!ring.ok) return;
  const int32_t at = ring.first + static_cast<int32_t>(int64_t{ring.last - ring.first} * state.range(0) / 1000);
  for (auto _ : state) {
    state.PauseTiming();
    ring.session->TypeLine("N " + std::to_string(std::min(at, ring.last)));
    InvalidateTraceCache();
    ring.session->ClearRecords();
    state.ResumeTiming();
    ring.session->TypeLine("");
  }
}

void BM_TdListsTheWholeRing(benchmark::State& state) {
  FullRing ring(state);
  if (!ring.ok) return;
  const std::string range = "L " + std::to_string(ring.first) + "," + std::to_string(ring.last);
  int64_t lines = 0;
  for (auto _ : state) {
    ring.session->TypeLine(range);
    state.PauseTiming();
    const std::string& text = ring.session->Transcript();
    lines = std::count(text.begin(), text.end(), '\n');
    ring.session->ClearRecords();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (ring.last - ring.first + 1));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["screen_time"] = benchmark::Counter(static_cast<double>(lines) / ScreenLines(),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_TdPagesThroughTheRing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TdPageFromAColdCache)->Arg(0)->Arg(500)->Arg(999)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TdListsTheWholeRing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
