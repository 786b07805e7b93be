#include "engine/console_input.h"

#include <cstring>

#include "engine/command_files.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/line_executor.h"

namespace {
bool gFileTurn = false;  // a command file is read on every second call
}

uint8_t WaitKeyWithCaret() {
  for (;;) {
    UpdateCaret();
    uint8_t c = NextKeyOrFileChar();
    if (c != 0 && c != 3) {
      gDumpContinuation = 0;
      return c;
    }
  }
}

uint8_t NextKeyOrFileChar() {
  if (gCommandFileHandle == 0) return PollKeyOnce();
  gFileTurn = !gFileTurn;
  if (!gFileTurn) return 0;
  uint8_t c = ReadCommandFileChar();
  // The keyboard is looked at by the timed check, so the file is typed at full speed and Esc
  // or Ctrl-S still act within 100 ms.
  uint8_t key = ReadKey();
  if (key == 27) {
    CloseCommandFile();
    gOutputOn = 1;
    return '\r';
  }
  if (key == 19) {
    uint8_t next;
    do next = PollKeyOnce();
    while (next == 0 || next == 19);
  }
  return c;
}

int CheckBreakKey() {
  uint8_t c = ReadKey();
  return c == 3 || c == 27;
}

void ReadCommandLine() {
  gPollNesting = 0;
  if (!NextInputLine()) AbortToRecoveryPoint();
  std::memcpy(gDispatchLine, gCommandLine, sizeof gDispatchLine);
  gLexPos = gDispatchLine;
}
