#include "target/run/run_control.h"

#include <cstring>
#include <string>
#include <vector>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/source_position.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/navigation/source_navigation.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/command_lexer.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/key_bindings.h"
#include "engine/key_input.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "engine/startup_options.h"
#include "engine/text_page.h"
#include "platform/host/host_text.h"
#include "target/run/breakpoints.h"
#include "target/run/call_stack.h"
#include "target/memory/memory_access.h"
#include "target/probe/probe_breaks.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_run.h"
#include "target/memory/register_commands.h"
#include "target/probe/registers.h"
#include "target/run/system_calls.h"
#include "target/flash/flash_programming.h"
#include "target/events/target_commands.h"
#include "target/trace/trace_display.h"

uint16_t gStopDisplayMark = 0;

namespace {

constexpr MessageNumber MSG_BAD_ADDRESS = 0;
constexpr MessageNumber MSG_BAD_DATA = 1;
constexpr MessageNumber MSG_BAD_FORMAT = 2;
constexpr MessageNumber MSG_TARGET_BUSY = 89;

constexpr int kUnansweredPolls = 10;
constexpr uint32_t kPollSliceMs = 100;  // a poll path hands the front end a turn this often
constexpr uint32_t kGoPollMs = 30;

uint16_t gContinueFlag = 0;     // 2: the next start returns without waiting for the stop
uint16_t gStopWord = 0;         // 1 a stop asked for by the front end, 2 Esc while running
uint16_t gStopRequested = 0;    // a stop request went to the probe
uint32_t gPollsSinceStart = 0;
uint32_t gPollsSinceRequest = 0;
bool gRequestSent = false;
bool gBusyShown = false;
bool gPassCountsApplied = false;
bool gCursorWasShown = false;
// A temporary break (G's, or the step-over break) counts only where SP is back at or above this.
uint32_t gReturnSp = 0;
bool gStoppedByItself = false;  // a suspension found the target stopped on its own

// The run message the status line shows (busy, or why the target stopped): the first key after
// it has the code view drawn again; the busy message's only once the target stands.
enum class RunMessage : uint8_t { kNone, kRunning, kStopped };
RunMessage gRunMessage = RunMessage::kNone;

uint32_t Pc() { return gTargetRegs[kRowPc]; }
uint32_t Sp() { return gTargetRegs[kRowSp]; }
// A source step reads only PC after each instruction: what a step decision needs beyond it is
// read from the target.
uint32_t CurrentRegister(int row) {
  if (gSourceStepState != 0 && !gStepRegistersWhole) ReadRegisters(row);
  return gTargetRegs[row];
}

bool SetCodeCursor(bool shown) {
  return SetCodeCursorBar(shown);
}

bool LineTablesLoaded() { return gModuleCount != 0; }
bool StartsSourceLine(uint32_t pc) {
  uint32_t line = 0;
  return AddressToLine(pc, &line) != nullptr;
}
bool HasSourceLine(uint32_t pc) {
  uint32_t line = 0;
  return AddressToContainingLine(pc, &line) != nullptr;
}
bool SourceViewShown() { return gCodeViewMode == kCodeViewSource; }

void RefuseIfRunning() {
  if (gRunState & kRunRunning) AbortCommand(MSG_TARGET_RUNNING);
}

// A new run does not inherit the stop request that ended the last one.
void ForgetOldStopRequest() {
  if (gActivity == kActivityStopRequested || gActivity == kActivityFrontEndStop) ChangeActivity(kActivityIdle);
  gStopWord = 0;
}

// Starts the target: 0 go, 1 one step. A failed flash write-back leaves it stopped, and the
// wait then finds it so.
void StartTarget(int mode) {
  ChangeActivity(mode == 1 ? kActivityStep : kActivityGo);
  FlushFlashBuffers(kFlushBeforeRun);
  if (gErrorFlag) {
    gErrorFlag = 0;
    return;
  }
  RunEmulator(mode);
}

int PollBreak() {
  if (!PollEmulatorStop()) return 0;
  if (gSysCallState == 0 || gSysCallState == kSysCallStopRequested) {
    gSysCallState = 0;
    gStopRequested = 0;
    return 1;
  }
  // A stop at the hook after a resume read only PC, r1 and r2: enough to serve the next call.
  const bool partlyRead = gSysCallState == kSysCallResumed && Pc() == gSysCallEntry;
  // A stop asked for meanwhile (Esc typed, or read by the program) wins over the resume.
  if (ServiceSystemCall() && !gStopRequested && !gStopWord) {
    gSysCallState = kSysCallResumed;
    StartTarget(0);
    return 0;
  }
  gSysCallState = 0;
  gStopRequested = 0;
  if (partlyRead) {
    // The stop stands: every register is read, and the call's result stays to be written back.
    const uint32_t result = gTargetRegs[kRowR2];
    ReadRegisters(kRowAllRegisters);
    gTargetRegs[kRowR2] = result;
  }
  return 1;
}

// A stop flags the views; they are refreshed once the stop is shown, not at every pass-count
// or step stop on the way.
bool gViewsStale = false;

void CompleteStop(bool afterGo) {
  gViewsStale = true;
  SetHistoryTraceState(kHistoryTraceEnded);
  if (afterGo) EndTraceStopWatch();
}

void RefreshViewsAfterStop() {
  if (!gViewsStale) return;
  gViewsStale = false;
  gRequestCode = REQ_REFRESH_VIEWS;
  if (gInConsole) YieldToGui();
}

// mode 0 go, 1 step; 0x100 marks a resume after a suspension.
void RunTargetAndWait(int mode) {
  if (gMemoryAccessError) return;
  bool step = (mode & 0xFF) == 1;
  if (!step) PrepareHardwareForGo();
  if (!step && gContinueFlag == 2) {
    ChangeRunState(kRunRunning);
    gSysCallState = 1;
    StartTarget(0);
    return;
  }
  ChangeRunState(kRunRunning);
  // Asked for at start-up: the History view learns that the target runs.
  if (HistoryTraceState() == kHistoryTraceRequested && gInConsole) {
    SetHistoryTraceState(kHistoryTraceIdle);
    gRequestCode = REQ_REFRESH_HISTORY;
    gRequestArg1 = 1;
    YieldToGui();
  }
  gSysCallState = step ? 2 : 1;
  StartTarget(mode & 0xFF);
  bool requested = false;
  bool timed = step;
  if (timed) ClearTimeoutStart();
  while (!CheckTargetStopped()) {
    if (!requested && (CheckStopRequest() || gActivity == kActivityFrontEndStop)) {
      gSysCallState = kSysCallStopRequested;
      ChangeActivity(kActivityStopRequested);
      requested = true;
      timed = true;
      ClearTimeoutStart();
      RequestTargetStop();
    }
    if (timed && CheckTargetTimeout()) {
      ChangeRunState(kRunStopped);
      SendStopNotice();
      AbortToRecoveryPoint();
    }
  }
  SetTimeoutInterval(1000);
  ChangeRunState(kRunStopped);
  SendStopNotice();
  CompleteStop(!step);
}

void StartTargetRun(int mode) { RunTargetAndWait(mode); }

// The temporary break counts only once the frame it was set for is back.
bool TemporaryBreakCounts() { return Sp() >= gReturnSp; }

int RunAndCheckPassCounts() {
  if (gContinueFlag) {
    StartTargetRun(0);
    gContinueFlag = 0;
    return 0;
  }
  StartTargetRun(0);
  if (gMemoryAccessError) ReportBusError();
  return CheckPassCounts();
}

void RunUntilBreak() {
  while (RunAndCheckPassCounts()) {
    if (gActivity == kActivityStopRequested) {
      ShowStopLocation(0);
      break;
    }
  }
}

// G's wait for the first 30 ms: a quick stop is finished by the command loop.
void PollBriefly(uint32_t milliseconds) {
  uint32_t start = GetTicks();
  while (gRunState & kRunRunning) {
    if (PollRunningTarget(true)) AbortToRecoveryPoint();
    if (GetTicks() - start >= milliseconds) break;
  }
}

int CheckBreakOnce() {
  if (CheckStopRequest()) {
    RequestTargetStop();
    gRequestSent = true;
  } else if (!gBusyShown && ++gPollsSinceStart > 10 && gSysCallState != 2 && gSysCallState != kSysCallResumed) {
    gBusyShown = true;
    ReportTextMessage(LoadMessageText(MSG_TARGET_BUSY));
    gRunMessage = RunMessage::kRunning;
  }
  if (CheckTargetStopped()) {
    CompleteStop(true);
    gPollsSinceStart = 0;
    gPollsSinceRequest = 0;
    gRequestSent = false;
    gBusyShown = false;
    ChangeRunState(kRunStopPending);
    SendStopNotice();
    return 1;
  }
  if (gRequestSent && ++gPollsSinceRequest >= kUnansweredPolls) {
    // The probe did not answer the stop request: the target is reset.
    ResetEmulator();
    gPollsSinceRequest = 0;
  }
  return 0;
}

// The step over a call: runs to `address` with a temporary probe break there (an enabled user
// point there serves as it is) until the frame that made the call is back. A user point on the
// way counts its pass and is run through while its count says go on. 1 when stepping is to stop
// before the return (the break could not be set, or a point stopped it).
int RunOverCall(uint32_t address) {
  bool own = FindEnabledBreakPoint(address) < 0;
  if (own && !AcquireProbeBreak(address, kOwnerStepOver)) {
    gErrorFlag = 0;
    ReportTextMessage(host::Cp932Literal("ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できないため、ｽﾃｯﾌﾟができません"));
    return 1;
  }
  gReturnSp = CurrentRegister(kRowSp);
  int stop = 0;
  for (;;) {
    StartTargetRun(0);
    if (gActivity == kActivityStopRequested || gActivity == kActivityFrontEndStop || gBreakCausePending) break;
    bool atReturn = Pc() == address;
    if (atReturn && CurrentRegister(kRowSp) >= gReturnSp) break;
    // A user point in the callee, or at the return address in a deeper instance of a recursive
    // call: its pass count decides.
    if (FindEnabledBreakPoint(Pc()) >= 0) {
      if (CheckPassCounts() == 0) {
        stop = 1;
        break;
      }
    } else if (!atReturn) {
      break;
    }
  }
  if (own) ReleaseProbeBreak(address, kOwnerStepOver);
  return stop;
}

// Where a step over the instruction at pc returns to, 0 when it makes no call: a JARL with a
// link register, or GCC's "jarl .+4,lp; add 4,lp; jmp [reg]" whose JMP runs with lp = PC + 2.
uint32_t CallReturnAddress(uint32_t pc) {
  uint16_t hw = ReadTargetWord(pc);
  if (((hw >> 6) & 0x1F) == 0x1E && (hw >> 11) != 0) return pc + 4;
  bool jmp = (hw & 0xFFE0) == 0x0060;
  if (jmp && (hw & 0x1F) != 31 && CurrentRegister(31) == pc + 2) return pc + 2;
  return 0;
}

// Between steps: Esc or Ctrl-C ends a multi-step; a Ctrl-digit key runs its key action, and
// Ctrl+0's asks for the end.
bool StepBreakKey() {
  const uint8_t c = ReadKey();
  if (c == 3 || c == 27) return true;
  if (c >= '0' && c <= '9' && (gKeyEvent.shift & kCtrlBit)) RunKeyAction(ControlCharacterAction(c), true);
  return gActivity == kActivityStopRequested;
}

int SourceStep(bool stepOver) {
  gSourceStepState = 1;
  gStepRegistersWhole = true;
  int stop = 0;
  for (;;) {
    stop = StepInstruction(stepOver);
    if (stop || gSourceStepState == 0x10) break;
    if (StartsSourceLine(Pc())) break;
    if (StepBreakKey()) break;
    gSourceStepState = 2;
  }
  gSourceStepState = 0;
  // A copy the last stop notice read may hold the plug-in's writes, which the target gets next.
  if (!gStepRegistersWhole) ReadRegisters(kRowAllRegisters);
  return stop;
}

void PrintStopLine() {
  uint32_t pc = Pc();
  ConsolePutChar('\n');
  if (const char* function = FunctionTextAt(pc))
    ConsolePrintf("%s:", function);
  else
    ConsolePrintf("%08lx:", pc);
  std::string text;
  DisassembleTargetAt(pc, text);
  gMemoryAccessError = 0;
  ConsolePutChar('\t');
  ConsolePutString(text.c_str());
}

void RunFromKey(int kind) {
  switch (kind) {
    case 0: ExecuteGo(0x80); break;
    case 1: ExecuteGo(0x81); break;
    case 3: ExecuteStep(1, SourceViewShown() ? 2 : 0, false); break;
    case 4: ExecuteStep(1, SourceViewShown() ? 3 : 1, false); break;
    case 2: RunToCursorLine(); break;
    default: break;
  }
}

// Before every command line: a running target that has stopped is finished first.
void CheckTargetBeforeLine() {
  if (gRunState == kRunRunning && PollRunningTarget(true)) FinishTargetStop();
}

// While the line editor waits: the running target is polled for one slice; a stop goes to the
// command loop, which finishes it.
void PollAtCaret() {
  if (gRunState != kRunRunning || !gInConsole) return;
  uint32_t start = GetTicks();
  do {
    if (PollRunningTarget(true)) AbortToRecoveryPoint();
  } while (gRunState == kRunRunning && GetTicks() - start < kPollSliceMs);
}

void RedrawAfterKey() {
  if (gRunMessage == RunMessage::kNone || gCurrentViewport != 0) return;
  if (gRunMessage == RunMessage::kRunning && (gRunState & kRunRunning)) return;
  gRunMessage = RunMessage::kNone;
  RefreshCodeView();
}

void RequestStopFromWatchdog() { RequestTargetStop(); }
bool StoppedForWatchdog() { return PollEmulatorStop() == 1; }

}  // namespace

