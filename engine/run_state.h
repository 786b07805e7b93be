// The target's run state and the engine's activity word. This module alone changes them, and
// only along the transitions listed in its tables; everything else reads them.
#pragma once
#include <cstdint>

// Bit 0 set while the target executes.
extern const uint16_t& gRunState;
extern const uint16_t& gActivity;

constexpr uint16_t kRunStopped = 0;
constexpr uint16_t kRunRunning = 1;
constexpr uint16_t kRunStopPending = 2;  // stop seen, its after-stop work not yet done
constexpr uint16_t kRunSuspended = 4;    // stopped for a host access
constexpr uint16_t kRunResuming = 8;
constexpr uint16_t kRunStarting = 0x80;  // G is starting the target

constexpr uint16_t kActivityIdle = 0;
constexpr uint16_t kActivityCommand = 1;  // a built-in command runs
constexpr uint16_t kActivityQuestion = 2;  // the engine asks the front end a Yes/No question
constexpr uint16_t kActivityAnswerYes = 3;
constexpr uint16_t kActivityAnswerNo = 4;
constexpr uint16_t kActivityFlash = 5;    // ZF runs
constexpr uint16_t kActivityStep = 251;
constexpr uint16_t kActivityStopRequested = 252;
constexpr uint16_t kActivityGo = 254;
constexpr uint16_t kActivityFrontEndStop = 255;

// One allowed change; kAnyState as `from` allows it from every value.
struct StateTransition {
  uint16_t from;
  uint16_t to;
};
constexpr uint16_t kAnyState = 0xFFFF;

// Each returns false and changes nothing when the table has no such transition; staying in
// the same value is always allowed.
bool ChangeRunState(uint16_t next);
bool ChangeActivity(uint16_t next);
// Start-up, INIT, a re-initialisation after a fault: stopped, whatever came before.
void ResetRunState();

bool RunTransitionAllowed(uint16_t from, uint16_t to);
bool ActivityTransitionAllowed(uint16_t from, uint16_t to);
