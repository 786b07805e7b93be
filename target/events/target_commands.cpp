/*
 * Carries out console commands that act on the probe and its trace, and follows the trace of a
 * running target. Settings commands go to their routine in console mode; pass-through text travels
 * in gEmuCommandBuffer, which also receives the reply. The trace commands and run control share
 * gTraceState, gTraceHeld and gTraceStopWatch: PrepareHardwareForGo starts recording and arms the
 * watch, WatchTraceStop polls through CheckTraceStopped, and EndTraceStopWatch disarms it.
 */
#include "target/events/target_commands.h"

#include <cstring>

#include "codeview/code_view.h"
#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "target/events/access_break_settings.h"
#include "target/events/event_settings.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_run.h"
#include "target/run/run_control.h"
#include "target/events/trace_address_settings.h"
#include "target/events/trace_mode_settings.h"

uint16_t gTraceOptions = 0;
uint16_t gTraceState = 0;

namespace {

constexpr int kStatusTraceEnded = 12;  // "トレースが終了しました。ブレークをしてください"
constexpr int kStatusClassText = 5;

// The trace-stop watch of a running target.
enum : uint16_t { kWatchOff = 0, kWatchArmed = 2 };
uint16_t gTraceStopWatch = kWatchOff;
// TS held recording: the next go does not start it again.
bool gTraceHeld = false;

bool TraceHardware() { return (gTraceHardware & 1) != 0; }
bool TargetRuns() { return (gRunState & kRunRunning) != 0; }

// The trace commands on a probe without trace: the command error.
bool TraceRefused() {
  if (!(gTraceOptions & kTraceOptionUnavailable)) return false;
  ReportCommandError();
  return true;
}

void ReportTraceEnded() {
  gEmuErrorFlag = 1;  // shown again and again while the target runs: no beep each time
  ReportStatus(kStatusTraceEnded, kStatusClassText);
}

void SendProbeLine(const char* text) {
  gEmuCommandBuffer[0] = QMX_CMD_TEXT;
  // One byte goes to the command code and one to the terminator, hence the size less 2: "abc"
  // fills bytes 1 to 3 and its terminator lands in byte 4.
  size_t n = strnlen(text, QMX_CMD_BUF_SIZE - 2);
  std::memcpy(gEmuCommandBuffer + 1, text, n);
  gEmuCommandBuffer[1 + n] = 0;
  if (CheckEmuResult(EmuCommand(gEmuCommandBuffer, 1)) != QMX_OK) return;
  // The reply is read from the same buffer; a zero in the last byte bounds the print even if the
  // reply fills it.
  gEmuCommandBuffer[QMX_CMD_BUF_SIZE - 1] = 0;
  ConsolePutString(reinterpret_cast<const char*>(gEmuCommandBuffer + 1));
}

void SettingsCommand(int (*settings)(DialogControls*, uint32_t, int, uint32_t)) {
  settings(nullptr, 0, SETTINGS_CONSOLE, 0);
}

void BhCommand() { SettingsCommand(AccessBreakSettings); }
void EvCommand() { SettingsCommand(EventSettings); }
void EpCommand() { SettingsCommand(EventPointSettings); }
void BtrcCommand() { SettingsCommand(BusTraceSettings); }

// The trace settings need the probe's trace hardware.
void TraceSettingsCommand(int (*settings)(DialogControls*, uint32_t, int, uint32_t)) {
  if (TraceRefused()) return;
  if (!TraceHardware()) {
    ReportCommandError();
    return;
  }
  SettingsCommand(settings);
}

void TrcCommand() { TraceSettingsCommand(TraceModeSettings); }
void TrgCommand() { TraceSettingsCommand(TraceAddressSettings); }

void TsCommand() {
  // On a stopped target TS does nothing, so it cannot hold the next go.
  if (TraceRefused() || !TargetRuns()) return;
  SetTraceRecording(0);
  gTraceState = 1;
  gTraceHeld = true;
}

void TgCommand() {
  if (TraceRefused()) return;
  // Cleared before the run check: TG on a stopped target starts nothing now, but lets the next go
  // record again.
  gTraceHeld = false;
  if (!TargetRuns()) return;
  gTraceState = 0;
  SetTraceRecording(1);
  gTraceStopWatch = kWatchArmed;
}

void EscCommand() {
  if (!TargetRuns()) return;
  // The poll that finds the stop treats it as the user's own.
  if (RequestTargetStop()) RequestStopFromKey();
}

// The engine's seam for a line that begins with "&".
void PassThroughLine() {
  gLexPos = SkipBlanksFrom(gCommandLine);
  PassThroughCommand();
}

constexpr CommandHandlerRow kHandlers[] = {
    {CMD_BH, BhCommand},
    {CMD_EV, EvCommand},
    {CMD_EP, EpCommand},
    {CMD_TRC, TrcCommand},
    {CMD_TRG, TrgCommand},
    {CMD_BTRC, BtrcCommand},
    {CMD_TS, TsCommand},
    {CMD_TG, TgCommand},
    {CMD_ESC, EscCommand},
    // Names the probe does not support.
    {CMD_RTC, ReportCommandError},
    {CMD_RTM, ReportCommandError},
    {CMD_PROF, ReportCommandError},
    {CMD_ZNQ, ReportCommandError},
};

}  // namespace

