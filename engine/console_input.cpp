#include "engine/console_input.h"

#include <cstring>

#include "engine/command_files.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/line_executor.h"

namespace {
bool gFileTurn = false;  // a command file is read on every second call
// Key playback's delay counter as last seen, and how often it changed since the source files
// were last let go.
int16_t gDelaySeen = 0;
int gDelayChanges = 0;
constexpr int kDelayChangesPerClose = 50;

// A long playback wait lets go of the source files now and then, so that a file edited
// meanwhile is read afresh (while no playback runs, every wait for a key does).
void NoteDelayChange() {
  if (!gPlaybackHandle || gPlaybackDelay == gDelaySeen) return;
  gDelaySeen = gPlaybackDelay;
  if (++gDelayChanges < kDelayChangesPerClose) return;
  gDelayChanges = 0;
  if (gEngineSeams.closeSourceFiles) gEngineSeams.closeSourceFiles();
}
}

uint8_t WaitKeyWithCaret() {
  for (;;) {
    UpdateCaret();
    uint8_t c = NextKeyOrFileChar();
    NoteDelayChange();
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
