#include "frontend/frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <cstring>
#include <iterator>
#include <vector>

#include "codeview/code_view.h"
#include "engine/console_main.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/messages.h"
#include "engine/host_services.h"
#include "engine/run_state.h"
#include "engine/startup_options.h"
#include "engine/text_page.h"
#include "frontend/code_windows.h"
#include "frontend/combo_history.h"
#include "frontend/front_command_line.h"
#include "frontend/inspect_window.h"
#include "frontend/mdi_app.h"
#include "frontend/memo_window.h"
#include "frontend/ov_window.h"
#include "frontend/plugin_interface.h"
#include "frontend/project_file.h"
#include "frontend/window_layouts.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/template_dialog.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "target/flash/flash_buffers.h"
#include "target/probe/probe_connection.h"
#include "target/run/run_control.h"
#include "target/run/system_calls.h"
#include "target/events/target_commands.h"

OV_Frame* gFrame = nullptr;
char gHelpFilePath[256] = {};
WindowFactory gWindowFactories[14] = {};
FrameHooks gFrameHooks;

namespace {

constexpr int kTickMilliseconds = 55;
constexpr int kStrWindowTitleBase = 950;
constexpr int kStrSetupFailed = 2391;
constexpr int kStrQuit = 1023;
constexpr int kStrQuitFlashDirty = 1502;
constexpr int kHelpContents = 1401;
constexpr int kHelpFontDialog = 1042, kHelpCommonDialog = 1034;
constexpr int kWindowMenuBase = 4096;  // a window's own menu: this + its kind
constexpr int kStrAssemblerItem = 1001, kStrSourceItem = 1002, kStrLineItem = 1003, kStrAddressItem = 1004;
constexpr int kFrameDefaultX = 0, kFrameDefaultY = 50, kFrameDefaultW = 1000, kFrameDefaultH = 700;

}  // namespace

OV_Frame::OV_Frame(const char* title, uint16_t menuId, gui::UMDIClient* client)
    : UMDIFrame(title, menuId, client), statusBar_(new TOVStatusBar(this)) {
  statusBar_->setObjectName(QStringLiteral("bar%1").arg(kStatusBarId));
  setStatusBar(statusBar_);
  std::string help = std::string(gExeDirectory) + "QOVNB85EX.HLP";
  std::strncpy(gHelpFilePath, help.c_str(), sizeof gHelpFilePath - 1);
  gui::SetDialogHelpFile(gHelpFilePath);
  setGeometry(kFrameDefaultX, kFrameDefaultY, kFrameDefaultW, kFrameDefaultH);
  gWindowsBuilt = 0;
  // Nothing of a last frame in this process carries over: its fatal end and setup request, the
  // window sizes it laid the page out for.
  gFatalExit = 0;
  SetRunSetupAtExit(0);
  gCodeRows = gCommandRows = kInitialRegionRows;
  LoadProjectSection(kSectionOpt);
  LoadProjectSection(kSectionSys);
  std::copy(std::begin(gWindowLayouts), std::end(gWindowLayouts), readLayouts_);
  if (gFatalExit) return;
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1920, 1080);
  FramePlacement p = PlaceFrame(gWindowLayouts[kFrameKind], screen.width(), screen.height(),
                                2 * style()->pixelMetric(QStyle::PM_TitleBarHeight));
  showState_ = p.showState;
  if (p.width > 0 && p.height > 0) setGeometry(p.x, p.y, p.width, p.height);
}

FramePlacement PlaceFrame(const WindowLayout& w, int screenWidth, int screenHeight, int m) {
  FramePlacement p{};
  int left = w.left, right = w.right;
  if (w.showState == 1) p.showState = 1;
  if (w.showState == 2) {
    p.showState = 2;
    left = w.colors[0], right = w.colors[1];  // the restored edges, kept while maximised
  }
  p.x = left, p.y = w.top, p.width = right - left, p.height = w.bottom - w.top;
  if (right < m || p.x > screenWidth - m) p.x = 0;
  if (p.y < 0 || p.y > screenHeight - m) p.y = 0;
  p.width = std::min(p.width, screenWidth);
  p.height = std::min(p.height, screenHeight);
  return p;
}

OV_Frame::~OV_Frame() {
  if (gFrame == this) gFrame = nullptr;
}