int CheckPassCounts() {
  if (gMemoryAccessError) ReportBusError();
  bool matched = false, counted = false;
  int hit = 0;
  uint32_t pc = Pc();
  // Every point at PC counts its pass (points set by different lines, or by a line and at an
  // address, may share one); the stop names the last point in the table whose count ran out.
  for (int i = ActiveBreakEntries() - 1; i >= 0; --i) {
    BreakPointEntry& e = gBreakPoints[i];
    const bool temporary = i == gBreakPointCount;
    if (e.state != 1 || !(temporary ? TemporaryBreakAt(pc) : e.At(pc))) continue;
    matched = true;
    if (temporary && !TemporaryBreakCounts()) continue;
    if (e.passCount >= 2) {
      --e.passCount;
      counted = true;
    } else if (hit == 0) {
      hit = i + 1;
    }
  }
  if (hit) {
    gBreakHitNumber = static_cast<uint16_t>(hit);
    return 0;
  }
  if (counted && CheckStopRequest()) {
    gBreakHitNumber = 0;
    return 0;
  }
  return matched ? 1 : 0;
}

void RequestStopFromKey() { gStopWord = 2; }
void RequestStopFromFrontEnd() { gStopWord = 1; }
void KeepKeyboardAtStop() { gCursorWasShown = false; }

