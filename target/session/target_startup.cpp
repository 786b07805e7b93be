#include "target/session/target_startup.h"

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/console_main.h"
#include "engine/text_page.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "target/run/breakpoints.h"
#include "target/session/config_file.h"
#include "target/flash/flash_buffers.h"
#include "target/memory/memory_dump.h"
#include "target/memory/memory_entry.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_run.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"
#include "target/run/system_calls.h"
#include "target/events/target_commands.h"
#include "target/probe/target_seams.h"

namespace {

template <class... A>
void CallSeam(void (*seam)(A...), A... args) {
  if (seam) seam(args...);
}

}  // namespace

void StartUpTarget(int reset) {
  if (reset) {
    ResetDebugInformation();
  } else {
    // An engine starts its memory commands afresh, even after another in the same process.
    gDumpState = {};
    gEnterAddress = 0;
    // A fresh engine owns no probe break yet and has no breakpoints or hook.
    ResetBreakPoints();
    ResetRunControl();
    ResetCodeView();
    // Its flash lines are read afresh, into buffers of its own.
    ClearFlashBuffers();
    ForgetFlashSetup();
  }
  InitEmulator(reset);
  if (ReadConfigFile(reset) == ConfigResult::kFatal) {
    // At start-up the program cannot go on without its configuration.
    ConsoleFinished();
  }
  CloseSystemCallFiles();
  StartUpFlash(reset);
  if (gInitPc.given) gTargetRegs[kRowPc] = gInitPc.value;
  if (gInitSp.given) gTargetRegs[kRowSp] = gInitSp.value;
  ArmTraceStopWatch();
  SetHistoryTraceState(kHistoryTraceRequested);
  SetCodeAddress(gTargetRegs[kRowPc], reset);
}

void InitCommand() {
  ResetRunState();
  gErrorFlag = 0;
  StartUpTarget(1);
  if (gErrorFlag) return;
  ClearBreakPoints();
  SysCallHookOff();
  CallSeam(gTargetSeams.deleteAllWatches);
  gPendingMessage = 0;
  gRadix = 16;
  gEvalMode = kEvalNumeric;
  RestoreDefaultViewport();
  RequestRefresh();
}

void ResetCommand() {
  ResetEmulator();
  ReadRegisters(kRowAllRegisters);
  RequestRefresh();
}

void MapCommand() {
  ConsolePrintf("\nMAP: ");
  ConsolePrintf("[%2d] %08lX - %08lX\n", 0, gMemoryMap[0].first, gMemoryMap[0].last);
  for (int i = 1; i < kMemoryMapEntries; ++i) {
    const MemoryMapEntry& e = gMemoryMap[i];
    if (e.first == 0 && e.last == 0) break;
    ConsolePrintf("     [%2d] %08lX - %08lX\n", i, e.first, e.last);
  }
}
