/*
 * Turns message numbers into texts and brings errors, questions and status codes to the user. The
 * route depends on gInConsole and gUseMessageBox: console text, a box, a request handed over with
 * YieldToGui, or a number left in gPendingMessage until ReportPendingMessage makes it a status.
 * AbortCommand reports in this way, then leaves through AbortToRecoveryPoint. gMessageText is the
 * buffer shared by these routes, so each new text overwrites the last. CheckTargetTimeout uses the
 * same pending message for a target that does not respond.
 */
#include "engine/messages.h"

#include <cstring>

#include "engine/command_files.h"
#include "engine/console_output.h"
#include "engine/text_page.h"
#include "engine/host_services.h"
#include "engine/line_executor.h"
#include "engine/text_routines.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/formatter.h"
#include "engine/key_input.h"
#include "platform/host/host_services.h"
#include "resources/string_table.h"

namespace {

uint32_t gTimeoutStart = 0;
uint32_t gTimeoutInterval = 1000;
uint16_t gTimeoutState = 0;

// The flag silences one beep only, as it is cleared here either way.
void BeepUnlessProbeError() {
  if (!gEmuErrorFlag) Beep();
  gEmuErrorFlag = 0;
}

// Waits in the engine until the front end has taken the status text.
void WaitForStatusTaken(uint16_t status) {
  gInterpreterStatus = status;
  // 0x4000 says that a text waits in gMessageText. After 1000 yields the status is dropped, so a
  // front end that never takes it cannot hold the engine here.
  for (int i = 0; i < 1000 && gStatusCode == 0x4000; ++i) YieldToGui();
  if (gStatusCode == 0x4000) gStatusCode = 0;
}

}  // namespace

const char* LoadStringText(int id) {
  const char* s = resources::LoadString(id, gLanguage);
  return s ? s : "";
}

const char* LoadMessageText(MessageNumber n) {
  // A number without a text is a fault of the caller, never an index into the table.
  const char* s = resources::LoadString(n + 1, gLanguage);
  if (!s) s = resources::LoadString(MSG_INTERNAL_ERROR + 1, gLanguage);
  CopyString(gMessageText, sizeof gMessageText, s ? s : "");
  return gMessageText;
}

bool IsMessageNumber(int n) {
  constexpr int kFirstStatusText = 700;
  // String ids are one higher than message numbers: 698 looks up string 699, while 699 would reach
  // status text 700 and is refused.
  return n >= 0 && n + 1 < kFirstStatusText && resources::LoadString(n + 1, gLanguage) != nullptr;
}

void ReportError(MessageNumber n) {
  if (!gInConsole) {
    // Holds the string id, so message 0 is stored as 1 and 0 can mean that nothing waits.
    gPendingMessage = static_cast<uint16_t>(n + 1);
    gErrorFlag = 1;
    return;
  }
  if (gUseMessageBox) {
    // The box takes number 0 for "no number": message 0 goes as its text.
    if (n == 0)
      ShowErrorBox(0, LoadStringText(1));
    else
      ShowErrorBox(n == MSG_CUSTOM ? 0xFFFF : n);
  } else if (n == MSG_CUSTOM) {
    ConsolePutChar('\n');
    ConsolePutString(gCustomMessage);
  } else {
    ConsolePutString(LoadMessageText(n));
  }
  gErrorFlag = 1;
}

void ReportErrorNaming(MessageNumber n, const char* name) {
  // LoadMessageText returns gMessageText itself, so the combined text is built in a separate
  // buffer before it is copied there.
  char text[kMessageTextSize];
  FormatToBuffer(text, sizeof text, "%s : %s", LoadMessageText(n), name);
  gErrorFlag = 1;
  if (!gInConsole) {
    // The front end that asked shows the engine's own text.
    CopyString(gMessageText, sizeof gMessageText, text);
    gStatusCode = 0x4000;
  } else if (gUseMessageBox) {
    ShowErrorBox(0, text);
  } else {
    ConsolePutString(text);
  }
}

void ShowMessage(MessageNumber n) {
  if (gInConsole) ConsolePutString(LoadMessageText(n));
}

void AbortCommand(MessageNumber n) {
  gQueuedInput = nullptr;
  // Capture ends and output is switched on before the report, so that the message is not
  // swallowed.
  if (OutputCaptureActive()) EndOutputCapture();
  gOutputOn = 1;
  gEchoMacroLines = 1;
  ReportError(n);
  // ReportError has just set the flag; for this one message it is taken back.
  if (n == MSG_COMMAND_ERROR) gErrorFlag = 0;
  CloseCommandFile();
  CloseLogFile(false);
  AbortToRecoveryPoint();
}

void AbortInternalError() {
  RestoreDefaultViewport();
  AbortCommand(MSG_INTERNAL_ERROR);
}

const char* BoxText(const char* text) {
  if (*text == '\n') ++text;
  while (*text == ' ') ++text;
  return text;
}

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
  return host::MessageBox(text, caption, type);
}

bool AskQuestion(const char* text) {
  CopyString(gMessageText, sizeof gMessageText, text);
  // The change succeeds only while a command runs (or a question is already open); from any other
  // activity the box is shown directly.
  if (gInConsole && ChangeActivity(kActivityQuestion)) {
    gRequestCode = REQ_MESSAGE_BOX;
    YieldToGui();
    // Read before the activity goes back to command. If nobody answered, it is still
    // kActivityQuestion and counts as No.
    bool yes = gActivity == kActivityAnswerYes;
    ChangeActivity(kActivityCommand);
    return yes;
  }
  return ShowMessageBox(BoxText(gMessageText), "ORVENTA", host::kBoxYesNo | host::kBoxIconInformation) ==
         host::kAnswerYes;
}