void StopTargetForExit() {
  if (gRunState != kRunRunning) return;
  RequestStopFromFrontEnd();
  // The polls ask the probe to stop it, and reset a target that does not answer.
  RunGuardedRegion(AfterAbort::Skip, [] {
    for (int i = 0; i < 2 * kUnansweredPolls && gRunState == kRunRunning; ++i) PollRunningTarget(true);
  });
}

int CheckStopRequest() {
  if (gKeyMode == 0 && ReadKey() == 27) gStopWord = 2;
  if (!gStopWord) return 0;
  gStopWord = 0;
  if (gKeyMode == 0)
    while (uint8_t key = ReadKey())
      if (key == 27) ChangeActivity(kActivityStopRequested);
  return 1;
}

void RequestMultiStepEnd() {
  if (gActivity == kActivityStep) ChangeActivity(kActivityStopRequested);
}

int RefuseWhileRunning() {
  if (!(gRunState & kRunRunning)) return 0;
  ReportTextMessage(host::Cp932Literal("ﾀｰｹﾞｯﾄCPUは実行中です"));
  return 1;
}

int CheckTargetStopped() {
  if (PollBreak()) return 1;
  WatchTraceStop();
  return 0;
}

int RequestTargetStop() {
  if (gSysCallState == kSysCallResumed || gSysCallState == kSysCallStopRequested) ForceBreakEmulator();
  gStopRequested = 1;
  if (!gEmuRunning) return 0;
  return BreakEmulator();
}

