/*
 * Builds the debugger's main frame with its two button bars, wires commands and views to it, loads
 * programs through the engine and carries the process from entry to exit code. OwlMain takes the
 * instance lock, reads the options and installs the subsystems before app.Run(); InitMainWindow
 * puts bars, commands and hooks in place before the frame is created. Bar directions and hint mode
 * live in TMDIApp while the program runs: they are derived from gToolBarFlags and gHintOnPress,
 * and StoreBarSettings packs them back into those globals. LoadProgram learns the outcome of a
 * load from the engine's global status words.
 */
#include "frontend/mdi_app.h"
#include "frontend/subsystem_startup.h"

#include <QGuiApplication>
#include <QStatusBar>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "frontend/app_commands.h"
#include "frontend/dialog_hosts.h"
#include "frontend/dialogs.h"
#include "frontend/frame.h"
#include "frontend/code_windows.h"
#include "frontend/front_command_line.h"
#include "frontend/history_window.h"
#include "frontend/memo_window.h"
#include "frontend/memory_window.h"
#include "ioview/io_window.h"
#include "frontend/ov_window.h"
#include "frontend/plugin_interface.h"
#include "frontend/project_file.h"
#include "frontend/settings_commands.h"
#include "frontend/target_views.h"
#include "frontend/watch_views.h"
#include "frontend/window_layouts.h"
#include "frontend/main_window.h"
#include "target/flash/flash_buffers.h"
#include "target/probe/progress.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_environment.h"
#include "platform/host/host_files.h"
#include "platform/host/host_instance.h"
#include "platform/host/host_library.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"

namespace {

constexpr uint16_t kMainMenuId = 100;
constexpr int kStrLoadError = 1018;
constexpr int kStrSetupQuestion = 2390;
constexpr const char* kSetupProgram = "ZEZAVIRE.EXE";
constexpr const char* kSetupEdition = "/NB85EX";
// The main menu's groups before the active window's own popup: ﾌｧｲﾙ; 編集, 検索; 表示, 実行.
constexpr int kFileGroup = 1, kEditGroup = 2, kContainerGroup = 2;
// The window bar's fixed buttons: 0 a separator.
constexpr uint16_t kWindowBarButtons[] = {421, 0, 543, 542, 531, 532, 533, 534, 535, 536, 537, 538, 539, 541, 0, 544};

// Without a display nobody can answer a box: it takes its default button and is written to
// standard error, so that a run driven by a key playback file goes on.
class HeadlessServices : public gui::Services {
 public:
  // The low four bits of type choose the button set, and kBoxDefaultButton2 decides which of its
  // two answers is given. The setup question of command 511, for example, is an OK/Cancel box
  // without that bit, so it would be answered kAnswerOk.
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned type) override {
    std::fprintf(stderr, "[box] %s: %s\n", gui::FromCp932(caption).toUtf8().constData(),
                 gui::FromCp932(text).toUtf8().constData());
    bool second = (type & host::kBoxDefaultButton2) != 0;
    switch (type & 0xF) {
      case host::kBoxOkCancel: return second ? host::kAnswerCancel : host::kAnswerOk;
      case host::kBoxYesNo: return second ? host::kAnswerNo : host::kAnswerYes;
      default: return host::kAnswerOk;
    }
  }
  // 0 is QDialog::Rejected, so callers see a cancelled dialog.
  int RunDialog(QDialog&) override { return 0; }
  void Help(const char*, int) override {}
  void Beep() override {}
  void TrackPopupMenu(QMenu&, const QPoint&) override {}  // cancelled
};
HeadlessServices gHeadless;

}  // namespace

TMDIApp::TMDIApp(int& argc, char** argv) : gui::UWinApp(argc, argv, "OV_WIN") {}

