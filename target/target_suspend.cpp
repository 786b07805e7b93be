#include "target/target_suspend.h"

#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/host/host_text.h"
#include "target/probe_calls.h"
#include "target/probe_connection.h"
#include "target/target_seams.h"

namespace {

// Polls after the stop request before the probe counts as not answering.
constexpr int kUnansweredPolls = 10;

// The target stopped by itself (a breakpoint or a fault) before the request took effect: it
// must not be started again, so that run control sees that stop.
bool gStoppedByItself = false;

// True when the target no longer runs; a probe that cannot tell counts as stopped.
bool TargetHalted() {
  uint8_t info[QMX_INFO_SIZE] = {};
  if (CheckEmuResult(EmuInfo(info)) != QMX_OK) return true;
  return (info[QMX_INFO_FLAGS] & QMX_INFO_RUNNING) == 0;
}

}  // namespace

void SuspendTarget() {
  if (gRunState != kRunRunning) return;
  CheckEmuResult(EmuBreak());
  gStoppedByItself = false;
  int polls = 0;
  while (!TargetHalted()) {
    if (++polls >= kUnansweredPolls) {
      ResetEmulator();
      gStoppedByItself = true;
      break;
    }
  }
  uint32_t status = 0;
  EmuGetBreakStatus(&status);
  if (status & QMX_BRK_CAUSE_MASK & ~QMX_BRK_FORCED) gStoppedByItself = true;
  ChangeRunState(kRunSuspended);
  ReportTextMessage(host::Cp932Literal("警告 ***  CPU STOP  ***"));
}

void ResumeTarget() {
  if (gRunState != kRunSuspended) return;
  ChangeRunState(kRunResuming);
  if (!gStoppedByItself) {
    if (gTargetSeams.flushFlash) gTargetSeams.flushFlash(1);
    CheckEmuResult(EmuRun());
  }
  ChangeRunState(kRunRunning);
}