int PollRunningTarget(bool force) {
  if (gRunState != kRunRunning) return 0;
  if (!force && !gRequestSent && (++gPollsSinceStart & 3) != 0) return 0;
  if (!CheckBreakOnce()) return 0;
  if (CheckPassCounts()) {
    // A pass count said go on: the target is started again.
    ChangeRunState(kRunStopped);
    gContinueFlag = 2;
    RunUntilBreak();
    return 0;
  }
  ChangeActivity(kActivityIdle);
  gPassCountsApplied = true;
  if (SetCodeCursor(false)) gCursorWasShown = true;
  return 1;
}

void FinishTargetStop() {
  if (gRunState != kRunStopPending) return;
  if (!gPassCountsApplied) CheckPassCounts();
  gPassCountsApplied = false;
  ChangeRunState(kRunStopped);
  ShowStopLocation(0);
  ShowBreakMessage(false);
  MarkBreakCommandDue();
  RefreshViewsAfterStop();
  if (gCursorWasShown) SetCodeCursor(true);
  gCursorWasShown = false;
}

void ShowStopLocation(int flags) {
  if (!(flags & 1)) {
    SetCodeCursor(false);
    gStopDisplayMark = 0x1000;
  }
  uint32_t pc = Pc() & ~1u;
  ShowExecutionPointAtPc(pc);
  if (flags & 0x80) return;
  RegisterSettings(nullptr, 0, 5, kAllRows);
  // At a function's entry the stop shows the call with its arguments instead.
  if (ObjectFormat != kFormatPlain && ShowCallAtEntry()) return;
  PrintStopLine();
}

