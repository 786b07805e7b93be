// The 55 ms tick after the frame has counted it: errors raised outside the engine, the resume of
// the engine for the focused terminal window, the status bar's message, hint and PC pane, the
// paste buffer and the window that asked to come back.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "frontend/app_commands.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/history_window.h"
#include "frontend/sub_window.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "target/probe/registers.h"
#include "target/trace/trace_display.h"

namespace {

constexpr int kStatusTicks = 50;
constexpr int kHintSteadyTicks = 2;
constexpr uint32_t kReactivateTicks = 10;
constexpr uint16_t kNoYieldStatus = 13;
constexpr int kStrAskReinitialise = 802;
constexpr uint16_t kHintMark = 0x4000;
constexpr uint16_t kHintWindowSwitch = 14 | kHintMark;
constexpr int kMenuHintRunTicks = 20;
constexpr uint16_t kStatusWarningBit = 0x2000;
constexpr uint16_t kStatusEngineTextBit = 0x4000;  // shown as a warning
constexpr MessageNumber kMessageRunning = 89;  // the run's "target running" text

// What the tick remembers between ticks; a new frame starts from nothing (its status bar is new).
struct TickState {
  bool uiReady = false;
  bool lastBusy = false;
  uint16_t boxGuard = 0;  // the message whose box is open
  uint16_t shownStatus = 0;  // the status message in the status bar, 0 none
  int statusTicksLeft = 0;
  bool runTextShown = false;  // the status message is the run's own text
  bool runTextDue = false;    // the run's text was shown: it stands until the stop
  uint16_t hintRequested = 0, hintShown = 0;
  int hintSteady = 0;
  bool pcShown = false;
  uint32_t lastPc = 0;
  bool reactivateSeen = false;
  uint32_t reactivateTick = 0;
  bool ranLastTick = false;
  int menuHintTicks = 0;  // ticks a menu hint has stood while the target runs
};
TickState gTick;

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
    gTick.boxGuard = message;
    gPendingMessage = 0;
    if (IsRunFailure(message)) {
      gTick.boxGuard = 0;
      SystemErrorBox(LoadStringText(message & 0x7FFF), host::kBoxOk | host::kBoxIconExclamation);
      return;
    }
    if (SystemErrorBox(question, host::kBoxYesNo) != host::kAnswerYes) break;
    ReinitialiseTargetGuarded();
    RepaintDirtyText();
    if (gFatalExit) {
      gTick.boxGuard = 0;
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
  gTick.boxGuard = 0;
}

const char* RunText() { return BoxText(LoadMessageText(kMessageRunning)); }

// The status bar shows the run's text. Read from the bar: the engine may have written other text
// since the frame showed it.
bool RunTextInBar() { return gFrame->StatusBar()->StatusText() == gui::FromCp932(RunText()); }

// The run's text once more, after a message or a menu hint stood over it while the target runs.
bool ShowRunTextAgain() {
  if (!gTick.runTextDue || !TargetBusy() || gFrame->HintShown()) return false;
  gFrame->SetStatusText(RunText(), kStatusWarning);
  gTick.shownStatus = kStatusWarningBit;
  gTick.runTextShown = true;
  gTick.hintShown = 0;  // the hint comes back after the stop
  gTick.hintSteady = 0;
  return true;
}

// The engine's status message into the status bar, where it stays 50 ticks, or until the next
// command while the engine holds it; the run's text stays until the stop. false: none shown.
bool ShowStatusMessage() {
  uint16_t code = gStatusCode;
  if (code == 0) {
    if (!gTick.shownStatus) return ShowRunTextAgain();
    if (gStatusHeld || (gTick.runTextShown && TargetBusy())) {
      gTick.statusTicksLeft = 1;  // gone at the first tick after the hold ends
    } else if (--gTick.statusTicksLeft <= 0) {
      gFrame->SetStatusText("");
      gTick.shownStatus = 0;
      gTick.hintShown = 0;  // the hint comes back after its steady ticks
      gTick.hintSteady = 0;
      gFrame->ShowWaitingHint();
    }
    return true;
  }
  gStatusCode = 0;
  gTick.shownStatus = code;
  gTick.statusTicksLeft = kStatusTicks;
  // Bit 13 marks a warning; the engine's own text (bit 14) is shown as one too.
  int mode = (code & 0x2000) ? kStatusWarning : kStatusError;
  if (code & 0x8000) {
    gFrame->SetStatusText(LoadStringText((code & 0x7FFF) + 700), mode);
  } else if (code & 0x4000) {
    gFrame->SetStatusText(BoxText(gMessageText), kStatusWarning);
  } else if (code == 0x1000) {
    gCustomMessage[kCustomMessageSize - 1] = 0;
    gFrame->SetStatusText(BoxText(gCustomMessage), mode);
  } else if (code != 0x2000) {  // 0x2000: the frame's pump showed the engine's text already
    gFrame->SetStatusText(BoxText(LoadStringText(code & 0xFFF)), mode);
  }
  gTick.runTextShown = ((code & 0x4000) || code == 0x2000) && RunTextInBar();
  if (gTick.runTextShown) gTick.runTextDue = true;
  return true;
}

// A changed hint is shown once it stayed the same for two ticks, so that passing through windows
// does not flicker the bar.
void ShowHint() {
  constexpr auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  if (gTick.hintShown == kHintWindowSwitch && (QGuiApplication::keyboardModifiers() & ctrlAlt) != ctrlAlt)
    gStatusHintId = static_cast<uint16_t>((gCurrentKind > kIoKind ? uint16_t{kCommandKind} : gCurrentKind) | kHintMark);
  if (gStatusHintId != gTick.hintRequested) {
    gTick.hintRequested = gStatusHintId;
    gTick.hintSteady = 0;
    return;
  }
  if (gTick.hintShown == gTick.hintRequested || ++gTick.hintSteady < kHintSteadyTicks) return;
  gTick.hintShown = gTick.hintRequested;
  gFrame->SetStatusText(gTick.hintShown ? LoadStringText(700 + (gTick.hintShown & 0x3FFF)) : "");
}

// A menu hint would stand over a running target's messages: it goes after 20 ticks.
void DropMenuHintWhileRunning() {
  bool runs = TargetBusy();
  if (runs || gTick.ranLastTick) {
    if (!gFrame->HintShown()) gTick.menuHintTicks = 0;
    else if (++gTick.menuHintTicks >= kMenuHintRunTicks) gFrame->SetHintText(QString());
  }
  gTick.ranLastTick = runs;
}

void ShowProgramCounter() {
  uint32_t pc = GetProgramCounter();
  if (gTick.pcShown && pc == gTick.lastPc) return;
  gTick.pcShown = true;
  gTick.lastPc = pc;
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(pc));
  gFrame->StatusBar()->SetProgramCounterText(text);
}

