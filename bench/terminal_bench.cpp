// One trace step typed into the command window with every view drawn, offscreen: all fourteen
// window kinds shown and tiled, the program stopped in area with the watch and local views
// holding expanded structures, an Inspect view open and the History view over a full trace ring.
// Each iteration types T and Enter as key events (the stop refreshes the views) and forces the
// command and both code windows to redraw every row. The goal: under 4 ms of CPU.
//
// A page down in the memory view (the same at any address), the History view and the I/O view,
// drawn: under 0.5 ms each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "frontend/frame.h"
#include "frontend/inspect_window.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/memory_window.h"
#include "frontend/sub_window.h"
#include "frontend/window_layouts.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

// The sample layout with every window shown (it keeps some as icons).
std::string WithEveryWindowShown(std::string project) {
  for (const char* key : {"Back Trace Window=[", "Break Window=[", "Memo Window=[", "History Window=[",
                          "I/O Window=[", "Code1 Window=["}) {
    size_t at = project.find(key);
    if (at == std::string::npos) continue;
    size_t shown = project.find("],", at) + 2;
    project[shown] = '0';
  }
  return project;
}

// The program offscreen, every window shown, stopped in area; Command() is nullptr (after
// SkipWithError) when that could not be had.
class EveryWindowOpen {
 public:
  explicit EveryWindowOpen(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    WriteTestFile("QOVNB85EX.XPJ", WithEveryWindowShown(ReadTestFile(ORV_SAMPLES "/QOVNB85EX.XPJ")));
    for (const char* name : {"QOVNB85EX.CFG", "QOVNB85E.IO"})
      WriteTestFile(name, ReadTestFile(std::string(ORV_SAMPLES "/") + name));
    for (const char* name : {"dbg.elf", "dbgmain.c", "dbgutil.c", "types.h"})
      WriteTestFile(name, ReadTestFile(std::string(ORV_SAMPLES "/demo/") + name));
    app_ = MakeProgram(nullptr, {"-XG"});
    if (!app_) {
      state.SkipWithError("options refused");
      return;
    }
    // The I/O definition file is read beside the program: here.
    std::snprintf(gExeDirectory, sizeof gExeDirectory, "%s/", dir_.Path().c_str());
    app_->InitMainWindow();
    UntilWindowsBuilt();
    command_ = dynamic_cast<TMainWindow*>(gWindowTable[kCommandKind]);
    if (!gWindowsBuilt || !command_) {
      state.SkipWithError("no command window");
      command_ = nullptr;
      return;
    }
    gFrame->KillTimer(1);
    TypeLine("L dbg.elf");
    FillTraceRing([this](const char* line) { TypeLine(line); });
    for (const char* line : {"_PC=100000", "BP area", "G", "W ?shapes[1]", "W ?matrix"}) TypeLine(line);
    // Expanded: the first watch and in the local view the structure s points to; in the I/O
    // view every group.
    Keys(kWatchKind, {Qt::Key_Home, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return});
    Keys(kLocalKind, {Qt::Key_Home, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return});
    auto* io = dynamic_cast<TSubWindow*>(gWindowTable[kIoKind]);
    Keys(kIoKind, {Qt::Key_Home});
    for (int i = 0; i < 1000 && io->CursorLine() + 1 < io->Lines(); ++i) Keys(kIoKind, {Qt::Key_Return, Qt::Key_Down});
    Keys(kIoKind, {Qt::Key_Home});
    gFrame->resize(1280, 1000);
    for (int kind = 0; kind <= kCode1Kind; ++kind)
      if (gWindowTable[kind] && gWindowTable[kind]->isMinimized()) gWindowTable[kind]->showNormal();
    ActivateWindowKind(kCommandKind);
    Settle();
    static_cast<TMDICltNEW*>(gFrame->Client())->Tile();
    PostInspectAt(QPoint(600, 400), "shapes[2]");
    Settle();
    for (int kind = 0; kind < kDebuggerWindowKinds && kind <= kCode1Kind; ++kind) {
      TOVWindow* w = kind == kInspectKind ? (gInspectChain.empty() ? nullptr : gInspectChain.back()) : gWindowTable[kind];
      shown_ += w && w->isVisible() && !w->isMinimized();
    }
  }
  ~EveryWindowOpen() {
    if (app_) delete app_->Frame();
  }
  TMainWindow* Command() const { return command_; }
  int Shown() const { return shown_; }

