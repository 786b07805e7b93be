/*
 * Connects the engine to the target modules by storing function pointers in seam tables and
 * handing over a table of command handlers. The engine then reaches target code through these
 * pointers alone, for start-up, hooks around lines and commands, byte reads and listings. The
 * small local functions adapt target calls to the shape or the error rules a seam needs.
 */
#include "target/session/target_install.h"

#include "engine/command_table.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/gui_events.h"
#include "target/run/breakpoints.h"
#include "target/memory/calculator_command.h"
#include "target/run/call_stack.h"
#include "target/flash/flash_command.h"
#include "target/flash/flash_programming.h"
#include "target/run/system_calls.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_blocks.h"
#include "target/memory/memory_dump.h"
#include "target/memory/memory_entry.h"
#include "target/memory/port_commands.h"
#include "target/events/probe_commands.h"
#include "target/probe/probe_connection.h"
#include "target/probe/progress.h"
#include "target/memory/register_commands.h"
#include "target/run/run_control.h"
#include "target/events/target_commands.h"
#include "target/probe/target_seams.h"
#include "target/session/target_startup.h"
#include "target/trace/trace_display.h"

namespace {

// Every line, statements included, reads what the running target holds now.
void BeforeLine() { EmptyReadCache(); }

void AfterDispatch() {
  EmptyReadCache();
  // Cleared here so that a link loss met in one command does not carry over into the next.
  gEmuLinkLost = 0;
  ResetFrameSelection();
}

// A byte for the formatter's target strings; what lies outside the map cannot be read.
int FormatterTargetByte(uint32_t address) {
  // The error word is put back after the map check, so an unmapped address yields -1 and leaves an
  // earlier error as it was. The read comes after that, so an error it sets stays.
  uint16_t pending = gMemoryAccessError;
  bool mapped = CheckMemoryMap(address) != 0;
  gMemoryAccessError = pending;
  return mapped ? ReadTargetByte(address) : -1;
}

// TD has no row here because InstallTraceDisplay adds its own.
constexpr CommandHandlerRow kTargetHandlers[] = {
    {CMD_INIT, InitCommand},
    {CMD_RESET, ResetCommand},
    {CMD_MAP, MapCommand},
    {CMD_D, DumpCommand},
    {CMD_E, EnterCommand},
    {CMD_M, MoveCommand},
    {CMD_F, FillCommand},
    {CMD_S, SearchCommand},
    {CMD_C, CompareCommand},
    {CMD_PI, PortInCommand},
    {CMD_PO, PortOutCommand},
    {CMD_BP, BpCommand},
    {CMD_BREAK_LIST, BreakListCommand},
    {CMD_G, GoCommand},
    {CMD_T, StepIntoCommand},
    {CMD_P, StepOverCommand},
    {CMD_SYSC, SyscCommand},
    {CMD_K, CallStackCommand},
    {CMD_Z, ZCommand},
    {CMD_H, CalculatorCommand},
};

// Fixes the flag for a seam that passes no argument; the engine's flushFlash seam takes the flag
// from its caller.
void FlushAfterLoad() { FlushFlashBuffers(kFlushAfterChange); }

// Line down goes on with the last listing: the memory dump or TD's.
void ContinueListing() {
  // ContinueTraceListing zeroes gDumpContinuation at the end of the trace, so the next line down
  // goes to the memory dump.
  if (gDumpContinuation == kContinueTrace)
    ContinueTraceListing();
  else
    ContinueDump();
}

}  // namespace

void InstallTargetSeams() {
  gEngineSeams.flushFlash = FlushFlashBuffers;
  gEngineSeams.printProbeBanner = PrintProbeBanner;
  // The caller's argument matters: 0 also clears breakpoints, run control and flash buffers, while
  // 1 drops the debug information instead.
  gEngineSeams.startUpTarget = StartUpTarget;
  gEngineSeams.beforeLine = BeforeLine;
  gEngineSeams.afterDispatch = AfterDispatch;
  gEngineSeams.resetEmulator = ResetEmulator;
  gEngineSeams.readTargetByte = FormatterTargetByte;
  gEngineSeams.continueListing = ContinueListing;
  InstallCommandHandlers(kTargetHandlers);
  InstallCallStackLinks();
  InstallRegisterSeams();
  InstallRunControl();
  InstallTargetCommands();
  InstallProbeCommands();
  InstallTraceDisplay();
  gProgressSeams.flushFlashBuffers = FlushAfterLoad;
  gProgressSeams.registerSyscallHook = AdoptProgramSysCallHook;
  gGuiEventSeams.breakOperation = BreakViewOperation;
}