// A view that handed the keyboard over for a moment (the Watch view's REQ_SHOW_WATCH, the
// frame jump) gets it back ten ticks later.
void ReactivateLater() {
  if (!gReactivateKind) {
    gTick.reactivateSeen = false;
    return;
  }
  if (!gTick.reactivateSeen) {
    gTick.reactivateSeen = true;
    gTick.reactivateTick = gTickCount;
    return;
  }
  if (gTickCount - gTick.reactivateTick < kReactivateTicks) return;
  int kind = gReactivateKind - 1;
  gReactivateKind = 0;
  gTick.reactivateSeen = false;
  if (kind != gCurrentKind) ActivateWindowKind(kind);
}

}  // namespace

// The class library runs the command enablers when its message queue runs dry; so do we.
void RequestIdleEnable() {
  if (gFrame) gFrame->RequestCommandUpdate();
}

void SetUiReady() { gTick.uiReady = true; }

bool CommandStatesCurrent() {
  return gTick.uiReady && gTick.lastBusy == TargetBusy() && !(gFrame && gFrame->CommandUpdatePending());
}

void ForgetWarningUnderHint() {
  if (!(gTick.shownStatus & kStatusWarningBit)) return;
  gTick.shownStatus = 0;
  gTick.hintShown = 0;  // the window's key hint comes back after its steady ticks
  gTick.hintSteady = 0;
}

void NoteEngineStatusText() {
  if (gFrame && RunTextInBar()) gTick.runTextDue = true;
}

void ClearStatusMessage() {
  gStatusCode = 0;
  if (!gTick.shownStatus || !gFrame) return;
  gFrame->SetStatusText("");
  gTick.shownStatus = 0;
  gTick.hintShown = 0;
  gTick.hintSteady = 0;
  gFrame->ShowWaitingHint();
}

bool ErrorMessageShown() { return gTick.shownStatus && !(gTick.shownStatus & (kStatusWarningBit | kStatusEngineTextBit)); }

void ResetTerminalTick() {
  gTick = {};
  gReactivateKind = 0;  // a hand-back the last frame's windows were due
}

void PumpForFocusedTerminal() {
  TMainWindow* focused = CurrentTerminal();
  if (focused && focused->Live()) {
    focused->PumpInterpreter();
  } else if (TMainWindow* code = gActiveMainWindow ? gActiveMainWindow : TerminalWindow(kCodeKind)) {
    code->TMainWindow::PumpInterpreter();  // no window takes the keyboard from the one that has it
  } else if (gFrame) {
    gFrame->PumpEngine();
  }
}

void TerminalTick() {
  if (!gFrame) return;
  if (!gTick.uiReady) {
    RequestIdleEnable();
    return;
  }
  if (gTick.boxGuard) return;
  if (gPendingMessage) {
    bool runFailure = IsRunFailure(gPendingMessage);
    ShowPendingMessage();
    if (runFailure || !gFrame) return;
  }
  // A go leaves the console free while the target runs: the run state, not only the engine's
  // wait for the target, decides what the bars offer.
  if (const bool busy = TargetBusy(); busy != gTick.lastBusy && gInterpreterStatus != kNoYieldStatus) {
    gTick.lastBusy = busy;
    gTick.uiReady = false;
    RequestIdleEnable();
    // The run's text goes with the run, at this tick's status message below, unless the stop
    // brought its own.
    if (!busy && gTick.runTextShown && gTick.shownStatus) gTick.statusTicksLeft = 1;
    if (!busy) gTick.runTextDue = false;
  }
  // The views of the stopped state say that the target runs, and show that state again when
  // it stops.
  for (int kind : {kWatchKind, kRegisterKind, kStackKind, kLocalKind, kBtraceKind})
    if (auto* view = dynamic_cast<TSubWindow*>(gWindowTable[kind]); view && view->ShownRunning() != TargetExecuting())
      view->UpdateView(true);
  // The History view says that the trace is being sampled while it cannot be read.
  if (auto* history = dynamic_cast<THistoryWindow*>(gWindowTable[kHistoryKind]); history && history->ShownReadable() != CanReadTrace())
    history->UpdateView(true);
  PumpForFocusedTerminal();
  if (!gFrame) return;
  if (!ShowStatusMessage()) ShowHint();
  DropMenuHintWhileRunning();
  ShowProgramCounter();
  TCMDWindow::ReleasePasteWhenTaken();
  ReactivateLater();
}