// Reads gToolBarButtons up to the entry -2 or kToolBarButtonsMax, whichever comes first. -1 is a
// separator, a positive entry is a command id, and 0 adds nothing: 421, -1, 0, 531, -2 gives
// button 421, a separator and button 531.
gui::UControlBar* MakeToolBar(QWidget* parent, bool vertical) {
  auto* bar = new gui::UControlBar(parent, gui::UMDIFrame::kToolBarId, vertical);
  for (int i = 0; i < kToolBarButtonsMax && gToolBarButtons[i] != -2; ++i) {
    if (gToolBarButtons[i] == -1) bar->AddSeparator();
    else if (gToolBarButtons[i] > 0) bar->AddButton(static_cast<uint16_t>(gToolBarButtons[i]));
  }
  return bar;
}

gui::UControlBar* MakeWindowBar(QWidget* parent, bool vertical) {
  auto* bar = new gui::UControlBar(parent, gui::UMDIFrame::kWindowBarId, vertical);
  for (uint16_t id : kWindowBarButtons) {
    if (id == 0) bar->AddSeparator();
    else bar->AddButton(id);
  }
  return bar;
}

void TMDIApp::InitMainWindow() {
  client_ = new TMDICltNEW;
  frame_ = new OV_Frame(kProductTitle, kMainMenuId, client_);
  // 1 + 2 + 2 = 5 menu groups stand before the active window's popup; the group constants have to
  // follow any change to the main menu.
  frame_->SetObjectPosition(kFileGroup + kEditGroup + kContainerGroup);
  gui::RouteHostServices(frame_);
  InstallDialogHosts(frame_);
  InstallDialogs(frame_);
  InstallProjectWindowHooks(client_);
  hintMode_ = gui::UControlBar::kEnterHints;
  // In gToolBarFlags bits 0 and 1 are shown and vertical for the tool bar, bits 2 and 3 the same
  // for the window bar. Only the directions are taken here; ApplyBarSettings handles the shown
  // bits.
  toolBarVertical_ = (gToolBarFlags & 2) != 0;
  windowBarVertical_ = (gToolBarFlags & 8) != 0;
  toolBar_ = MakeToolBar(frame_, toolBarVertical_);
  frame_->InsertBar(toolBar_, toolBarVertical_);
  windowBar_ = MakeWindowBar(frame_, windowBarVertical_);
  frame_->InsertBar(windowBar_, windowBarVertical_);
  frame_->statusBar()->setVisible(gStatusBarShown != 0);

  // Commands of the window layer's own: the bars, tiling, cascading, page copy, activation.
  gui::ResponseTable& commands = frame_->Commands();
  commands.On(24361, [this] { client_->Cascade(); });
  commands.On(24362, [this] { client_->Tile(); });
  // The range check comes first because gCurrentKind indexes the table; a kind outside it, or one
  // without an open window, makes the command do nothing.
  commands.On(410, [] {
    if (gCurrentKind < kDebuggerWindowKinds && gWindowTable[gCurrentKind]) gWindowTable[gCurrentKind]->PageCopy();
  });
  InstallTerminalWindows(commands);
  InstallSettingsCommands(commands);
  InstallAppCommands(commands, *this);
  InstallListViewBase();
  InstallTargetViews();
  InstallHistoryWindow();
  InstallMemoWindow();
  InstallWatchViews();
  InstallMemoryView();
  InstallIoWindow();
  gWindowHooks.reloadLayout = [](int section) { LoadProjectSection(section); };
  // The environment setup: the program ends the normal way and the setup program follows.
  Commands().On(511, [this] {
    int answer = gui::CurrentServices().MessageBox(frame_, LoadStringText(kStrSetupQuestion), "ORVENTA",
                                                   host::kBoxIconQuestion | host::kBoxOkCancel | host::kBoxTaskModal);
    if (answer != host::kAnswerOk) return;
    SetRunSetupAtExit(1);
    frame_->close();
  });
  frame_->Create(frame_->InitialShowState());
  frame_->UpdateCommandStates();
  LoadDaxPlugin(host::ProgramDirectory());
}