void ShowBreakMessage(bool quiet) {
  char text[kCustomMessageSize + 32] = {};
  if (gBreakHitNumber >= 1 && gBreakHitNumber <= gBreakPointCount && gCurrentViewport == 0)
    FormatToBuffer(text, sizeof text, "%s%u", host::Cp932Literal("ﾌﾞﾚｰｸ No.= "), gBreakHitNumber);
  if (gBreakCausePending) {
    FormatToBuffer(text, sizeof text, "%s", gCustomMessage);
    gBreakCausePending = 0;
  }
  if (text[0]) {
    ReportTextMessage(text);
    gRunMessage = RunMessage::kStopped;
    // Why the target stopped stays in view until the next command: a HALT's stop looks
    // like a breakpoint's.
    gStatusHeld = 1;
  }
  if (quiet) gBreakHitNumber = 0;
}

void ReportBusError() {
  gMemoryAccessError = 0;
  Beep();
  ReportTextMessage(LoadMessageText(MSG_BUS_ERROR));
}

int StepInstruction(bool stepOver) {
  uint32_t pc = Pc();
  uint32_t returnAddress = stepOver ? CallReturnAddress(pc) : 0;
  if (returnAddress) {
    if (RunOverCall(returnAddress)) return 1;
  } else {
    StartTargetRun(1);
  }
  if (gActivity == kActivityFrontEndStop || gActivity == kActivityStopRequested) return 1;
  // Only the user points at PC count here; G's temporary break is not set during a step.
  if (FindEnabledBreakPoint(Pc()) >= 0 && CheckPassCounts() == 0 && gBreakHitNumber) return 1;
  return gBreakCausePending ? 1 : 0;
}

