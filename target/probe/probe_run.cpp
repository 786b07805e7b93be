#include "target/probe/probe_run.h"

#include "engine/engine_state.h"
#include "engine/messages.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/probe/registers.h"
#include "target/probe/target_seams.h"

uint32_t gEmuRunning = 0;
uint16_t gBreakCausePending = 0;
uint16_t gTargetStarted = 0;
uint16_t gSourceStepState = 0;
bool gStepRegistersWhole = false;
uint16_t gSysCallState = 0;
uint32_t gSysCallEntry = 0;

namespace {

constexpr int kPluginStarted = 4;
constexpr int kPluginStopped = 104;
constexpr int kStatusPowerFault = 11;

// A stop taken here is told to the plug-in only once run control has made the run state final:
// a service called in the notice must find the target stopped, not take the running-target path
// that stops and restarts it around each access.
bool gStopNoticeDue = false;

void NotifyPlugin(int status) {
  if (gTargetSeams.notifyPluginStatus) gTargetSeams.notifyPluginStatus(status);
}

uint32_t CurrentPc() { return gTargetRegs[kRowPc]; }

bool AtSysCallEntry() { return gSysCallEntry != 0 && CurrentPc() == gSysCallEntry; }

// A run that the probe can no longer report on is over: nothing may wait for it.
void EndRunUnseen() {
  gEmuRunning = 0;
  gTargetStarted = 0;
  gStopNoticeDue = true;
}

void ChangeExecutionBreak(uint32_t (*call)(const uint8_t*), uint32_t address) {
  EmuBreakPointSpec spec(address);
  gErrorFlag = static_cast<int16_t>(CheckEmuResult(call(spec.bytes)));
}

}  // namespace

void RunEmulator(int mode) {
  gEmuRunning = 1;
  if (gSysCallState == kSysCallResumed) {
    WriteBackRegisters(kRowPc);
    WriteBackRegisters(kRowR1);
    WriteBackRegisters(kRowR2);
  } else if (gSourceStepState != 2 || gStepRegistersWhole) {
    WriteBackRegisters(kRowAllRegisters);
  }
  gStepRegistersWhole = false;
  if (gSysCallState != kSysCallResumed) {
    gTargetStarted = 1;
    NotifyPlugin(kPluginStarted);
  }
  if (mode == 1) {
    uint32_t result = EmuStep();
    if (result == QMX_ERR_STEP_ABNORMAL)
      EmuGetErrorString(result, gCustomMessage, kCustomMessageSize);
    else if (result != QMX_OK)
      CheckEmuResult(result);
  } else {
    CheckEmuResult(EmuRun());
  }
}

int PollEmulatorStop() {
  if (!gEmuRunning) return 1;
  uint8_t info[QMX_INFO_SIZE] = {};
  if (CheckEmuResult(EmuInfo(info)) != QMX_OK) {
    // The probe cannot say whether the target runs: count it as stopped with the link lost.
    gEmuLinkLost = 1;
    EndRunUnseen();
    return 1;
  }
  uint8_t flags = info[QMX_INFO_FLAGS];
  if (flags & QMX_INFO_PROBE_FAULT) {
    ReportStatus(kStatusPowerFault, 1);
    gPendingMessage = STR_TARGET_HUNG;
    EndRunUnseen();
    return 1;
  }
  if (flags & QMX_INFO_RUNNING) return 0;

  uint32_t status = 0;
  CheckEmuResult(EmuGetBreakStatus(&status));
  if (gSourceStepState != 0) {
    ReadPcRegister();
    if (AtSysCallEntry()) ReadTargetRegisters();
  } else {
    ReadTargetRegisters();
  }
  if (!(AtSysCallEntry() && gActivity != kActivityStopRequested)) {
    if (gTraceHardware & 1) CheckEmuResult(EmuTrace(0));
    gTargetStarted = 0;
    gStopNoticeDue = true;
  }
  gEmuRunning = 0;
  uint32_t causes = status & QMX_BRK_CAUSE_MASK;
  // A step's own end is the cause only when nothing else ended it: a step refused by an
  // illegal instruction or an access error must not read as a plain stop.
  if (causes & ~QMX_BRK_STEP) causes &= ~QMX_BRK_STEP;
  if (causes != 0) {
    uint32_t bit = 10;
    while (!(causes & (1u << bit))) ++bit;
    uint32_t cause = QMX_STOP_CAUSE_BASE + bit;
    if (cause == QMX_CAUSE_SOFTWARE_BREAK || cause == QMX_CAUSE_STEP_END || cause == QMX_CAUSE_FORCED_BREAK) {
      gBreakCausePending = 0;
    } else {
      EmuGetErrorString(cause, gCustomMessage, kCustomMessageSize);
      gBreakCausePending = 1;
      if (gSourceStepState != 0) gSourceStepState = 0x10;
    }
  } else if (gStatusCode == 0) {
    gCustomMessage[0] = 0;
  }
  return 1;
}

void SendStopNotice() {
  if (!gStopNoticeDue) return;
  gStopNoticeDue = false;
  if (!gTargetSeams.notifyPluginStatus) return;
  // The plug-in reads and writes the stopped target's registers, not the copy of an earlier stop.
  if (gSourceStepState != 0 && !gStepRegistersWhole) {
    ReadRegisters(kRowAllRegisters);
    gStepRegistersWhole = true;
  }
  NotifyPlugin(kPluginStopped);
}

void ReadTargetRegisters() {
  ReadRegisters(kRowPc);
  if (gSysCallState == kSysCallResumed && AtSysCallEntry()) {
    ReadRegisters(kRowR1);
    ReadRegisters(kRowR2);
  } else {
    ReadRegisters(kRowAllRegisters);
  }
}

void ReadPcRegister() { ReadRegisters(kRowPc); }

int BreakEmulator() {
  if (!gEmuRunning) return 0;
  CheckEmuResult(EmuBreak());
  return 1;
}

void ForceBreakEmulator() { EmuBreak(); }

void SetEmuBreakPoint(uint32_t address) { ChangeExecutionBreak(EmuSetBreakpoint, address); }
void RemoveEmuBreakPoint(uint32_t address) { ChangeExecutionBreak(EmuRemoveBreakPoint, address); }

uint32_t ReadBreakStatus() {
  uint32_t status = 0;
  CheckEmuResult(EmuGetBreakStatus(&status));
  return status;
}

void SetTraceRecording(uint32_t on) {
  if (gTraceHardware & 1) CheckEmuResult(EmuTrace(on));
}