// hintMode_ is set to the opposite of the wanted mode because ToggleHint flips it and passes the
// result to both bars. With gHintOnPress = 1 it goes to kEnterHints here and comes out as
// kPressHints.
void TMDIApp::ApplyBarSettings() {
  frame_->ShowDecoration(gui::UMDIFrame::kToolBarId, (gToolBarFlags & 1) != 0);
  frame_->ShowDecoration(gui::UMDIFrame::kWindowBarId, (gToolBarFlags & 4) != 0);
  hintMode_ = gHintOnPress ? gui::UControlBar::kEnterHints : gui::UControlBar::kPressHints;
  ToggleHint();
}

// The button list is fixed when a bar is made, so a changed gToolBarButtons needs a new bar.
// Visibility is read before the exchange and restored after it, and toolBar_ must move to the new
// bar because ToggleHint and ToggleBarPosition work through that pointer.
void TMDIApp::RebuildToolBar() {
  bool shown = frame_->DecorationShown(gui::UMDIFrame::kToolBarId);
  gui::UControlBar* bar = MakeToolBar(frame_, toolBarVertical_);
  bar->SetHintMode(hintMode_);
  frame_->ReplaceBar(toolBar_, bar, toolBarVertical_);
  toolBar_ = bar;
  frame_->ShowDecoration(gui::UMDIFrame::kToolBarId, shown);
  // The new buttons have not yet been given the enabled state of their commands.
  frame_->UpdateCommandStates();
}

void TMDIApp::ToggleHint() {
  hintMode_ = hintMode_ == gui::UControlBar::kPressHints ? gui::UControlBar::kEnterHints : gui::UControlBar::kPressHints;
  toolBar_->SetHintMode(hintMode_);
  windowBar_->SetHintMode(hintMode_);
  // Clears a hint that was shown under the previous mode.
  frame_->SetHintText(QString());
}

// Both bars are inserted again, the tool bar first, so their order does not depend on which one
// was turned. A hidden bar only changes its direction and is not inserted. Both shown states are
// read before anything is altered.
void TMDIApp::ToggleBarPosition(int bar) {
  bool toolShown = frame_->DecorationShown(gui::UMDIFrame::kToolBarId);
  bool windowShown = frame_->DecorationShown(gui::UMDIFrame::kWindowBarId);
  bool& vertical = bar == 0 ? toolBarVertical_ : windowBarVertical_;
  vertical = !vertical;
  (bar == 0 ? toolBar_ : windowBar_)->SetVertical(vertical);
  if (toolShown) frame_->InsertBar(toolBar_, toolBarVertical_);
  if (windowShown) frame_->InsertBar(windowBar_, windowBarVertical_);
}

// The inverse of the flag reading in InitMainWindow and ApplyBarSettings. A vertical tool bar with
// a horizontal window bar, both shown, gives 3 | 4 = 7. The direction bit is written only together
// with the shown bit.
void TMDIApp::StoreBarSettings() {
  uint16_t flags = 0;
  if (frame_->DecorationShown(gui::UMDIFrame::kToolBarId)) flags |= toolBarVertical_ ? 3 : 1;
  if (frame_->DecorationShown(gui::UMDIFrame::kWindowBarId)) flags |= windowBarVertical_ ? 12 : 4;
  gToolBarFlags = flags;
  gStatusBarShown = frame_->DecorationShown(gui::UMDIFrame::kStatusBarId) ? 1 : 0;
  gHintOnPress = hintMode_ == 1 ? 1 : 0;
}

