#include "engine/key_input.h"

#include <cstring>

#include "engine/async_requests.h"
#include "engine/command_files.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/gui_events.h"
#include "engine/host_services.h"
#include "engine/key_bindings.h"
#include "engine/key_files.h"
#include "engine/messages.h"
#include "engine/text_routines.h"

KeyEvent gKeyEvent;
const char* gQueuedInput = nullptr;
char gQueueBuffer[kQueueBufferSize];
uint16_t gKeyMode = 0;
uint16_t gPollNesting = 0;
uint16_t gKeyPrefix = 0;
uint16_t gKeyHint = 0;

namespace {

uint32_t gNextTimedCheck = 0;
uint32_t gTimedInterval = 300;
int gLastTimedResult = 0;
bool gQueuedAfterCr = false;
TextSlots<kKeyStringCount, kQueueBufferSize> gKeyStrings;

uint16_t HintForShift(uint8_t shift) {
  if ((shift & (kShiftBit | kCtrlBit)) == (kShiftBit | kCtrlBit)) return 0x8000;
  if (shift & kShiftBit) return 20;
  if (shift & kCtrlBit) return 10;
  return 0;
}

uint8_t NextQueuedByte() {
  while (*gQueuedInput == '\n') ++gQueuedInput;
  if (!*gQueuedInput) {
    gQueuedInput = nullptr;
    return 0;
  }
  // Between queued lines, key playback keeps its pace.
  if (gQueuedAfterCr && gPlaybackHandle) WaitPlaybackTick(kStatusIdle);
  uint8_t c = static_cast<uint8_t>(*gQueuedInput++);
  gQueuedAfterCr = c == '\r';
  gKeyEvent = {static_cast<uint8_t>(c >= 1 && c <= 26 ? kCtrlBit : 0), 0, c, 0};
  return c;
}

// A key without a character: a GUI event or a key code that selects a key action.
uint8_t DeliverKeyCode() {
  bool event = (gKeyCode & 0x8000) != 0;
  if (gPollNesting != 1 || gKeyMode == 0) {
    if (event) gKeyCode = 0;
    return 0;
  }
  if (event) {
    HandleGuiEvent();
    return 0;
  }
  int n = GetFunctionKeyNumber(gKeyEvent.code);
  uint8_t shift = gKeyEvent.shift;
  if ((shift & kShiftBit) && (shift & kCtrlBit) && n >= 11 && n <= 20) {
    QueueKeyString(n - 11);
    return 0;
  }
  return RunKeyAction(KeyCodeAction(n, shift), false);
}

uint8_t DeliverCharacter() {
  uint8_t c = gKeyEvent.character;
  if ((gRunState & kRunRunning) && c == 27 && gKeyEvent.commandLetter == 0) {
    if (gKeyActionSeams.stopRunningTarget) gKeyActionSeams.stopRunningTarget();
    return 0;
  }
  if (gKeyMode == 0 || (gKeyEvent.shift & kCtrlBit) == 0) return c;
  bool digit = c >= '0' && c <= '9';
  if (!digit && (c < 1 || c > 26)) return c;
  int action = ControlCharacterAction(c);
  if (!digit && (action == 0 || gPollNesting != 1)) return c;
  return RunKeyAction(action, true);
}

}  // namespace

int KeyHandOver(uint16_t status) {
  FlushLogFile();
  gInterpreterStatus = status;
  // An event that came while the engine yielded elsewhere (a playback delay) is taken at once:
  // the front end resumes an idle engine only with the next key, so the event would wait unseen.
  // A busy engine is resumed at every tick and must go on yielding for the window's sake.
  const bool yields = status != kStatusIdle || (gKeyCode & 0x8000) == 0;
  if (status == kStatusIdle) {
    ClearTimeoutStart();
    // While the engine waits, the user may edit a source file.
    if (gEngineSeams.closeSourceFiles) gEngineSeams.closeSourceFiles();
    // A run has recorded a trace that the History view has not shown yet.
    if (yields && HistoryTraceState() == kHistoryTraceEnded && gRequestCode == REQ_NONE) {
      gRequestCode = REQ_REFRESH_HISTORY;
      gRequestArg1 = 1;
      SetHistoryTraceState(kHistoryTraceIdle);
    }
  }
  if (yields) YieldToGui();
  gInterpreterStatus = kStatusRunning;
  TakeQuitEvent();
  ExecuteAsyncRequest();
  gUseMessageBox = 0;
  if ((gKeyCode >> 8) == 0) {
    gKeyEvent.shift = static_cast<uint8_t>(gKeyModifiers);
    gKeyEvent.code = static_cast<uint8_t>(gKeyCode);
    gKeyEvent.character = static_cast<uint8_t>(gKeyChar);
    gKeyChar = 0;
    gKeyCode = 0;
  } else {
    gKeyEvent.character = 0;
  }
  return gKeyEvent.character != 0 || gKeyEvent.code != 0 || gKeyCode != 0;
}

