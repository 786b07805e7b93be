#include "engine/gui_commands.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"

uint32_t gGuiCommandFlag = 0;
GuiOperationSeams gGuiOperationSeams;

namespace {

constexpr int kStatusRequestLost = 8;  // status text 8 of class 1: "メッセージを表示できません"
constexpr size_t kLoadLineSaved = 256;

// A console command by its code; one whose handler has not been installed reports the command
// error, as typing it would.
void RunCommand(uint8_t code) {
  if (CommandHandler handler = GetCommandHandler(code))
    handler();
  else
    ReportCommandError();
}

void CallSeam(void (*seam)()) {
  if (seam)
    seam();
  else
    ReportCommandError();
}

// A number at gLexPos in radix; an invalid one is the address error.
uint32_t ReadNumber(uint16_t radix) {
  RadixScope scope(radix);
  uint32_t value = ScanArgument();
  if (gErrorFlag) AbortCommand(MSG_ADDRESS_ERROR);
  return value;
}

void ReadAddressAndCount() {
  gRequestArg1 = static_cast<intptr_t>(ReadNumber(16));
  SkipBlanks();
  if (*gLexPos == ',') {
    ++gLexPos;
    gRequestArg2 = static_cast<intptr_t>(ReadNumber(10));
  }
}

// The front end's load: "L name" or "LP name" as the command line, read after its two letters.
void RunLoadLine() {
  char saved[kLoadLineSaved];
  std::memcpy(saved, gDispatchLine, sizeof saved);
  struct Restore {
    char* saved;
    ~Restore() { std::memcpy(gDispatchLine, saved, kLoadLineSaved); }
  } restore{saved};
  CopyWholeCharacters(gDispatchLine, sizeof gDispatchLine, gLexPos);
  gLexPos = gDispatchLine + (std::strlen(gDispatchLine) < 2 ? std::strlen(gDispatchLine) : 2);
  RunCommand(CMD_L);
}

void RunTraceRecording() {
  bool readable = gGuiOperationSeams.traceReadable && gGuiOperationSeams.traceReadable();
  RunCommand(readable ? CMD_TS : CMD_TG);
}

struct GuiOperationRow {
  int operation;
  uint8_t command;   // a console command on the text, CMD_NONE for the work below
  void (*work)();
};
const GuiOperationRow kGuiOperations[] = {
    {GOP_BREAK_POINT, CMD_BP, nullptr},
    {GOP_HARDWARE_BREAK, CMD_BH, nullptr},
    {GOP_LOAD, CMD_NONE, RunLoadLine},
    {GOP_WATCH, CMD_Y, nullptr},
    {GOP_ADDRESS_COUNT, CMD_NONE, ReadAddressAndCount},
    {GOP_ENTER_VALUES, CMD_NONE, [] { CallSeam(gGuiOperationSeams.enterValues); }},
    {GOP_NONE, CMD_NONE, [] {}},
    {GOP_SHOW_PC, CMD_NONE, [] { CallSeam(gGuiOperationSeams.showExecutionPoint); }},
    {GOP_GO_TO, CMD_NONE, [] { CallSeam(gGuiOperationSeams.goToLine); }},
    {GOP_LOAD_BREAKS, CMD_NONE, [] { CallSeam(gGuiOperationSeams.loadBreakPoints); }},
    {GOP_SAVE_BREAKS, CMD_NONE, [] { CallSeam(gGuiOperationSeams.saveBreakPoints); }},
    {GOP_REDRAW_PAGE, CMD_NONE, [] { CallSeam(gGuiOperationSeams.redrawTextPage); }},
    {GOP_TRIGGER, CMD_TRG, nullptr},
    {GOP_TRACE_RECORDING, CMD_NONE, RunTraceRecording},
    {GOP_NONE_TOO, CMD_NONE, [] {}},
    {GOP_NUMBER, CMD_NONE, [] { gRequestArg1 = static_cast<intptr_t>(ReadNumber(gRadix)); }},
    {GOP_REAL_TIME, CMD_RTM, nullptr},
    {GOP_TRACE, CMD_TRC, nullptr},
};
static_assert(sizeof kGuiOperations / sizeof kGuiOperations[0] == kGuiOperationCount);

void RunOperation(int operation) {
  if (operation < 0 || operation >= kGuiOperationCount) {
    ReportError(MSG_COMMAND_ERROR);
    return;
  }
  const GuiOperationRow& row = kGuiOperations[operation];
  if (row.command != CMD_NONE)
    RunCommand(row.command);
  else
    row.work();
}

}  // namespace

int ExecuteGuiCommand(const char* text, int operation) {
  const char* savedLexPos = gLexPos;
  const int16_t savedError = gErrorFlag;
  const uint16_t savedRadix = gRadix;
  const uint16_t savedRequest = gRequestCode;
  const uint32_t savedFlag = gGuiCommandFlag;
  gRequestCode = REQ_NONE;
  gGuiCommandFlag = 1;
  gLexPos = text ? text : "";
  gErrorFlag = 0;
  const bool completed = RunGuardedRegion(AfterAbort::Skip, [&] {
    // A message pending from an abort on the GUI side: the work is not begun.
    if (gPendingMessage) return;
    gStatusCode = 0;
    RunOperation(operation);
  });
  gGuiCommandFlag = savedFlag;
  gRadix = savedRadix;
  gLexPos = savedLexPos;
  // An operation cut short by an abort has failed, whether or not it left a message.
  const bool failed = !completed || gErrorFlag != 0 || gPendingMessage != 0;
  // A request cannot be served from here: the user learns that something was not shown.
  if (!failed && gRequestCode != REQ_NONE) ReportStatus(kStatusRequestLost, 1);
  if (failed && !ReportPendingMessage() && gStatusCode == 0) ReportStatus(MSG_DATA_ERROR, 0);
  gErrorFlag = savedError;
  gRequestCode = savedRequest;
  return failed ? 1 : 0;
}

int QueueCommandText(const char* text, int queue) {
  int copied = static_cast<int>(CopyWholeCharacters(gQueueBuffer, sizeof gQueueBuffer, text ? text : ""));
  if (queue) gQueuedInput = gQueueBuffer;
  return copied;
}

void ReinitialiseTargetGuarded() {
  ResetRunState();
  gErrorFlag = 0;
  RunGuardedRegion(AfterAbort::Skip, [] {
    if (gPendingMessage) return;
    SetTimeoutInterval(1000);
    if (gEngineSeams.startUpTarget) gEngineSeams.startUpTarget(1);
  });
  RestoreDefaultViewport();
}
