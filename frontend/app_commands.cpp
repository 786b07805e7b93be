/*
 * Binds command numbers to handlers and to the enablers that grey or check their menu entries. Run
 * control does not drive the target from here: a handler posts an action number to the
 * interpreter. Loading closes the inspect windows and hands a file name to the application object.
 * What is enabled follows from the engine's run state, the interpreter's status, the open inspect
 * windows and the current window kind, read afresh whenever an enabler runs.
 */
#include "frontend/app_commands.h"

#include <QApplication>
#include <QCursor>
#include <cstring>

#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/source_files.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/startup_options.h"
#include "frontend/code_windows.h"
#include "frontend/dialogs.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"
#include "frontend/target_views.h"
#include "frontend/toolbar_dialogs.h"
#include "frontend/window_layouts.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_files.h"
#include "platform/host/host_services.h"
#include "target/flash/flash_buffers.h"
#include "target/probe/progress.h"
#include "target/events/target_commands.h"

namespace {

constexpr int kStrFilterOut = 900, kStrFilterElf = 901;
constexpr int kHelpContents = 1, kHelpSearch = -1;
constexpr int kTickMilliseconds = 55;

// Only the -XC and -XN dialects' compilers write .OUT files alone; GCC's and the plain
// dialect's programs are ELF files, which "*.OUT" would hide.
bool OutFilesOnly() { return ObjectFormat == kFormatXC || ObjectFormat == kFormatXN; }

bool InspectOpen() { return !gInspectChain.empty(); }
bool CodeWindowCurrent() { return gCurrentKind == kCodeKind || gCurrentKind == kCode1Kind; }
bool ProgressShown() { return gProgressMode == kProgressOpen; }

void CmLoad(TMDIApp& app) {
  // An open progress display means a long operation is under way, so a second load is refused even
  // if the menu entry was enabled.
  if (ProgressShown()) return;
  CloseInspectWindows();
  const char* filter = LoadStringText(OutFilesOnly() ? kStrFilterOut : kStrFilterElf);
  char current[256];
  // The directory is noted before the file dialog and put back after it, before the result is
  // looked at, so a cancelled dialog cannot leave the process in another directory either.
  GetCurrentDir(current);
  std::string chosen;
  bool ok = gui::CurrentServices().OpenFileName(gFrame, filter, gWorkDirectory[0] ? gWorkDirectory : current, &chosen);
  SetCurrentDir(current);
  if (!ok) return;
  app.LoadProgram(chosen.c_str(), false);
}

void RunAction(uint16_t action) { PostInterpreterAction(action); }

// The timer itself holds the state: a running timer 1 is stopped, otherwise it is started with a
// 55 ms period. Without a frame there is nothing to toggle.
void ToggleTick() {
  if (!gFrame) return;
  if (gFrame->TimerRunning(1)) gFrame->KillTimer(1);
  else gFrame->SetTimer(1, kTickMilliseconds);
}

void ToggleResize() {
  gResizeWindows = gResizeWindows ? 0 : 1;
  // Each kind's resizeByte is cleared in both directions of the toggle, so no value from the
  // previous mode carries over.
  for (int kind = 0; kind < kDebuggerWindowKinds; ++kind) gWindowLayouts[kind].resizeByte = 0;
}

void ShowHelp(int context) { gui::CurrentServices().Help(gHelpFilePath, context); }

struct WindowButton {
  uint16_t id;
  int kind;
};
constexpr WindowButton kWindowButtons[] = {
    {531, kWatchKind}, {532, kMemoryKind}, {533, kRegisterKind}, {534, kStackKind}, {535, kLocalKind},
    {536, kBtraceKind}, {537, kBreakKind}, {538, kMemoKind}, {539, kHistoryKind}, {541, kIoKind},
    {542, kCommandKind}, {543, kCodeKind}, {544, kCode1Kind},
};

}  // namespace

bool TargetExecuting() { return (gRunState & kRunRunning) != 0; }
// Wider than TargetExecuting: it also holds while the interpreter is inside a command that runs
// the target, even when kRunRunning is not set.
bool TargetBusy() { return TargetExecuting() || (gInterpreterStatus & kStatusTargetRuns); }

// The enablers capture nothing but the handlers capture app by reference, so app must outlive the
// table.
void InstallAppCommands(gui::ResponseTable& c, TMDIApp& app) {
  auto notBusy = [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy()); };
  // Open inspect windows block the run commands, whereas the load commands close those windows
  // themselves.
  auto runnable = [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy() && !InspectOpen()); };
  auto runnableInCode = [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy() && !InspectOpen() && CodeWindowCurrent()); };
  c.On(406, [&app] { CmLoad(app); }, notBusy);
  // Loads the current program again, so it needs a program name; the second argument is true here
  // and false for a newly chosen file.
  c.On(407, [&app] {
    if (ProgressShown()) return;
    CloseInspectWindows();
    app.LoadProgram(gProgramFileName, true);
  }, [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy() && gProgramFileName[0] != 0); });
  c.On(411, [] { RunAction(3); }, runnable);
  c.On(412, [] { RunAction(5); }, runnableInCode);
  c.On(413, [] { RunAction(2); }, runnable);
  c.On(414, [] { RunAction(1); }, runnable);
  c.On(415, [] { RunAction(6); }, runnable);
  c.On(417, [] { RunAction(7); }, runnableInCode);
  c.On(400, [&app] { RunColourDialog(app.Frame()); });
  c.On(402, [&app] {
    if (RunToolBarEditor(app.Frame())) app.RebuildToolBar();
  });
  c.On(530, [&app] { RunAboutBox(app.Frame()); });
  c.On(401, ToggleTick);
  c.On(403, [&app] { RunFontDialog(app.Frame()); });
  c.On(404, [&app] { RunOptionDialog(app.Frame()); });
  c.On(405, ToggleResize, [](gui::CommandEnabler& ce) { ce.SetCheck(gResizeWindows != 0); });
  c.On(486, [] { ShowHelp(kHelpContents); });
  c.On(487, [] { ShowHelp(kHelpSearch); });
  c.On(419, [&app] { app.ToggleHint(); }, [&app](gui::CommandEnabler& ce) { ce.SetCheck(app.HintMode() == 2); });
  c.On(420, [&app] { app.ToggleBarPosition(0); });
  c.On(421, [&app] { app.ToggleBarPosition(1); });
  for (int n = 1; n <= 3; ++n) {
    // n is captured by value: commands 424 to 426 load sections 1 to 3, and 427 to 429 save the
    // same sections.
    c.On(static_cast<uint16_t>(423 + n), [n] { LoadProjectSection(n); });
    c.On(static_cast<uint16_t>(426 + n), [n] { SaveProjectSection(n); });
  }
  for (const WindowButton& b : kWindowButtons) {
    int kind = b.kind;
    // The kind is copied into the handler, which runs long after this loop has ended.
    c.On(b.id, [kind] {
      ActivateWindowKind(kind);
      if (kind == kCodeKind && gActiveMainWindow) gActiveMainWindow->SetMouseState(0);
    }, b.id == 539 ? std::function<void(gui::CommandEnabler&)>([](gui::CommandEnabler& ce) {
      // This enabler belongs to button 539 alone. The other buttons get an empty function, meaning
      // no enabler.
      ce.Enable(!(gTraceOptions & kTraceOptionUnavailable));
    }) : std::function<void(gui::CommandEnabler&)>());
  }
}
