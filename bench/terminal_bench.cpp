// One trace step typed into the command window with its output drawn, offscreen: the program
// is loaded and stopped at a breakpoint, then each iteration types T and Enter as key events and
// forces the command and both code windows to redraw every row. The goal: well under 16 ms, also
// with the register, stack, back-trace, break and memory views open and refreshed after each
// stop. A page down in the memory view costs the same at any address.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/front_command_line.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/memory_window.h"
#include "frontend/subsystem_startup.h"
#include "tests/drive/temp_directory.h"

namespace {

void TypeLine(TMainWindow* window, const char* text) {
  QTest::keyClicks(window->focusProxy(), text);
  QTest::keyClick(window->focusProxy(), Qt::Key_Return);
}

// The sample layout with the back-trace and break views shown (it keeps them as icons).
std::string WithViewsOpen(std::string project) {
  for (const char* key : {"Back Trace Window=[", "Break Window=["}) {
    size_t at = project.find(key);
    if (at == std::string::npos) continue;
    size_t show = project.find("],", at) + 2;
    project[show] = '0';
  }
  return project;
}

// The program offscreen, stopped at walk; nullptr when it could not start.
class StoppedProgram {
 public:
  explicit StoppedProgram(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    WriteTestFile("QOVNB85EX.XPJ", WithViewsOpen(ReadTestFile(ORV_FRONTEND_DATA "/QOVNB85EX.XPJ")));
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_FRONTEND_DATA "/QOVNB85EX.CFG"));
    WriteTestFile("dbg.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg.elf"));
    static int argc = 1;
    static char name[] = "orventa";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<TMDIApp>(argc, argv);
    InstallSubsystems();
    if (TakeFrontEndOptions(argv[0], {"-XG"}) != 0) {
      state.SkipWithError("options refused");
      return;
    }
    app_->InitMainWindow();
    for (int i = 0; i < 1000 && !gWindowsBuilt; ++i) QApplication::processEvents();
    command_ = dynamic_cast<TMainWindow*>(gWindowTable[kCommandKind]);
    if (!gWindowsBuilt || !command_) {
      state.SkipWithError("no command window");
      return;
    }
    gFrame->KillTimer(1);
    TypeLine(command_, "L dbg.elf");
    TypeLine(command_, "BP walk");
    TypeLine(command_, "G");
    // The tick waits for the window layer's idle time after the target started.
    for (int i = 0; i < 5000 && gInterpreterStatus != kStatusIdle; ++i) {
      FrameTick();
      QApplication::processEvents();
    }
  }
  ~StoppedProgram() {
    if (app_) delete app_->Frame();
  }
  TMainWindow* Command() const { return command_; }

 private:
  TempDirectory dir_;
  std::unique_ptr<TMDIApp> app_;
  TMainWindow* command_ = nullptr;
};

void TraceStepWithWindowsRedrawn(benchmark::State& state) {
  StoppedProgram program(state);
  TMainWindow* command = program.Command();
  if (!command) return;
  for (auto _ : state) {
    TypeLine(command, "T");  // the stop refreshes the views
    for (int kind : {kCommandKind, kCodeKind, kCode1Kind})
      if (auto* w = dynamic_cast<TMainWindow*>(gWindowTable[kind])) w->EvPaint(w->Image());
    benchmark::ClobberMemory();
  }
  int views = 0;
  for (int kind : {kMemoryKind, kRegisterKind, kStackKind, kBtraceKind, kBreakKind})
    views += gWindowTable[kind] && !gWindowTable[kind]->isMinimized();
  state.counters["views"] = views;
}
BENCHMARK(TraceStepWithWindowsRedrawn)->Unit(benchmark::kMillisecond);

// A page down in the memory view from an address near the start, the middle and the end of
// the external RAM, and in the internal RAM.
void MemoryViewPageDown(benchmark::State& state) {
  StoppedProgram program(state);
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
    state.ResumeTiming();
  }
}
BENCHMARK(MemoryViewPageDown)->Arg(0x100000)->Arg(0x180000)->Arg(0x1FF000)->Arg(0xFFFF8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
