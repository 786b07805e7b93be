#include "frontend/app_commands.h"

#include <QApplication>
#include <QCursor>
#include <cstring>

#include "debuginfo/program_loading.h"
#include "debuginfo/source_files.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/startup_options.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"
#include "frontend/target_views.h"
#include "frontend/window_layouts.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_files.h"
#include "platform/host/host_services.h"
#include "target/flash_buffers.h"
#include "target/progress.h"
#include "target/target_commands.h"

bool gRunSetupAtExit = false;

namespace {

constexpr int kStrFilterOut = 900, kStrFilterElf = 901, kStrLoadError = 1018;
constexpr int kStrSetupQuestion = 2390, kStrSetupFailed = 2391;
constexpr const char* kSetupProgram = "ZEZAVIRE.EXE";
constexpr int kHelpContents = 1, kHelpSearch = -1;
constexpr int kTickMilliseconds = 55;

// Only the -XC and -XN dialects' compilers write .OUT files alone; GCC's and the plain
// dialect's programs are ELF files, which "*.OUT" would hide.
bool OutFilesOnly() { return ObjectFormat == kFormatXC || ObjectFormat == kFormatXN; }

bool InspectOpen() { return !gInspectChain.empty(); }
bool CodeWindowCurrent() { return gCurrentKind == kCodeKind || gCurrentKind == kCode1Kind; }
bool ProgressShown() { return gProgressMode == kProgressOpen; }

// What a failed load leaves in the status word, as the box shows it.
std::string LoadErrorText() {
  const char* text;
  if (gStatusCode & 0x4000) text = gMessageText;
  else if (gFlashStatus != kFlashDone) text = "Flash ROM Device Error!";
  else if (gStatusCode == 0x1000) text = gCustomMessage;
  else text = LoadStringText(gStatusCode & 0xFFF);
  return BoxText(text);
}

void CmLoad() {
  if (ProgressShown()) return;
  CloseInspectWindows();
  const char* filter = LoadStringText(OutFilesOnly() ? kStrFilterOut : kStrFilterElf);
  char current[256];
  GetCurrentDir(current);
  std::string chosen;
  bool ok = gui::CurrentServices().OpenFileName(gFrame, filter, gWorkDirectory[0] ? gWorkDirectory : current, &chosen);
  SetCurrentDir(current);
  if (!ok) return;
  TMDIApp::LoadProgram(chosen.c_str(), false);
}

void RunAction(uint16_t action) { PostInterpreterAction(action); }

void ToggleTick() {
  TOVWindow* code = gWindowTable[kCodeKind];
  if (!code) return;
  if (code->TimerRunning(1)) code->KillTimer(1);
  else code->SetTimer(1, kTickMilliseconds);
}

void ToggleResize() {
  gResizeWindows = gResizeWindows ? 0 : 1;
  for (int kind = 0; kind < kDebuggerWindowKinds; ++kind) gWindowLayouts[kind].resizeByte = 0;
}

void EnvironmentSetup() {
  int answer = gui::CurrentServices().MessageBox(gFrame, LoadStringText(kStrSetupQuestion), "ORVENTA",
                                                 host::kBoxIconQuestion | host::kBoxOkCancel | host::kBoxTaskModal);
  if (answer != host::kAnswerOk) return;
  gRunSetupAtExit = true;
  if (gFrame) gFrame->close();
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
bool TargetBusy() { return TargetExecuting() || (gInterpreterStatus & kStatusTargetRuns); }

void TMDIApp::LoadProgram(const char* file, bool programOnly) {
  std::string text = std::string(programOnly ? "LP " : "L ") + file;
  if (text.size() > 1023) text.resize(1023);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ExecuteGuiCommand(text.c_str(), GOP_LOAD);
  if (gStatusCode != 0 && !(gStatusCode & 0x8000)) {
    std::string message = LoadErrorText();
    gStatusCode = 0;
    gui::CurrentServices().MessageBox(gFrame, message.c_str(), LoadStringText(kStrLoadError),
                                      host::kBoxIconExclamation | host::kBoxTaskModal);
    CloseProgress(1);
  }
  ResetCodeTwin();
  RefreshViews();
  if (auto* breaks = dynamic_cast<TBreakWindow*>(gWindowTable[kBreakKind])) breaks->Refresh(true);
  PostInterpreterAction(GEV_PROGRAM_LOADED);
  for (int kind : {kCodeKind, kCode1Kind})
    if (TOVWindow* w = gWindowTable[kind]) w->RepaintAll();
  QApplication::restoreOverrideCursor();
}

std::vector<std::string> SetupArguments(bool edition, const std::string& directory) {
  std::vector<std::string> arguments;
  if (edition) arguments.push_back("/NB85EX");
  std::string project = directory;
  if (!project.empty() && project.back() != '/') project += '/';
  arguments.push_back(project + kProjectFileName);
  return arguments;
}

std::string SetupDirectory() {
  std::string directory = gExeDirectory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

bool LaunchSetup(bool edition) {
  char current[256];
  GetCurrentDir(current);
  std::string directory = SetupDirectory();
  std::string program = host::ResolvePath((directory + "/" + kSetupProgram).c_str());
  bool started = host::FileExists(program.c_str()) && gui::CurrentServices().StartProcess(program, SetupArguments(edition, current), directory);
  if (!started)
    gui::CurrentServices().MessageBox(nullptr, LoadStringText(kStrSetupFailed), "ORVENTA ERROR", host::kBoxIconStop);
  return started;
}

void InstallAppCommands(gui::ResponseTable& c, TMDIApp& app) {
  auto notBusy = [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy()); };
  auto runnable = [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy() && !InspectOpen()); };
  auto runnableInCode = [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy() && !InspectOpen() && CodeWindowCurrent()); };
  c.On(406, CmLoad, notBusy);
  c.On(407, [] {
    if (ProgressShown()) return;
    CloseInspectWindows();
    TMDIApp::LoadProgram(gProgramFileName, true);
  }, [](gui::CommandEnabler& ce) { ce.Enable(!TargetBusy() && gProgramFileName[0] != 0); });
  c.On(411, [] { RunAction(3); }, runnable);
  c.On(412, [] { RunAction(5); }, runnableInCode);
  c.On(413, [] { RunAction(2); }, runnable);
  c.On(414, [] { RunAction(1); }, runnable);
  c.On(415, [] { RunAction(6); }, runnable);
  c.On(417, [] { RunAction(7); }, runnableInCode);
  c.On(401, ToggleTick);
  c.On(405, ToggleResize, [](gui::CommandEnabler& ce) { ce.SetCheck(gResizeWindows != 0); });
  c.On(511, EnvironmentSetup);
  c.On(486, [] { ShowHelp(kHelpContents); });
  c.On(487, [] { ShowHelp(kHelpSearch); });
  c.On(419, [&app] { app.ToggleHint(); }, [&app](gui::CommandEnabler& ce) { ce.SetCheck(app.HintMode() == 2); });
  c.On(420, [&app] { app.ToggleBarPosition(0); });
  c.On(421, [&app] { app.ToggleBarPosition(1); });
  for (int n = 1; n <= 3; ++n) {
    c.On(static_cast<uint16_t>(423 + n), [n] { LoadProjectSection(n); });
    c.On(static_cast<uint16_t>(426 + n), [n] { SaveProjectSection(n); });
  }
  for (const WindowButton& b : kWindowButtons) {
    int kind = b.kind;
    c.On(b.id, [kind] {
      ActivateWindowKind(kind);
      if (kind == kCodeKind && gActiveMainWindow) gActiveMainWindow->SetMouseState(0);
    }, b.id == 539 ? std::function<void(gui::CommandEnabler&)>([](gui::CommandEnabler& ce) {
      ce.Enable(!(gTraceOptions & kTraceOptionUnavailable));
    }) : std::function<void(gui::CommandEnabler&)>());
  }
}