void ExecuteStep(uint32_t count, int level, bool quiet) {
  if (gRunState == kRunStopPending) FinishTargetStop();
  if (level >= 2 && !LineTablesLoaded()) level -= 2;
  ForgetOldStopRequest();
  bool cursor = SetCodeCursor(false);
  gBreakHitNumber = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int stop;
    if (level < 2) {
      stop = StepInstruction(level == 1);
      ShowStopLocation(quiet ? 0x81 : 1);
    } else {
      gStopDisplayMark = 0;
      stop = SourceStep(level == 3);
      if (HasSourceLine(Pc())) {
        ShowExecutionPointAtPc(Pc());
        if (!quiet) ShowStopLocation(1);
      } else {
        ShowStopLocation(quiet ? 0x81 : 1);
        stop = 1;
      }
    }
    if (stop || gBreakHitNumber || gActivity == kActivityStopRequested || gActivity == kActivityFrontEndStop) break;
    if (i + 1 < count && StepBreakKey()) break;
  }
  ShowBreakMessage(false);
  MarkBreakCommandDue();
  RefreshViewsAfterStop();
  if (cursor) SetCodeCursor(true);
}

namespace {

uint32_t ParseStepCount() {
  RefuseIfRunning();
  SkipBlanks();
  if (*gLexPos == 0) return 1;
  gErrorFlag = 0;
  uint32_t count = GetArgument();
  if (gErrorFlag) {
    ReportError(MSG_BAD_DATA);
    return 0;
  }
  return count;
}

void StepCommand(int extra) {
  uint32_t count = ParseStepCount();
  if (count == 0) return;
  ExecuteStep(count, (SourceViewShown() ? 2 : 0) + extra, false);
}

// Cuts the trailing options ",/C" and ",/W" from the operand text; true when /W was there.
bool CutTrailingOptions(std::string& text) {
  auto cut = [&](char letter) {
    size_t end = text.find_last_not_of(" \t");
    if (end == std::string::npos || end < 2) return false;
    if ((text[end] & ~0x20) != letter || text[end - 1] != '/') return false;
    size_t comma = text.find_last_not_of(" \t", end - 2);
    if (comma == std::string::npos || text[comma] != ',') return false;
    text.erase(comma);
    return true;
  };
  cut('C');
  bool wait = false;
  while (cut('W')) wait = true;
  return wait;
}

}  // namespace

void StepIntoCommand() { StepCommand(0); }
void StepOverCommand() { StepCommand(1); }
void GoCommand() { ExecuteGo(0); }

namespace {

// The waited run of G up to its stop; true when the temporary break (when set) stopped it.
bool RunToTemporaryBreak(bool temporary) {
  RunUntilBreak();
  bool temporaryHit = temporary && gBreakHitNumber == gBreakPointCount + 1;
  DropTemporaryBreak();
  if (temporaryHit) gBreakHitNumber = 0;
  return temporaryHit;
}

void FinishWaitedRun(bool quiet) {
  ShowStopLocation(quiet ? 0x80 : 0);
  ShowBreakMessage(false);
  MarkBreakCommandDue();
  RefreshViewsAfterStop();
  SetCodeCursor(true);
}

}  // namespace

