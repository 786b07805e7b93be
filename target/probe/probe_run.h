// Probe-level primitives of run control: start, step, stop request, stop detection with its
// cause, execution breaks, trace recording and the register refresh after a stop.
#pragma once
#include <cstdint>

extern uint32_t gEmuRunning;         // 1 from the start of a run or step until its stop was seen
extern uint16_t gBreakCausePending;  // gCustomMessage holds a stop-cause text still to be shown
extern uint16_t gTargetStarted;      // 1 from the start of a run (not a system-call resume)
// 0 no source-level step, 1 its first instruction, 2 further ones, 0x10 met another stop cause.
extern uint16_t gSourceStepState;
// During a source-level step, whose stops read only PC: the register copy holds every register
// of the stopped target (at the step's start, and after a stop notice read them for the
// plug-in), so it is what the target gets back at the next instruction.
extern bool gStepRegistersWhole;
// The system-call service's state (3 while a serviced call resumes) and its entry address.
extern uint16_t gSysCallState;
extern uint32_t gSysCallEntry;

constexpr uint16_t kSysCallResumed = 3;
constexpr uint16_t kSysCallStopRequested = 4;

// mode 1: one step; any other: run.
void RunEmulator(int mode);
// 0 while the target runs; 1 when it has stopped, when the probe cannot tell (link lost) or
// when nothing runs.
int PollEmulatorStop();
// The plug-in's stop notice for the stop PollEmulatorStop took, if one is still due; run control
// calls it once the run state no longer says running.
void SendStopNotice();
void ReadTargetRegisters();
void ReadPcRegister();
// 1 when a stop request was sent, 0 when nothing runs.
int BreakEmulator();
void ForceBreakEmulator();
// The checked result goes to gErrorFlag.
void SetEmuBreakPoint(uint32_t address);
void RemoveEmuBreakPoint(uint32_t address);
uint32_t ReadBreakStatus();
// Only when the probe has trace hardware.
void SetTraceRecording(uint32_t on);
