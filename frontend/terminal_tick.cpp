// The 55 ms tick after the frame has counted it: errors raised outside the engine, the resume of
// the engine for the focused terminal window, the status bar's message, hint and PC pane, the
// paste buffer and the window that asked to come back.
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "target/registers.h"

namespace {

constexpr int kStatusTicks = 50;
constexpr int kHintSteadyTicks = 2;
constexpr uint32_t kReactivateTicks = 10;
constexpr uint16_t kNoYieldStatus = 13;
constexpr int kStrAskReinitialise = 802;
constexpr uint16_t kHintMark = 0x4000;
constexpr uint16_t kHintWindowSwitch = 14 | kHintMark;
constexpr int kPcPane = 0;

bool gUiReady = false;
bool gIdleUpdatePosted = false;
uint16_t gLastStatus = 0;
uint16_t gBoxGuard = 0;  // the message whose box is open
uint16_t gShownStatus = 0;  // the status message in the status bar, 0 none
int gStatusTicksLeft = 0;
uint16_t gHintRequested = 0, gHintShown = 0;
int gHintSteady = 0;
bool gPcShown = false;
uint32_t gLastPc = 0;
bool gReactivateSeen = false;
uint32_t gReactivateTick = 0;

// The class library runs the command enablers when its message queue runs dry; so do we.
void RequestIdleEnable() {
  if (gIdleUpdatePosted || !gFrame) return;
  gIdleUpdatePosted = true;
  QTimer::singleShot(0, gFrame, [] {
    gIdleUpdatePosted = false;
    if (gFrame) gFrame->UpdateCommandStates();
  });
}

bool IsRunFailure(uint16_t message) {
  uint16_t n = message & 0x7FFF;
  return n == STR_PROGRAM_FAILED || n == STR_PROGRAM_FAILED_RESET;
}

int SystemErrorBox(const std::string& text, unsigned type) {
  return gui::CurrentServices().MessageBox(gFrame, text.c_str(), "System Error", type | host::kBoxTaskModal);
}

// Errors raised outside the engine: a failed run is only told; anything else offers to start the
// target again. A message raised meanwhile follows only after a Yes.
void ShowPendingMessage() {
  uint16_t first = gPendingMessage;
  std::string question = std::string(LoadStringText(first & 0x7FFF)) + "\n" + LoadStringText(kStrAskReinitialise);
  for (uint16_t message = first; message;) {
    gBoxGuard = message;
    gPendingMessage = 0;
    if (IsRunFailure(message)) {
      gBoxGuard = 0;
      SystemErrorBox(LoadStringText(message & 0x7FFF), host::kBoxOk | host::kBoxIconExclamation);
      return;
    }
    if (SystemErrorBox(question, host::kBoxYesNo) != host::kAnswerYes) break;
    /*REINIT*/
    RepaintDirtyText();
    if (gFatalExit) {
      gBoxGuard = 0;
      if (gFrame) gFrame->close();
      return;
    }
    message = gPendingMessage;
    if (message) continue;
    if (!(first & 0x8000)) {
      // The target came back: the windows lay out their rows again.
      for (TMainWindow* w : {static_cast<TMainWindow*>(gActiveMainWindow), TerminalWindow(kCommandKind)})
        if (w && !w->IsMinimized()) w->EvSize(w->ClientSize());
      RefreshViews();
    }
  }
  gBoxGuard = 0;
}

// The engine's status message into the status bar, where it stays 50 ticks. false: none shown.
bool ShowStatusMessage() {
  uint16_t code = gStatusCode;
  if (code == 0) {
    if (!gShownStatus) return false;
    if (--gStatusTicksLeft <= 0) {
      gFrame->SetStatusText("");
      gShownStatus = 0;
      gHintShown = 0;  // the hint comes back after its steady ticks
      gHintSteady = 0;
    }
    return true;
  }
  gStatusCode = 0;
  gShownStatus = code;
  gStatusTicksLeft = kStatusTicks;
  if (code == 0x2000) return true;  // the frame showed the engine's text already
  if (code & 0x8000) {
    gFrame->SetStatusText(LoadStringText((code & 0x7FFF) + 700));
  } else if (code & 0x4000) {
    gFrame->SetStatusText(BoxText(gMessageText));
  } else if (code == 0x1000) {
    gCustomMessage[kCustomMessageSize - 1] = 0;
    gFrame->SetStatusText(gCustomMessage);
  } else {
    gFrame->SetStatusText(BoxText(LoadStringText(code & 0xFFF)));
  }
  return true;
}

// A changed hint is shown once it stayed the same for two ticks, so that passing through windows
// does not flicker the bar.
void ShowHint() {
  constexpr auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  if (gHintShown == kHintWindowSwitch && (QGuiApplication::keyboardModifiers() & ctrlAlt) != ctrlAlt)
    gStatusHintId = static_cast<uint16_t>((gCurrentKind > kIoKind ? uint16_t{kCommandKind} : gCurrentKind) | kHintMark);
  if (gStatusHintId != gHintRequested) {
    gHintRequested = gStatusHintId;
    gHintSteady = 0;
    return;
  }
  if (gHintShown == gHintRequested || ++gHintSteady < kHintSteadyTicks) return;
  gHintShown = gHintRequested;
  gFrame->SetStatusText(gHintShown ? LoadStringText(700 + (gHintShown & 0x3FFF)) : "");
}

void ShowProgramCounter() {
  uint32_t pc = GetProgramCounter();
  if (gPcShown && pc == gLastPc) return;
  gPcShown = true;
  gLastPc = pc;
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(pc));
  gFrame->SetStatusPane(kPcPane, text);
}

// A view that handed the keyboard over for a moment (the Watch view's REQ_SHOW_WATCH, the
// frame jump) gets it back ten ticks later.
void ReactivateLater() {
  if (!gReactivateKind) {
    gReactivateSeen = false;
    return;
  }
  if (!gReactivateSeen) {
    gReactivateSeen = true;
    gReactivateTick = gTickCount;
    return;
  }
  if (gTickCount - gReactivateTick < kReactivateTicks) return;
  int kind = gReactivateKind - 1;
  gReactivateKind = 0;
  gReactivateSeen = false;
  if (kind != gCurrentKind) ActivateWindowKind(kind);
}

}  // namespace

void SetUiReady() { gUiReady = true; }

void TerminalTick() {
  if (!gFrame) return;
  if (!gUiReady) {
    RequestIdleEnable();
    return;
  }
  if (gBoxGuard) return;
  if (gPendingMessage) {
    bool runFailure = IsRunFailure(gPendingMessage);
    ShowPendingMessage();
    if (runFailure || !gFrame) return;
  }
  if (((gInterpreterStatus ^ gLastStatus) & kStatusTargetRuns) && gInterpreterStatus != kNoYieldStatus) {
    gLastStatus = gInterpreterStatus;
    gUiReady = false;
  }
  TMainWindow* focused = CurrentTerminal();
  if (focused && focused->Live()) {
    focused->PumpInterpreter();
  } else if (TMainWindow* code = gActiveMainWindow ? gActiveMainWindow : TerminalWindow(kCodeKind)) {
    code->TMainWindow::PumpInterpreter();  // no window takes the keyboard from the one that has it
  } else {
    gFrame->PumpEngine();
  }
  if (!gFrame) return;
  if (!ShowStatusMessage()) ShowHint();
  ShowProgramCounter();
  TCMDWindow::ReleasePasteWhenTaken();
  ReactivateLater();
}
