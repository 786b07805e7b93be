/*
 * Chooses where a flash message appears: the console, an open progress display, a text notice, or
 * a display of its own. ShowFlash makes that choice for all the callers here. A progress message
 * or failure can open the flash display, a result closes it, and gProgressMode carries its state
 * between calls.
 */
#include "target/flash/flash_messages.h"

#include <iterator>

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "target/flash/flash_buffers.h"
#include "target/probe/progress.h"

namespace {

// Error codes are used directly as indexes here, so the order matters. Each entry but the empty
// first starts with two layout characters that ShowFlash can skip.
constexpr const char* kFlashMessages[] = {
    "",
    "\n Flash ROM Address Error!",
    "\n Flash ROM Device Error!",
    "\n Flash ROM Operation abort!",
    "\n Flash ROM [%08x-%08x] CHIP-Erase. Please wait.",
    "\n Flash ROM [%08x-%08x] Sect.Erase. Please wait.",
    "\r Flash ROM [%08x-%08x] Sect.Write. Please wait.",
    "\n Flash ROM buffer all clear!",
    "\n Flash ROM [%08x-%08x] Sect.Read. Please wait.",
    "\n QMX Error!",
    "\n Cache flush Error!",
    "\r Flash ROM [%08x-%08x] %s Complete.   ",
    "\r Flash ROM [%08x-%08x] %s Error!      ",
};
constexpr int kSectorReadMessage = 8;
constexpr int kFlashTextSize = 200;
constexpr MessageNumber kVerifyErrorString = 9;  // message 8 as the front end shows it
constexpr char kFlashProgressTitle[] = "Flash ROM Read";

enum class FlashText { kProgress, kResult, kFailure };

void ShowFlash(int n, uint32_t first, uint32_t last, const char* operation, FlashText kind) {
  if (n < 0 || n >= static_cast<int>(std::size(kFlashMessages))) return;
  // A console command whose flash work failed says so where its own output goes.
  if (gInConsole && n != 0 && n != kSectorReadMessage &&
      (gActivity == kActivityFlash || kind == FlashText::kFailure)) {
    ConsolePrintf(kFlashMessages[n], first, last, operation);
    return;
  }
  // Without the leading "\n " or "\r ".
  char text[kFlashTextSize];
  // Entry 0 is empty, so skipping two characters there would start past its terminator.
  FormatToBuffer(text, sizeof text, kFlashMessages[n] + (n != 0 ? 2 : 0), first, last, operation);
  if (gProgressMode == kProgressOpen) {
    ShowProgressText(text);
  } else if (gInConsole && n != 0) {
    ReportTextNotice(text);
  } else if (kind != FlashText::kResult) {
    // If the display cannot open, the mode returns to none: this text is dropped and the next
    // message tries again.
    if (gProgressMode == kProgressNone) {
      gProgressMode = kProgressDialogWanted;
      gProgressMode = OpenProgress(kFlashProgressTitle) ? kProgressFlashOpen : kProgressNone;
    }
    if (gProgressMode == kProgressFlashOpen) {
      // The product needs 64 bits: 50,000,000 bytes times 100 is 5,000,000,000, past the 32-bit
      // limit. Size 0 shows 0 percent.
      UpdateProgress(gFlashReadSize ? static_cast<int>(uint64_t{gFlashReadDone} * 100 / gFlashReadSize) : 0);
      ShowProgressText(text);
    }
  } else if (gProgressMode == kProgressFlashOpen) {
    // Without an open flash display, a result arriving here shows nothing.
    UpdateProgress(100);
    ShowProgressText(text);
    CloseProgress(100);
  }
}

}  // namespace

void ShowFlashMessage(int n, uint32_t first, uint32_t last) { ShowFlash(n, first, last, "", FlashText::kProgress); }

void ShowFlashResult(int n, uint32_t first, uint32_t last, const char* operation) {
  ShowFlash(n, first, last, operation, FlashText::kResult);
}

int ReportFlashError(int code) {
  if (code == kFlashAddressError || code == kFlashDeviceError || code == kFlashAborted || code == kFlashProbeError) {
    ShowFlash(code, 0, 0, "", FlashText::kFailure);
    // A message already pending is kept.
    if (!gPendingMessage && !gInConsole) gPendingMessage = kVerifyErrorString;
  }
  return code;
}

bool IsAbortKeyPressed() {
  if (!gInConsole) return false;
  const uint8_t key = ReadKey();
  return key == 27 || key == ' ';
}
