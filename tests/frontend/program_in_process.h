// The whole program started in a test's own process, as its main() starts it.
#pragma once
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "frontend/front_command_line.h"
#include "frontend/mdi_app.h"
#include "frontend/subsystem_startup.h"
#include "platform/gui/gui_services.h"
#include "platform/probe/qmx_test_control.h"
#include "platform/v850sim/machine.h"
#include "tests/frontend/gui_test_support.h"

// The application object with the subsystems installed and the command-line words taken, ready
// for InitMainWindow; services answer its boxes and dialogs. Null when the words are refused.
// The simulated target is a fresh one, as a new process has: the probe keeps its breaks, memory
// and registers past a close.
inline std::unique_ptr<TMDIApp> MakeProgram(gui::Services* services, const std::vector<std::string>& options = {}) {
  qmx_test::ResetProbe();
  static int argc = 1;
  static char name[] = "orventa";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<TMDIApp>(argc, argv);
  gui::SetServices(services);
  InstallSubsystems();
  if (TakeFrontEndOptions(argv[0], options) != 0) return nullptr;
  return app;
}

// Runs events until the main window has built its windows; whether it has.
inline bool UntilWindowsBuilt() {
  return gui_test::Until([] { return gWindowsBuilt == 1; });
}

// The trace on and the loaded program run from its start again and again until the trace ring
// has wrapped; typeLine(text) types a console line and waits for the engine.
template <class TypeLine>
void FillTraceRing(TypeLine typeLine) {
  v850sim::Machine& target = qmx_test::Target();
  target.SetTraceEnabled(true);
  for (int run = 0; run < 100 && target.trace_buffer().Count() <= target.trace_buffer().capacity(); ++run) {
    typeLine("_PC=100000");
    typeLine("G");
  }
}