void OV_Frame::ShowStartupBox() {
  std::string text = BoxText(gMessageText);
  text += "\n";
  text += LoadStringText(STR_ASK_QUIT);
  bool fatalBefore = (gFatalExit & 1) != 0;
  gFatalExit = 0;
  SetRunSetupAtExit(0);
  unsigned type = host::kBoxIconStop | host::kBoxTaskModal;
  if (!fatalBefore) type |= host::kBoxOkCancel | host::kBoxDefaultButton2;
  if (gui::CurrentServices().MessageBox(this, text.c_str(), "ORVENTA ERROR", type) == host::kAnswerOk) {
    gFatalExit = 1;
    SetRunSetupAtExit(1);
  }
}

void OV_Frame::SetupWindow() {
  CreateConsole();
  while (!gFatalExit) {
    EnterConsole();
    if (gRequestCode == REQ_MESSAGE_BOX || gPendingMessage) {
      ShowStartupBox();
      gPendingMessage = 0;
      if (gFatalExit) break;
    }
    // A quit asked for during start-up (EXIT typed from a playback file) waits for the windows.
    if (gRequestCode == REQ_QUIT) quitAsked_ = true;
    gRequestCode = REQ_NONE;
    // An engine that ended during its start-up never waits for a key.
    if (gInterpreterStatus == kStatusIdle || gInterpreterStatus == kStatusEnded || ConsoleCoroutineEnded()) break;
  }
  if (gInterpreterStatus == kStatusEnded || ConsoleCoroutineEnded()) gFatalExit |= 1;
  gFrame = this;
}

void OV_Frame::EvPaint() {
  if (closing_) return;
  if (gFatalExit & 1) {
    closing_ = true;
    close();
    return;
  }
  if (gWindowsBuilt) return;
  closing_ = true;  // no resumes while the windows are being built
  BuildWindows();
  closing_ = false;
  if (quitAsked_) close();
}

void OV_Frame::BuildWindows() {
  ResetComboHistories();
  if (auto* app = dynamic_cast<TMDIApp*>(gui::UWinApp::Current())) app->ApplyBarSettings();
  NormalizeLayouts();
  int16_t places[13];
  PlanCreationOrder(places);
  // The show states first: placing a window brings its record up to date.
  uint8_t shows[kDebuggerWindowKinds];
  for (int k = 0; k < kDebuggerWindowKinds; ++k) shows[k] = gWindowLayouts[k].showState;
  for (int16_t kind : places) {
    if (kind < 0) continue;
    const char* title = LoadStringText(kStrWindowTitleBase + kind);
    TOVWindow* w = gWindowFactories[kind] ? gWindowFactories[kind](Client(), static_cast<uint16_t>(kind), title)
                                          : new TOVWindow(Client(), static_cast<uint16_t>(kind), title);
    gWindowTable[kind] = w;
    w->SetMenu(static_cast<uint16_t>(kWindowMenuBase + kind));
    // Each window appears after its predecessor, so the last one ends on top.
    if (shows[kind] == 1) w->setWindowState(Qt::WindowMinimized);
    else if (shows[kind] == 2) w->setWindowState(Qt::WindowMaximized);
    w->show();
  }
  // The tick is the frame's: playback and EXIT go on whatever windows the layout opens.
  SetTimer(1, kTickMilliseconds);
  gWindowsBuilt = 1;
  ScaleWindowLayouts(Client());
  LoadProjectSection(kSectionTrc);
  if (gTraceOptions & kTraceOptionUnavailable)
    if (TOVWindow* history = gWindowTable[kHistoryKind]) {
      history->showMinimized();
      history->hide();
    }
  LoadProjectSection(kSectionBrk);
  LoadProjectSection(kSectionDir);
  LoadProjectSection(kSectionPrj);
  if (gDecimalRadixFlag) gRadix = 10;
  // A damaged file is written back at exit only where the user changed something.
  if (ProjectFileDamaged()) {
    StoreLayoutState();
    NoteProjectBodies();
  }
  if (gProgramNamed)
    if (auto* app = dynamic_cast<TMDIApp*>(gui::UWinApp::Current())) app->LoadProgram("", false);
}

void OV_Frame::EvSize() {
  Client()->HideScrollBars();
  if (gWindowsBuilt) ScaleWindowLayouts(Client());
  Client()->ShowScrollBarsAsNeeded();
}

