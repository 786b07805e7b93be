// Run control: G, T and P, the wait for and the polling of a running target, pass counts, the
// stop's after-work, stop requests, and the suspension of a running target for host accesses.
#pragma once
#include <cstdint>
#include <vector>

// 0x1000 after a stop was shown; a source step clears it while it runs.
extern uint16_t gStopDisplayMark;

void GoCommand();        // G
void StepIntoCommand();  // T
void StepOverCommand();  // P

// flags 0x80 quiet, 0x81 quiet run to the return address.
void ExecuteGo(int flags);
// Runs as G does with a temporary break at each of the addresses: the first arrival at any of
// them stops, in whatever frame. The stop is shown quietly. False when the break cannot be set
// (nothing runs then).
bool RunToAddresses(const std::vector<uint32_t>& addresses);
// level 0 instruction step, 1 over calls, 2 source step, 3 source step over calls.
void ExecuteStep(uint32_t count, int level, bool quiet);
// 1 when stepping is to stop.
int StepInstruction(bool stepOver);

// 1 to go on running.
int CheckPassCounts();
// force: poll the probe now. 1 when the target stopped.
int PollRunningTarget(bool force);
// 1 when a stop request was sent and the target has not stopped yet.
int RequestTargetStop();
int CheckTargetStopped();
void FinishTargetStop();
// 1 when a stop was asked for (Esc typed, or the stop word set).
int CheckStopRequest();
// A key's action while the target runs: 1 after the status text that says so, else 0.
int RefuseWhileRunning();
// Ctrl+0 while a step runs: the steps end after it.
void RequestMultiStepEnd();
// Esc while the target runs (or a target program's Esc): the next poll asks it to stop.
void RequestStopFromKey();
// The plug-in asks to stop the running target: the next poll asks the probe to stop it.
void RequestStopFromFrontEnd();
// The coming stop is asked for by a window the user switches to: that window keeps the keyboard,
// where any other stop gives it back to the code window that the go took it from.
void KeepKeyboardAtStop();
// The program ends: a target that runs is stopped and its stop taken (the plug-in hears of it),
// so that what comes after finds it stopped. For the front end, outside the engine.
void StopTargetForExit();
void ShowStopLocation(int flags);
void ShowBreakMessage(bool quiet);
void ReportBusError();

void SuspendTarget();
void ResumeTarget();

// Engine start-up: no run, no request, no pending stop work.
void ResetRunControl();

void InstallRunControl();
