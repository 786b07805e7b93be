// The other target commands: the hardware settings commands, the trace on and off commands with
// the trace-stop watch of a running target, ESC, the probe pass-through line ("&"), and the names
// the probe does not support.
#pragma once
#include <cstdint>

// The trace option word: bit 0 makes the trace stop quiet; bit 12 says the probe has no trace
// (the project file's %TRC section), and the trace commands are refused.
constexpr uint16_t kTraceOptionQuietStop = 0x0001;
constexpr uint16_t kTraceOptionUnavailable = 0x1000;
extern uint16_t gTraceOptions;

// 0 recording, 1 recording stopped (TS, or a quiet trace stop), 2 the trace stop was reported.
extern uint16_t gTraceState;

// The pass-through line at gLexPos ("&" and what follows): with text it goes to the probe and
// its reply is printed; "&" alone asks for lines ("#") until a line "&".
void PassThroughCommand();
// 0x80 when the trace ended quietly (or TS stopped it), else 0; reports an ended trace.
int CheckTraceStopped();

// Run control's side. Before every go: the hardware breaks and the trigger are armed again, and
// recording starts (unless TS held it) with the watch armed. While the target runs: the watch
// asks whether the trace stopped. After a go's stop: the watch has done.
void PrepareHardwareForGo();
void WatchTraceStop();
void EndTraceStopWatch();
// Start-up and INIT: the watch is armed for the next run.
void ArmTraceStopWatch();

void InstallTargetCommands();
