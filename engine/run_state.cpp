#include "engine/run_state.h"

namespace {

uint16_t gRunStateWord = kRunStopped;
uint16_t gActivityWord = kActivityIdle;

// A go: 0 -> 0x80 -> 1 -> 2 -> 0. A step or a waited run: 0 -> 1 -> 0. A host access while
// running: 1 -> 4 -> 8 -> 1.
constexpr StateTransition kRunTransitions[] = {
    {kRunStopped, kRunStarting},     {kRunStarting, kRunRunning},  {kRunStarting, kRunStopped},
    {kRunStopped, kRunRunning},      {kRunRunning, kRunStopped},   {kRunRunning, kRunStopPending},
    {kRunStopPending, kRunStopped},  {kRunRunning, kRunSuspended}, {kRunSuspended, kRunResuming},
    {kRunResuming, kRunRunning},
};

// A command runs and ends, and may ask the front end a question on its way; run control asks for
// a go or a step inside it (or from a key) and for a stop; the front end may ask for a stop at
// any time.
constexpr StateTransition kActivityTransitions[] = {
    {kActivityIdle, kActivityCommand},
    {kActivityCommand, kActivityQuestion},
    {kActivityQuestion, kActivityAnswerYes},
    {kActivityQuestion, kActivityAnswerNo},
    {kActivityQuestion, kActivityCommand},  // a question nobody answered counts as No
    {kActivityAnswerYes, kActivityCommand},
    {kActivityAnswerNo, kActivityCommand},
    {kActivityCommand, kActivityFlash},
    {kActivityFlash, kActivityCommand},
    {kAnyState, kActivityIdle},
    {kActivityIdle, kActivityGo},
    {kActivityIdle, kActivityStep},
    {kActivityCommand, kActivityGo},
    {kActivityCommand, kActivityStep},
    {kActivityGo, kActivityStep},
    {kActivityStep, kActivityGo},
    {kActivityGo, kActivityStopRequested},
    {kActivityStep, kActivityStopRequested},
    {kActivityFrontEndStop, kActivityStopRequested},
    {kAnyState, kActivityFrontEndStop},
};

template <typename Table>
bool Allowed(const Table& table, uint16_t from, uint16_t to) {
  if (from == to) return true;
  for (const StateTransition& t : table)
    if ((t.from == from || t.from == kAnyState) && t.to == to) return true;
  return false;
}

}  // namespace

const uint16_t& gRunState = gRunStateWord;
const uint16_t& gActivity = gActivityWord;

bool RunTransitionAllowed(uint16_t from, uint16_t to) { return Allowed(kRunTransitions, from, to); }
bool ActivityTransitionAllowed(uint16_t from, uint16_t to) { return Allowed(kActivityTransitions, from, to); }

bool ChangeRunState(uint16_t next) {
  if (!RunTransitionAllowed(gRunStateWord, next)) return false;
  gRunStateWord = next;
  return true;
}

bool ChangeActivity(uint16_t next) {
  if (!ActivityTransitionAllowed(gActivityWord, next)) return false;
  gActivityWord = next;
  return true;
}

void ResetRunState() { gRunStateWord = kRunStopped; }