void TMDIApp::LoadProgram(const char* file, bool programOnly) {
  std::string command = std::string(programOnly ? "LP " : "L ") + file;
  gui::WaitCursor wait;
  // The box below speaks of this load's flash programming, not of an earlier one's.
  gFlashStatus = kFlashDone;
  // The engine leaves its result in gStatusCode, which is read straight afterwards.
  ExecuteGuiCommand(command.c_str(), GOP_LOAD);
  uint16_t code = gStatusCode;
  // A code with bit 15 is a status text: the tick shows it in the status bar.
  if (code != 0 && !(code & 0x8000)) {
    const char* text;
    // The order of these tests is a priority: the engine's own message text wins, then a flash
    // failure recorded during this load, then the custom message, and last the string table,
    // indexed by the low 12 bits. A code of 0x2012 with the flash status still kFlashDone looks up
    // string 0x012.
    if (code & 0x4000) {
      text = gMessageText;
    } else if (gFlashStatus != kFlashDone) {
      text = "Flash ROM Device Error!";
    } else if (code == 0x1000) {
      // Forces an end on the buffer, so that reading it as a string stays within
      // kCustomMessageSize.
      gCustomMessage[kCustomMessageSize - 1] = 0;
      text = gCustomMessage;
    } else {
      text = LoadStringText(code & 0xFFF);
    }
    // shown owns its characters, so the second LoadStringText call, for the caption, cannot change
    // them.
    std::string shown = BoxText(text);
    // Cleared before the box opens, so that the error is not still pending while the box is up or
    // afterwards.
    gStatusCode = 0;
    gui::CurrentServices().MessageBox(frame_, shown.c_str(), LoadStringText(kStrLoadError),
                                      host::kBoxIconExclamation | host::kBoxTaskModal);
    CloseProgress(1);
  }
  ResetCodeTwin();
  RefreshViews();
  if (TOVWindow* breaks = gWindowTable[kBreakKind]; breaks && gWindowHooks.updateView) gWindowHooks.updateView(breaks, 1);
  // This only queues the event: the engine gets it at the next tick, after the refreshing done
  // here.
  PostInterpreterAction(GEV_PROGRAM_LOADED);
  for (int kind : {kCodeKind, kCode1Kind})
    if (TOVWindow* code = gWindowTable[kind]) code->RepaintAll();
}

// The edition switch, when asked for, has to come before the project path in the argument list.
// Nothing is started when the current directory cannot be read or does not fit the 256 bytes.
bool TMDIApp::LaunchSetup(bool withEdition) {
  char directory[256];
  if (!host::GetCurrentDir(directory, sizeof directory)) return false;
  std::string project = std::string(directory) + "/" + kProjectFileName;
  std::vector<std::string> arguments;
  if (withEdition) arguments.push_back(kSetupEdition);
  arguments.push_back(project);
  // It lies beside the debugger's own program, which is also its working directory.
  std::string home = gExeDirectory;
  // Drops the trailing slash but keeps a bare "/", which would otherwise become an empty path.
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  // No separator is added between the two parts, so gExeDirectory has to end with one.
  std::string program = host::ResolvePath((std::string(gExeDirectory) + kSetupProgram).c_str());
  return gui::CurrentServices().StartProcess(program, arguments, home);
}

int OwlMain(int argc, char** argv) {
  TMDIApp app(argc, argv);
  // The platform name is known only once the application object exists, hence the check after app.
  // The headless services go in before the instance lock, so that even the "already running" box
  // is written to standard error instead of waiting for an answer.
  bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
  if (headless) gui::SetServices(&gHeadless);
  gui::RouteHostServices(nullptr);
  if (host::AcquireInstanceLock(kProductTitle) == host::InstanceLock::HeldElsewhere) {
    gui::CurrentServices().MessageBox(nullptr, host::Cp932Literal("すでにORVENTAが起動しています"), "ORVENTA ERROR",
                                      host::kBoxIconStop);
    return -1;
  }
  // argv[0] is passed separately as the program's name; the vector holds just the arguments after
  // it. A nonzero result ends the start before any subsystem is installed.
  if (TakeFrontEndOptions(argv[0], std::vector<std::string>(argv + 1, argv + argc)) != 0) return -1;
  InstallSubsystems();
  int result = app.Run();
  // Bit 0 of gFatalExit overrides whatever the event loop returned.
  return (gFatalExit & 1) ? -1 : result;
}
