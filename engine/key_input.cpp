#include "engine/key_input.h"

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/messages.h"

KeyEvent gKeyEvent;
const char* gQueuedInput = nullptr;
uint16_t gKeyMode = 0;
uint16_t gPollNesting = 0;

namespace {
uint32_t gNextTimedCheck = 0;
uint32_t gTimedInterval = 300;
int gLastTimedResult = 0;

// The next key from the front end.
int ReadKeyFromFrontEnd() { return KeyHandOver(kStatusIdle); }
}  // namespace

int KeyHandOver(uint16_t status) {
  gInterpreterStatus = status;
  if (status == kStatusIdle) ClearTimeoutStart();
  YieldToGui();
  gInterpreterStatus = kStatusRunning;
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

void ResetKeyPollTimer() {
  gTimedInterval = 300;
  gNextTimedCheck = GetTicks();
}

int TimedKeyCheck() {
  uint32_t now = GetTicks();
  if (now - gNextTimedCheck > gTimedInterval) {
    gTimedInterval = 100;
    gNextTimedCheck = now;
    gLastTimedResult = KeyHandOver(kStatusBusyPoll);
  }
  return gLastTimedResult;
}

uint8_t ReadKey() {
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
  if (gQueuedInput) {
    while (*gQueuedInput == '\n') ++gQueuedInput;
    if (*gQueuedInput) {
      uint8_t c = static_cast<uint8_t>(*gQueuedInput++);
      gKeyEvent = {static_cast<uint8_t>(c >= 1 && c <= 26 ? 0x10 : 0), 0, c, 0};
      return c;
    }
    gQueuedInput = nullptr;
  }
  if (!ReadKeyFromFrontEnd()) return 0;
  gKeyEvent.commandLetter = 0;
  // Key codes and GUI events reach the editor once the key bindings exist.
  if (gKeyEvent.character == 0) {
    gKeyCode = 0;
    return 0;
  }
  return gKeyEvent.character;
}