void ExecuteGo(int flags) {
  bool quiet = (flags & 0x80) != 0;
  if (gRunState == kRunStopPending) FinishTargetStop();
  RefuseIfRunning();
  ForgetOldStopRequest();
  if (!quiet) ConsolePutChar('\n');
  std::string operands = SkipBlanksFrom(gLexPos);
  bool wait = CutTrailingOptions(operands);
  gLexPos = operands.c_str();
  gErrorFlag = 0;
  SkipBlanks();
  if (*gLexPos == '=') {
    ++gLexPos;
    uint32_t pc = GetArgument();
    if (gErrorFlag) AbortCommand(MSG_BAD_ADDRESS);
    gTargetRegs[kRowPc] = pc & ~1u;
    SkipBlanks();
    if (*gLexPos == ',') ++gLexPos;
    SkipBlanks();
  }
  bool atReturn = flags == 0x81 || *gLexPos == '@';
  bool temporary = atReturn || *gLexPos != 0;
  gReturnSp = 0;
  if (temporary) {
    uint32_t address = 0;
    std::vector<uint32_t> places;
    if (atReturn) {
      if (*gLexPos == '@') ++gLexPos;
      uint32_t callerSp = 0;
      if (!CurrentReturnAddress(&address, &callerSp)) {
        if (flags == 0x81) {
          ReportTextMessage(host::Cp932Literal("ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません"));
          return;
        }
        AbortCommand(MSG_BAD_ADDRESS);
      }
      // A recursive instance reaches the same address first, deeper down the stack.
      gReturnSp = callerSp;
    } else {
      const char* operand = SkipBlanksFrom(gLexPos);
      address = GetArgument();
      if (gErrorFlag) AbortCommand(MSG_BAD_ADDRESS);
      // A source line alone stops where a point set by the line would.
      if (LineOfSourcePosition(std::string(operand, gLexPos)) != 0)
        for (uint32_t place : FoundLinePlaces().addresses) places.push_back(place & ~1u);
    }
    SkipBlanks();
    if (*gLexPos != 0 && !quiet) AbortCommand(MSG_BAD_FORMAT);
    if (places.empty()) places.push_back(address & ~1u);
    if (!SetTemporaryBreak(places)) return;
  }
  const bool cursor = SetCodeCursor(false);
  CloseSourceFiles();  // the user may edit them while the program runs
  gBreakHitNumber = 0;
  if (!temporary && !wait) {
    // The stop shows the code cursor again where the go took it away.
    gCursorWasShown = cursor;
    ChangeRunState(kRunStarting);
    gContinueFlag = 2;
    RunUntilBreak();
    if (!(gRunState & kRunRunning)) ChangeRunState(kRunStopped);
    PollBriefly(kGoPollMs);
    return;
  }
  bool temporaryHit = RunToTemporaryBreak(temporary);
  if (atReturn && temporaryHit && SourceViewShown() && !HasSourceLine(Pc())) ExecuteStep(1, 3, true);
  FinishWaitedRun(quiet);
}

bool RunToAddresses(const std::vector<uint32_t>& addresses) {
  if (gRunState == kRunStopPending) FinishTargetStop();
  RefuseIfRunning();
  ForgetOldStopRequest();
  gReturnSp = 0;
  std::vector<uint32_t> even;
  for (uint32_t address : addresses) even.push_back(address & ~1u);
  if (!SetTemporaryBreak(even)) {
    gErrorFlag = 0;
    return false;
  }
  SetCodeCursor(false);
  gBreakHitNumber = 0;
  RunToTemporaryBreak(true);
  FinishWaitedRun(true);
  return true;
}

void SuspendTarget() {
  if (gRunState != kRunRunning) return;
  CheckEmuResult(EmuBreak());
  gStoppedByItself = false;
  int polls = 0;
  for (;;) {
    uint8_t info[QMX_INFO_SIZE] = {};
    if (CheckEmuResult(EmuInfo(info)) != QMX_OK || !(info[QMX_INFO_FLAGS] & QMX_INFO_RUNNING)) break;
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
    FlushFlashBuffers(kFlushBeforeRun);
    CheckEmuResult(EmuRun());
  }
  ChangeRunState(kRunRunning);
}

void ResetRunControl() {
  gContinueFlag = 0;
  gStopWord = 0;
  gStopRequested = 0;
  gPollsSinceStart = gPollsSinceRequest = 0;
  gRequestSent = gBusyShown = gPassCountsApplied = gCursorWasShown = gViewsStale = false;
  gReturnSp = 0;
  gStopDisplayMark = 0;
  gSysCallState = 0;
  gSourceStepState = 0;
  gEmuRunning = 0;
  gMemoryAccessError = 0;
  gRunMessage = RunMessage::kNone;
}

void InstallRunControl() {
  gEngineSeams.finishTargetStop = FinishTargetStop;
  gEngineSeams.checkTargetStop = CheckTargetBeforeLine;
  gEngineSeams.pollTargetAtCaret = PollAtCaret;
  gEngineSeams.takeBreakCommand = TakeBreakCommand;
  gEngineSeams.requestTargetStop = RequestStopFromWatchdog;
  gEngineSeams.targetStopped = StoppedForWatchdog;
  gKeyActionSeams.stopRunningTarget = RequestStopFromKey;
  gKeyActionSeams.runRequest = RunFromKey;
  gKeyActionSeams.refuseWhileRunning = RefuseWhileRunning;
  gKeyActionSeams.redrawAfterKey = RedrawAfterKey;
}
