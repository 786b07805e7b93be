/*
 * Shows a transfer's percentage in a window or on the console and carries Esc back as
 * gProgressCancel. A transfer calls OpenProgress, then UpdateProgress or ShowProgressText as it
 * advances, and CloseProgress at the end; gProgressMode tells these calls whether a display is
 * open, and gProgressWindow decides its form. CloseProgress clears the cancel flag, so a transfer
 * must read it before closing. PrintConsoleProgress works apart from this, with a last percentage
 * of its own.
 */
#include "target/probe/progress.h"

#include <cstring>

#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/key_input.h"
#include "engine/messages.h"

uint16_t gProgressMode = kProgressNone;
uint16_t gProgressCancel = 0;
ProgressSeams gProgressSeams;

namespace {

ProgressWindowHost* gProgressHost = nullptr;
ProgressWindow* gProgressWindow = nullptr;
int gLastPercent = -1;
uint32_t gUpdateCount = 0;
int gLastConsolePercent = -1;

const char* WithoutDirectory(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

bool ProgressShown() { return gProgressMode == kProgressOpen || gProgressMode == kProgressFlashOpen; }

// One turn of the front end while the engine is busy.
void YieldOnce() {
  gInterpreterStatus = kStatusBusyPoll;
  YieldToGui();
  gInterpreterStatus = kStatusRunning;
}

}  // namespace

void SetProgressWindowHost(ProgressWindowHost* host) { gProgressHost = host; }

int OpenProgress(const char* fileName) {
  gProgressCancel = 0;
  gLastPercent = -1;
  gUpdateCount = 0;
  if (gProgressMode == kProgressDialogWanted) {
    gProgressWindow = gProgressHost ? gProgressHost->OpenProgressWindow(WithoutDirectory(fileName)) : nullptr;
    if (!gProgressWindow) {
      // With the mode back at none, later updates return 0 and CloseProgress calls no seam and
      // prints nothing.
      gProgressMode = kProgressNone;
      return 0;
    }
  }
  gProgressMode = kProgressOpen;
  return 1;
}

int UpdateProgress(int percent) {
  if (!ProgressShown()) return 0;
  if (gProgressCancel) return 1;
  // The first update after opening is drawn whatever its value. After 40, another 40 or a 39 is
  // skipped.
  if (gUpdateCount++ != 0 && percent <= gLastPercent) return 0;
  gLastPercent = percent;
  if (gProgressWindow) {
    char text[16];
    FormatToBuffer(text, sizeof text, "%d %%", percent);
    gProgressWindow->SetText(text);
    gProgressWindow->SetPercent(percent);
    return gProgressCancel ? 1 : 0;
  }
  ConsolePrintf("\r%3d %%", percent);
  KeyHandOver(kStatusBusyPoll);
  if (gKeyEvent.character == 27) {
    // Uses up the Esc, so that it is not read again as a key.
    gKeyEvent.character = 0;
    gProgressCancel = 1;
  }
  return gProgressCancel ? 1 : 0;
}

int ShowProgressText(const char* text) {
  if (!ProgressShown()) return 0;
  if (gProgressWindow)
    gProgressWindow->SetText(text);
  else
    ReportTextNotice(text);
  return gProgressCancel ? 1 : 0;
}

int CloseProgress(int error) {
  if (gProgressMode == kProgressOpen && error == 0 && !gProgressCancel) {
    if (gProgressSeams.flushFlashBuffers) gProgressSeams.flushFlashBuffers();
    if (gProgressSeams.registerSyscallHook) gProgressSeams.registerSyscallHook();
  }
  if (gProgressWindow) {
    gProgressWindow->Close();
    gProgressWindow = nullptr;
  } else if (ProgressShown()) {
    // Each word is padded to 8 columns, enough to cover "100 %".
    ConsolePutString(gProgressCancel ? "\rCancel  " : error ? "\rError   " : "\rComplete");
    YieldOnce();
  }
  gProgressMode = kProgressNone;
  gProgressCancel = 0;
  gLastPercent = -1;
  gUpdateCount = 0;
  return 1;
}

// Needed before each transfer: with 100 left over from the last one, no percentage up to 100 would
// be printed.
void ResetConsoleProgress() { gLastConsolePercent = -1; }

int PrintConsoleProgress(int percent) {
  if (percent > gLastConsolePercent) {
    gLastConsolePercent = percent;
    ConsolePrintf("\r%3d %%", percent);
  }
  return 1;
}