void OV_Frame::EvInitMenuPopup(QMenu* popup) {
  if (gCurrentKind != kCodeKind && gCurrentKind != kCode1Kind) return;
  // The items name what the view switches to.
  bool source = gCodeViewMode == kCodeViewSource;
  gui::SetMenuItemText(popup, 445, LoadStringText(source ? kStrAssemblerItem : kStrSourceItem));
  gui::SetMenuItemText(popup, 446, LoadStringText(source ? kStrLineItem : kStrAddressItem));
}

bool OV_Frame::CanClose() {
  if (!gWindowsBuilt || (gFatalExit & 1)) return true;
  uint16_t activity = gActivity;
  ChangeActivity(kActivityFrontEndStop);
  const char* text = LoadStringText(HasDirtyFlashSectors() ? kStrQuitFlashDirty : kStrQuit);
  int answer = gui::CurrentServices().MessageBox(this, text, "Exit ORVENTA", host::kBoxOkCancel | host::kBoxTaskModal);
  if (answer != host::kAnswerOk) {
    // What the engine was doing goes on.
    ChangeActivity(activity);
    return false;
  }
  SaveSettingsOnExit();
  CloseSystemCallFiles();
  // What the flash buffers still hold is dropped: the user chose to end.
  ClearFlashBuffers();
  return true;
}

void OV_Frame::StoreLayoutState() {
  if (auto* app = dynamic_cast<TMDIApp*>(gui::UWinApp::Current())) app->StoreBarSettings();
  for (TOVWindow* w : gWindowTable)
    if (w) w->SyncPlacement();
  if (!isMinimized() && !isMaximized()) {
    QRect r = geometry();
    WindowLayout& w = gWindowLayouts[kFrameKind];
    w.left = r.left(), w.top = r.top(), w.right = r.right() + 1, w.bottom = r.bottom() + 1;
  }
  // Nobody saw the windows of a run without a display: their places (sized for a screen that
  // is not there) are not kept, the file's stay.
  if (gui::WithoutDisplay()) {
    for (int kind = 0; kind < kDebuggerWindowKinds; ++kind) {
      WindowLayout& w = gWindowLayouts[kind];
      const WindowLayout& read = readLayouts_[kind];
      w.left = read.left, w.top = read.top, w.right = read.right, w.bottom = read.bottom;
    }
    gWindowLayouts[kFrameKind] = readLayouts_[kFrameKind];
    gWindowLayouts[kClientKind] = readLayouts_[kClientKind];
  }
}

void OV_Frame::SaveSettingsOnExit() {
  StoreLayoutState();
  SaveProjectOnExit();
  // The plug-in's DaxExit may still use the target, stopped.
  StopTargetForExit();
  UnloadDaxPlugin();
  ShutDownEmulator();
}

void OV_Frame::EvDestroy() {
  SaveMemo();
  UnloadDaxPlugin();
  closing_ = true;
  if (!gPendingMessage && !gFatalExit) {
    for (int i = 0; i < 10 && gRequestCode != REQ_QUIT && !ConsoleCoroutineEnded(); ++i) {
      gKeyCode = GEV_QUIT;
      EnterConsole();
    }
  }
  KillTimer(1);
  DestroyConsoleCoroutine();
  // The setup program: after a fatal start with -Q, or after the environment-setup command.
  bool fatal = (gFatalExit & 1) != 0;
  if (RunSetupAtExit() && (!fatal || gRunSetupAfterFailure))
    if (auto* app = dynamic_cast<TMDIApp*>(gui::UWinApp::Current()); app && !app->LaunchSetup(!fatal))
      gui::CurrentServices().MessageBox(this, LoadStringText(kStrSetupFailed), "ORVENTA ERROR", host::kBoxIconStop);
}

void OV_Frame::PumpEngine() {
  // Never from inside the engine, nor from a nested event loop (a box or dialog) while a pump
  // serves the engine's request, nor after its end.
  if (pumping_ || gInConsole || (gFatalExit & 1) || ConsoleCoroutineEnded() || closing_) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(pumping_);
  do {
    EnterConsole();
    if (gStatusCode == 0x4000) {
      SetStatusText(BoxText(gMessageText), kStatusWarning);
      NoteEngineStatusText();
      gStatusCode = 0x2000;
    }
    if (gRequestCode != REQ_NONE) ServeRequest();
    if (closing_ || ConsoleCoroutineEnded()) return;
  } while ((gInterpreterStatus & 1) == 0);
}