void TakeQuitEvent() {
  if (gKeyCode == GEV_QUIT && gInConsole) HandleGuiEvent();
}

void ResetKeyInput() {
  gQueuedInput = nullptr;
  gQueuedAfterCr = false;
  gKeyMode = 0;
  gPollNesting = 0;
  gKeyPrefix = 0;
  gKeyHint = 0;
  gKeyEvent = {};
  ClearKeyStrings();
}

void ResetKeyPollTimer() {
  gTimedInterval = 300;
  gNextTimedCheck = GetTicks();
}

namespace {

// The keyboard of a busy loop is looked at every 100 ms: true when that time has come.
bool TimedCheckDue() {
  uint32_t now = GetTicks();
  if (now - gNextTimedCheck <= gTimedInterval) return false;
  gTimedInterval = 100;
  gNextTimedCheck = now;
  return true;
}

}  // namespace

int TimedKeyCheck() {
  if (TimedCheckDue()) gLastTimedResult = KeyHandOver(kStatusBusyPoll);
  return gLastTimedResult;
}

uint8_t ReadKey() {
  if (gPlaybackHandle) {
    // A busy loop during playback takes no keys from the file, and hands the front end its turn
    // at the pace of the keyboard check (a yield at every call made a step wait a tick per
    // instruction); after 15 ticks it is answered with Enter, as a user would to a prompt.
    if (!TimedCheckDue()) return 0;
    WaitPlaybackTick(kStatusBusyPoll);
    if (gPlaybackDelay >= 15) {
      gPlaybackDelay = 0;
      return '\r';
    }
    return 0;
  }
  if (!TimedKeyCheck()) return 0;
  // A key is taken once, however often the loop asks before the next check.
  gLastTimedResult = 0;
  uint8_t c = gKeyEvent.character;
  gKeyEvent.character = 0;
  return c;
}

uint8_t PollKeyOnce() {
  ++gPollNesting;
  ResetKeyPollTimer();
  uint8_t c = PollKey();
  --gPollNesting;
  return c;
}

uint8_t PollKey() {
  QueueInitMacroOnce();
  if (gQueuedInput) {
    uint8_t c = NextQueuedByte();
    if (c) return c;
  }
  if (!ReadKeyFile()) {
    if (gKeyMode == 1) {
      uint16_t hint = HintForShift(gKeyEvent.shift);
      if (hint != gKeyHint) {
        gKeyHint = hint;
        PostStatusHint();
      }
    }
    return 0;
  }
  if (gKeyActionSeams.redrawAfterKey) gKeyActionSeams.redrawAfterKey();
  gKeyEvent.commandLetter = 0;
  if (gKeyPrefix) gKeyPrefix = (gKeyPrefix + 1) % 4;
  if (gKeyEvent.character == 0) return DeliverKeyCode();
  return DeliverCharacter();
}

int GetFunctionKeyNumber(uint8_t code) {
  struct Range {
    uint8_t first, last, number;
  };
  static constexpr Range kRanges[] = {
      {KEY_PAGE_DOWN, KEY_END, 1}, {KEY_F1, KEY_F10, 11}, {130, 139, 11}, {146, 155, 11}, {174, 174, 9},
  };
  for (const Range& r : kRanges)
    if (code >= r.first && code <= r.last) return r.number + (code - r.first);
  return 0;
}

const char* KeyStringText(int index) { return gKeyStrings.Get(index); }
void SetKeyString(int index, const char* text) { gKeyStrings.Set(index, text); }
void ClearKeyStrings() { gKeyStrings.Clear(); }

void QueueKeyString(int index) {
  const char* text = KeyStringText(index);
  if (!*text) return;
  CopyWholeCharacters(gQueueBuffer, sizeof gQueueBuffer, text);
  gQueuedInput = gQueueBuffer;
  gQueuedAfterCr = false;
}

void PostStatusHint() {
  if (gKeyHint > 20) return;
  gRequestCode = REQ_STATUS_HINT;
  gRequestArg1 = gKeyHint / 10;
}