void PassThroughCommand() {
  ConsolePutChar('\n');
  if (*gLexPos == '&') ++gLexPos;
  SkipBlanks();
  if (*gLexPos != 0) {
    SendProbeLine(gLexPos);
    return;
  }
  const bool cursor = SetCodeCursorBar(false);
  for (;;) {
    ConsolePutChar('#');
    // Leading blanks aside, only a bare "&" ends the input; "& x" is sent as typed. A false
    // NextInputLine ends it too.
    if (!NextInputLine() || std::strcmp(SkipBlanksFrom(gCommandLine), "&") == 0) break;
    ConsolePutChar('\n');
    SendProbeLine(gCommandLine);
  }
  if (cursor) SetCodeCursorBar(true);
}

int CheckTraceStopped() {
  switch (gTraceState) {
    case 1:
      return 0x80;
    case 2:
      ReportTraceEnded();
      return 0;
    default:
      // The probe is asked only while neither stop state is set. States 1 and 2 keep the outcome,
      // so later calls answer without reading the status again.
      if (!(ReadBreakStatus() & QMX_BRK_TRACE_ENDED)) return 0;
      if (gTraceOptions & kTraceOptionQuietStop) {
        gTraceState = 1;
        return 0x80;
      }
      gTraceState = 2;
      ReportTraceEnded();
      return 0;
  }
}

void PrepareHardwareForGo() {
  AccessBreakSettings(nullptr, 0, SETTINGS_REARM, 0);
  if (!TraceHardware()) return;
  TraceAddressSettings(nullptr, 0, SETTINGS_REARM, 0);
  // A held trace keeps the state TS gave it, and neither recording nor the watch is started.
  if (gTraceHeld) return;
  gTraceState = 0;
  SetTraceRecording(1);
  gTraceStopWatch = kWatchArmed;
}

void WatchTraceStop() {
  // Only 0x80 disarms the watch. A reported end returns 0, so the message is repeated at each
  // poll.
  if (gTraceStopWatch == kWatchArmed && CheckTraceStopped() == 0x80) gTraceStopWatch = kWatchOff;
}

void EndTraceStopWatch() { gTraceStopWatch = kWatchOff; }

void ArmTraceStopWatch() {
  gTraceStopWatch = kWatchArmed;
  gTraceState = 0;
  // A hold left by TS is dropped too, so the next go records.
  gTraceHeld = false;
}

void InstallTargetCommands() {
  InstallCommandHandlers(kHandlers);
  gEngineSeams.passThroughCommand = PassThroughLine;
}
