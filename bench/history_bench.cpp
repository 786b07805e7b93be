// The History view over a full ring of 8,192 frames, offscreen: dbg.elf (the demo's, with its
// sources) runs from its start again and again with the trace on until the ring has wrapped.
// Opening the view (its rebuild, as after every stop) reads the bounds and the frames of one
// window, not the whole ring ("frames_read": the probe's frame reads per rebuild). A page down
// from the start, the middle and the end of the ring, drawn, should take well under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "frontend/frame.h"
#include "frontend/history_window.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "platform/probe/qmx_test_control.h"
#include "target/trace/trace_frames.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

int64_t FrameReads() {
  const auto& journal = qmx_test::Journal();
  return std::count_if(journal.begin(), journal.end(),
                       [](const qmx_test::JournalEntry& e) { return e.call == qmx_test::Call::kReadTraceEx2; });
}

// The program offscreen with a full trace ring and the History view shown; view() is nullptr
// (after SkipWithError) when that could not be had.
class FullRingShown {
 public:
  explicit FullRingShown(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_FRONTEND_DATA "/QOVNB85EX.XPJ"));
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_FRONTEND_DATA "/QOVNB85EX.CFG"));
    for (const char* name : {"dbg.elf", "dbgmain.c", "dbgutil.c", "types.h"})
      WriteTestFile(name, ReadTestFile(std::string(ORV_SAMPLES "/demo/") + name));
    qmx_test::ResetProbe();
    app_ = MakeProgram(nullptr, {"-XG"});
    if (!app_) {
      state.SkipWithError("options refused");
      return;
    }
    app_->InitMainWindow();
    UntilWindowsBuilt();
    command_ = dynamic_cast<TMainWindow*>(gWindowTable[kCommandKind]);
    auto* history = dynamic_cast<THistoryWindow*>(gWindowTable[kHistoryKind]);
    if (!gWindowsBuilt || !command_ || !history) {
      state.SkipWithError("no command window or History view");
      return;
    }
    gFrame->KillTimer(1);
    TypeLine("L dbg.elf");
    FillTraceRing([this](const char* line) { TypeLine(line); });
    history->showNormal();
    history->resize(760, 620);  // 36 rows
    ActivateWindowKind(kHistoryKind);
    QApplication::processEvents();
    history->UpdateView(true);
    if (history->FrameCount() < 8191) {
      state.SkipWithError("the ring is not full");
      return;
    }
    state.counters["frames"] = history->FrameCount() + 1;
    state.counters["rows"] = history->Rows();
    history_ = history;
  }
  ~FullRingShown() {
    if (app_) delete app_->Frame();
  }
  THistoryWindow* view() const { return history_; }

 private:
  // The line typed into the command window, then ticks until the engine waits again.
  void TypeLine(const char* text) {
    if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
    QTest::keyClicks(command_->focusProxy(), text);
    QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
    for (int i = 0; i < 5000 && (gInterpreterStatus != kStatusIdle || (gRunState & kRunRunning)); ++i) {
      FrameTick();
      QApplication::processEvents();
    }
  }

  TempDirectory dir_;
  std::unique_ptr<TMDIApp> app_;
  TMainWindow* command_ = nullptr;
  THistoryWindow* history_ = nullptr;
};

void BM_HistoryOpensOnAFullRing(benchmark::State& state) {
  FullRingShown ring(state);
  THistoryWindow* view = ring.view();
  if (!view) return;
  const int64_t before = FrameReads();
  for (auto _ : state) view->UpdateView(true);
  state.counters["frames_read"] = static_cast<double>(FrameReads() - before) / static_cast<double>(state.iterations());
}

// Arg: where the view's top stands before the page down, in thousandths of the ring. The view
// is rebuilt before each page, so the frames of the next page are formatted afresh.
void BM_HistoryPageDown(benchmark::State& state) {
  FullRingShown ring(state);
  THistoryWindow* view = ring.view();
  if (!view) return;
  int64_t reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    view->UpdateView(true);
    view->JumpToFrame(gTraceView.first + static_cast<uint32_t>(int64_t{view->FrameCount()} * state.range(0) / 1000));
    const int64_t before = FrameReads();
    const THistoryWindow::Position top = view->Top();
    state.ResumeTiming();
    QTest::keyClick(view->focusProxy(), Qt::Key_PageDown);
    state.PauseTiming();
    reads += FrameReads() - before;
    if (view->Top().frame == top.frame && view->Top().line == top.line) state.SkipWithError("the page did not move");
    state.ResumeTiming();
  }
  state.counters["frames_read"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_HistoryOpensOnAFullRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPageDown)->Arg(0)->Arg(500)->Arg(990)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