void ShowErrorBox(int n, const char* text) {
  if (n == 0xFFFF || n == MSG_CUSTOM)
    CopyString(gMessageText, sizeof gMessageText, gCustomMessage);
  else if (n != 0)
    LoadMessageText(static_cast<MessageNumber>(n));
  else if (text)
    CopyString(gMessageText, sizeof gMessageText, text);
  else
    LoadMessageText(MSG_INTERNAL_ERROR);

  if (gInConsole) {
    gRequestCode = REQ_MESSAGE_BOX;
    YieldToGui();
    return;
  }
  char box[kMessageTextSize + 128];
  CopyString(box, sizeof box, BoxText(gMessageText));
  unsigned type = host::kBoxIconExclamation;
  // Bit 1 asks for the choice to quit. Cancel is the default button; OK sets gFatalExit to 1, any
  // other answer clears it.
  bool offerEnd = (gFatalExit & 2) != 0;
  if (offerEnd) {
    size_t used = std::strlen(box);
    FormatToBuffer(box + used, sizeof box - used, "\n%s", LoadStringText(STR_ASK_QUIT));
    type |= host::kBoxOkCancel | host::kBoxDefaultButton2;
  }
  int answer = ShowMessageBox(box, "ORVENTA ERROR", type);
  if (offerEnd) {
    if (answer == host::kAnswerOk) {
      gFatalExit = 1;
      gInterpreterStatus = kStatusIdle;
    } else {
      gFatalExit = 0;
    }
  }
}

bool ReportPendingMessage() {
  if (!gPendingMessage) return false;
  // The stored id less one gives the message number, and class 0 adds the one again.
  ReportStatus(gPendingMessage - 1, 0);
  gPendingMessage = 0;
  return true;
}

// For status texts the low bits of the code plus 700 give the string id: class 5 with n = 2 gives
// code 0x4017 and string 723.
void ReportStatus(int n, int statusClass) {
  gStatusHeld = 0;
  bool beep = true;
  switch (statusClass) {
    case 0: gStatusCode = static_cast<uint16_t>(n + 1); break;
    case 1: gStatusCode = static_cast<uint16_t>(n + 0x8015); break;
    case 2:
    case 6:
      // Only here can the engine yield until the text is taken; elsewhere a fixed status text
      // stands in for it.
      if (gInConsole) {
        gStatusCode = 0x4000;
        WaitForStatusTaken(statusClass == 2 ? kStatusBusyPoll : kStatusIdle);
        beep = false;
      } else {
        gStatusCode = 0x8000 + (STR_STATUS_TEXT_LOST - 700);
      }
      break;
    case 3:
      gStatusCode = static_cast<uint16_t>(n + 0x2001);
      beep = false;
      break;
    case 4: gStatusCode = static_cast<uint16_t>(n); break;
    case 5:
      gStatusCode = static_cast<uint16_t>(n + 0x4015);
      CopyString(gMessageText, sizeof gMessageText, LoadStringText(((n + 21) & 0xFFF) + 700));
      break;
    default: return;
  }
  if (beep) BeepUnlessProbeError();
}

void ReportTextMessage(const char* text) {
  CopyString(gMessageText, sizeof gMessageText, text);
  ReportStatus(0, 2);
}

void ReportTextNotice(const char* text) {
  CopyString(gMessageText, sizeof gMessageText, text);
  ReportStatus(0, 6);
}

void ClearTimeoutStart() { gTimeoutStart = 0; }
void SetTimeoutInterval(uint32_t milliseconds) { gTimeoutInterval = milliseconds; }

int CheckTargetTimeout() {
  uint32_t now = GetTicks();
  // Unsigned subtraction stays right when the tick count wraps.
  uint32_t elapsed = now - gTimeoutStart;
  if (elapsed < gTimeoutInterval) return 0;
  // A gap this long means that timing was cleared or checks paused, so it starts afresh. With the
  // interval at 1000, 999 ms returns 0, 1000 to 3000 ms is a timeout, and 3001 ms restarts.
  if (elapsed > gTimeoutInterval + 2000) {
    gTimeoutStart = now;
    return 0;
  }
  gTimeoutStart = 0;
  auto stopped = [] { return gEngineSeams.targetStopped && gEngineSeams.targetStopped(); };
  // No key can be awaited on this side, so the message is left pending and the abort does not
  // return.
  if (!gInConsole) {
    gPendingMessage = STR_TARGET_HUNG;
    AbortToRecoveryPoint();
  }
  if (gTimeoutState == 0 && gEngineSeams.requestTargetStop) gEngineSeams.requestTargetStop();
  gPendingMessage = stopped() ? STR_PROGRAM_FAILED : STR_PROGRAM_FAILED_RESET;
  gTimeoutState = 1;
  ReadKey();
  // Checked again after the key, as the target may have stopped meanwhile; then there is no reset
  // and the message stays pending.
  if (gTimeoutState == 1 && !stopped()) {
    if (gEngineSeams.resetEmulator) gEngineSeams.resetEmulator();
    gPendingMessage = 0;
  }
  int state = gTimeoutState;
  gTimeoutState = 0;
  return state;
}