  // Keys typed into a view, each followed by the engine's ticks.
  void Keys(int kind, std::initializer_list<Qt::Key> keys) {
    TOVWindow* view = gWindowTable[kind];
    if (view->isMinimized()) view->showNormal();
    ActivateWindowKind(kind);
    for (Qt::Key key : keys) {
      QTest::keyClick(view->focusProxy(), key);
      Settle();
    }
  }

  // The line typed into the command window, then ticks until the engine waits again.
  void TypeLine(const char* text) {
    if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
    QTest::keyClicks(command_->focusProxy(), text);
    QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
    Settle();
  }

 private:
  // Ticks until the engine waits again, and a few more for the requests it posted.
  static void Settle() {
    for (int i = 0, after = 0; i < 5000 && after < 3; ++i) {
      FrameTick();
      QApplication::processEvents();
      after = gInterpreterStatus == kStatusIdle && !(gRunState & kRunRunning) ? after + 1 : 0;
    }
  }

  TempDirectory dir_;
  std::unique_ptr<TMDIApp> app_;
  TMainWindow* command_ = nullptr;
  int shown_ = 0;
};

void TraceStepWithEveryWindowDrawn(benchmark::State& state) {
  EveryWindowOpen program(state);
  TMainWindow* command = program.Command();
  if (!command) return;
  for (auto _ : state) {
    QTest::keyClick(command->focusProxy(), Qt::Key_T);
    QTest::keyClick(command->focusProxy(), Qt::Key_Return);  // the stop refreshes the views
    for (int kind : {kCommandKind, kCodeKind, kCode1Kind})
      if (auto* w = dynamic_cast<TMainWindow*>(gWindowTable[kind])) w->EvPaint(w->Image());
    benchmark::ClobberMemory();
    state.PauseTiming();
    qmx_test::ClearJournal();  // the test probe's record of its calls, which the program's probe has not
    state.ResumeTiming();
  }
  state.counters["windows"] = program.Shown();
}
BENCHMARK(TraceStepWithEveryWindowDrawn)->Unit(benchmark::kMillisecond);

// A page down in the memory view from an address near the start, the middle and the end of
// the external RAM, and in the internal RAM.
void MemoryViewPageDown(benchmark::State& state) {
  EveryWindowOpen program(state);
  TMemoryWindow* memory = MemoryView();
  if (!program.Command() || !memory) {
    if (program.Command()) state.SkipWithError("no memory view");
    return;
  }
  ActivateWindowKind(kMemoryKind);
  QApplication::processEvents();
  const auto address = static_cast<uint32_t>(state.range(0));
  memory->SetAddress(address, 0);
  for (auto _ : state) {
    QTest::keyClick(memory->focusProxy(), Qt::Key_PageDown);
    state.PauseTiming();
    memory->SetAddress(address, 0);  // back, so that every page starts from the same place
    qmx_test::ClearJournal();
    state.ResumeTiming();
  }
}
BENCHMARK(MemoryViewPageDown)->Arg(0x100000)->Arg(0x180000)->Arg(0x1FF000)->Arg(0xFFFF8000)->Unit(benchmark::kMicrosecond);

// Arg: the window kind. Each page down is followed by an untimed page up.
void ViewPageDown(benchmark::State& state) {
  EveryWindowOpen program(state);
  TOVWindow* view = program.Command() ? gWindowTable[state.range(0)] : nullptr;
  if (!view) {
    if (program.Command()) state.SkipWithError("no such view");
    return;
  }
  ActivateWindowKind(static_cast<int>(state.range(0)));
  QApplication::processEvents();
  for (auto _ : state) {
    QTest::keyClick(view->focusProxy(), Qt::Key_PageDown);
    state.PauseTiming();
    QTest::keyClick(view->focusProxy(), Qt::Key_PageUp);
    qmx_test::ClearJournal();
    state.ResumeTiming();
  }
}
BENCHMARK(ViewPageDown)->ArgName("kind")->Arg(kHistoryKind)->Arg(kIoKind)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
