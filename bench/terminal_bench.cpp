// One trace step typed into the command window with its output drawn, offscreen: the program
// is loaded and stopped at a breakpoint, then each iteration types T and Enter as key events and
// forces the command and both code windows to redraw every row. The goal: well under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/front_command_line.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/subsystem_startup.h"
#include "tests/drive/temp_directory.h"

namespace {

void TypeLine(TMainWindow* window, const char* text) {
  QTest::keyClicks(window->focusProxy(), text);
  QTest::keyClick(window->focusProxy(), Qt::Key_Return);
}

void TraceStepWithWindowsRedrawn(benchmark::State& state) {
  TempDirectory dir;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  for (const char* f : {"QOVNB85EX.XPJ", "QOVNB85EX.CFG"})
    WriteTestFile(f, ReadTestFile(std::string(ORV_FRONTEND_DATA "/") + f));
  WriteTestFile("dbg.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg.elf"));
  static int argc = 1;
  static char name[] = "orventa";
  static char* argv[] = {name, nullptr};
  TMDIApp app(argc, argv);
  InstallSubsystems();
  if (TakeFrontEndOptions(argv[0], {}) != 0) {
    state.SkipWithError("options refused");
    return;
  }
  app.InitMainWindow();
  for (int i = 0; i < 1000 && !gWindowsBuilt; ++i) QApplication::processEvents();
  auto* command = dynamic_cast<TMainWindow*>(gWindowTable[kCommandKind]);
  if (!gWindowsBuilt || !command) {
    state.SkipWithError("no command window");
    return;
  }
  gFrame->KillTimer(1);
  TypeLine(command, "L dbg.elf");
  TypeLine(command, "BP walk");
  TypeLine(command, "G");
  // The tick waits for the window layer's idle time after the target started.
  for (int i = 0; i < 5000 && gInterpreterStatus != kStatusIdle; ++i) {
    FrameTick();
    QApplication::processEvents();
  }
  for (auto _ : state) {
    TypeLine(command, "T");
    for (int kind : {kCommandKind, kCodeKind, kCode1Kind})
      if (auto* w = dynamic_cast<TMainWindow*>(gWindowTable[kind])) w->EvPaint(w->Image());
    benchmark::ClobberMemory();
  }
  delete app.Frame();
}
BENCHMARK(TraceStepWithWindowsRedrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
