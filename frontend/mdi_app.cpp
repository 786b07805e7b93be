#include "frontend/mdi_app.h"
#include "frontend/subsystem_startup.h"

#include <QGuiApplication>
#include <QStatusBar>
#include <cstdio>

#include "engine/engine_state.h"
#include "frontend/dialog_hosts.h"
#include "frontend/frame.h"
#include "frontend/code_windows.h"
#include "frontend/front_command_line.h"
#include "frontend/memory_window.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"
#include "frontend/target_views.h"
#include "frontend/window_layouts.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_instance.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"

namespace {

constexpr uint16_t kMainMenuId = 100;
// The main menu's groups before the active window's own popup: ﾌｧｲﾙ; 編集, 検索; 表示, 実行.
constexpr int kFileGroup = 1, kEditGroup = 2, kContainerGroup = 2;
// The window bar's fixed buttons: 0 a separator.
constexpr uint16_t kWindowBarButtons[] = {421, 0, 543, 542, 531, 532, 533, 534, 535, 536, 537, 538, 539, 541, 0, 544};

// Without a display nobody can answer a box: it takes its default button and is written to
// standard error, so that a run driven by a key playback file goes on.
class HeadlessServices : public gui::Services {
 public:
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
  int RunDialog(QDialog&) override { return 0; }
  void Help(const char*, int) override {}
  void Beep() override {}
  void TrackPopupMenu(QMenu&, const QPoint&) override {}  // cancelled
};
HeadlessServices gHeadless;

}  // namespace

TMDIApp::TMDIApp(int& argc, char** argv) : gui::UWinApp(argc, argv, "OV_WIN") {}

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
  frame_->SetObjectPosition(kFileGroup + kEditGroup + kContainerGroup);
  gui::RouteHostServices(frame_);
  InstallDialogHosts(frame_);
  InstallProjectWindowHooks(client_);
  hintMode_ = 2;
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
  commands.On(410, [] {
    if (gCurrentKind < kDebuggerWindowKinds && gWindowTable[gCurrentKind]) gWindowTable[gCurrentKind]->PageCopy();
  });
  gWindowHooks.tick = FrameTick;
  InstallTerminalWindows(commands);
  InstallListViewBase();
  InstallTargetViews();
  InstallMemoryView();
  gWindowHooks.reloadLayout = [](int section) { LoadProjectSection(section); };
  frame_->Create(frame_->InitialShowState());
  frame_->UpdateCommandStates();
}

void TMDIApp::ApplyBarSettings() {
  frame_->ShowDecoration(gui::UMDIFrame::kToolBarId, (gToolBarFlags & 1) != 0);
  frame_->ShowDecoration(gui::UMDIFrame::kWindowBarId, (gToolBarFlags & 4) != 0);
}

void TMDIApp::StoreBarSettings() {
  uint16_t flags = 0;
  if (frame_->DecorationShown(gui::UMDIFrame::kToolBarId)) flags |= toolBarVertical_ ? 3 : 1;
  if (frame_->DecorationShown(gui::UMDIFrame::kWindowBarId)) flags |= windowBarVertical_ ? 12 : 4;
  gToolBarFlags = flags;
  gStatusBarShown = frame_->DecorationShown(gui::UMDIFrame::kStatusBarId) ? 1 : 0;
}

int OwlMain(int argc, char** argv) {
  TMDIApp app(argc, argv);
  bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
  if (headless) gui::SetServices(&gHeadless);
  gui::RouteHostServices(nullptr);
  if (host::AcquireInstanceLock(kProductTitle) == host::InstanceLock::HeldElsewhere) {
    gui::CurrentServices().MessageBox(nullptr, host::Cp932Literal("すでにORVENTAが起動しています"), "ORVENTA ERROR",
                                      host::kBoxIconStop);
    return -1;
  }
  if (TakeFrontEndOptions(argv[0], std::vector<std::string>(argv + 1, argv + argc)) != 0) return -1;
  InstallSubsystems();
  int result = app.Run();
  return (gFatalExit & 1) ? -1 : result;
}