void OV_Frame::ServeRequest() {
  uint16_t request = gRequestCode;
  gRequestCode = REQ_NONE;
  switch (request) {
    case REQ_MESSAGE_BOX: {
      std::string text = BoxText(gMessageText);
      if (gActivity == kActivityQuestion) {
        int answer = gui::CurrentServices().MessageBox(this, text.c_str(), "ORVENTA",
                                                       host::kBoxYesNo | host::kBoxIconInformation);
        ChangeActivity(answer == host::kAnswerYes ? kActivityAnswerYes : kActivityAnswerNo);
        break;
      }
      unsigned type = host::kBoxIconExclamation | host::kBoxTaskModal;
      bool offerEnd = (gFatalExit & 2) != 0;
      if (offerEnd) {
        text += "\n";
        text += LoadStringText(STR_ASK_QUIT);
        type |= host::kBoxOkCancel | host::kBoxDefaultButton2;
        gFatalExit = 0;
      }
      int answer = gui::CurrentServices().MessageBox(this, text.c_str(), "ORVENTA ERROR", type);
      if (offerEnd && answer == host::kAnswerOk) {
        gFatalExit = 1;
        gInterpreterStatus = kStatusIdle;
        closing_ = true;
        close();
      }
      break;
    }
    case REQ_QUIT:
      close();
      break;
    case REQ_REFRESH_VIEWS:
      RefreshViews();
      break;
    case REQ_PLUGIN_NOTICE:
      DeliverPluginNotice();
      break;
    default:
      if (gFrameHooks.serveRequest) gFrameHooks.serveRequest(request);
      break;
  }
}

void RefreshViews() {
  if (!gWindowsBuilt || !gWindowHooks.updateView) return;
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 8, 10})
    if (TOVWindow* w = gWindowTable[kind]; w && !w->Minimised()) gWindowHooks.updateView(w, 1);
  // A load changes what the bars offer (Reload needs a program) without a change of run state.
  RequestIdleEnable();
}

void RefreshViewsAfterWrite(int writerKind) {
  static constexpr uint8_t kShowingValues[] = {kWatchKind, kMemoryKind, kRegisterKind, kStackKind, kLocalKind, kBtraceKind, kIoKind};
  uint8_t kinds[std::size(kShowingValues) + 1];
  size_t n = 0;
  for (uint8_t kind : kShowingValues)
    if (kind != writerKind) kinds[n++] = kind;
  kinds[n] = 0xFF;
  RedrawInspectWindows();
  RefreshWindowKinds(kinds);
}

void ShowHelpContext(int helpIndex) {
  // Topics of single commands are not in our help file: every command opens the contents.
  (void)helpIndex;
  gui::CurrentServices().Help(gHelpFilePath, kHelpContents);
}

void OV_Frame::OnCommonDialogHelp(QWidget* dialog) {
  const std::string title = gui::ToCp932(dialog->windowTitle());
  const bool font = title == host::Cp932Literal("ﾌｫﾝﾄの指定") || title == "Font";
  gui::CurrentServices().Help(gHelpFilePath, font ? kHelpFontDialog : kHelpCommonDialog);
}

void OV_Frame::EvTimer(int id) {
  if (id == 1) FrameTick();
}

const char* OV_Frame::GetHintText(uint16_t id) const {
  const char* hint = LoadStringText(id);
  return *hint ? hint : nullptr;
}

void OV_Frame::SetHintText(const QString& hint) {
  waitingHint_.clear();
  if (!hint.isEmpty()) ForgetWarningUnderHint();
  gui::UMDIFrame::SetHintText(hint);
}

bool OV_Frame::event(QEvent* event) {
  // A bar button's hint waits while an error message is in view: the pointer may rest on the
  // button whose command brought the message, and a dialog that closes over it brings its hint.
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty() && ErrorMessageShown()) {
      waitingHint_ = tip;
      return true;
    }
  }
  return gui::UMDIFrame::event(event);
}

void OV_Frame::ShowWaitingHint() {
  if (!waitingHint_.isEmpty()) SetHintText(QString(waitingHint_));
}

void FrameTick() {
  ++gTickCount;
  ++gTickMarker;
  if (gFrameHooks.tickPump) gFrameHooks.tickPump();
  else if (gFrame) gFrame->PumpEngine();
  WindowTick();
}
