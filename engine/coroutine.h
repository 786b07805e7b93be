// The engine runs as a coroutine of the GUI thread on a stack of its own; aborts travel as C++
// exceptions to the nearest recovery point on the stack where they were raised.
#pragma once
#include <cstdint>
#include <utility>

extern uint32_t gInConsole;        // 1 while the engine coroutine runs
extern uint32_t gRecoveryArmed;    // set by the command loop before the first line runs
extern uint32_t gOnConsoleStack;   // GUI-side work running on the engine stack

// The exception that an abort throws. Only recovery points catch it.
struct AbortSignal {};

// Creates the engine stack (1 MiB with a guard page) with entry as its first frame; the engine
// starts at the first EnterConsole. Replaces an engine that has ended.
void CreateConsoleCoroutine(void (*entry)());
// Unwinds a suspended engine (its frames release what they hold) and frees its stack.
void DestroyConsoleCoroutine();
bool ConsoleCoroutineEnded();

// GUI side: run the engine until it yields. Does nothing once the engine has ended.
void EnterConsole();
// Engine side: give control back to the GUI side. Returns at once outside the engine.
void YieldToGui();

// Never returns: throws AbortSignal after the checks and texts of an abort.
[[noreturn]] void AbortToRecoveryPoint();

// True while a guarded region is open.
bool IsRecoveryNested();
// Outside any guarded region on the GUI side: the fatal text "ABORT(RETMAIN1)".
void CheckNestedRecovery();

// Around one outside call from engine code. Our probe library runs no message loop, so nothing
// moves; the pair is the place where tests log and fail outside calls.
void EnterGuiStack();
void LeaveGuiStack();
void SetGuiStackObserver(void (*observer)(bool entering));

// What a guarded region does after an abort in its work.
enum class AfterAbort {
  Skip,         // give up the work (the message waits in gPendingMessage)
  RestartOnce,  // start the work over, at most once
};

class RecoveryRegionScope {
 public:
  RecoveryRegionScope();
  ~RecoveryRegionScope();
  RecoveryRegionScope(const RecoveryRegionScope&) = delete;
  RecoveryRegionScope& operator=(const RecoveryRegionScope&) = delete;
};

// A guarded region: GUI-side code that calls into the engine with a recovery point of its own.
// Regions nest; an abort lands in the innermost one. Returns true when the work completed.
template <class Work>
bool RunGuardedRegion(AfterAbort after, Work&& work) {
  RecoveryRegionScope region;
  for (int pass = 0;; ++pass) {
    bool aborted = false;
    try {
      work();
    } catch (const AbortSignal&) {
      aborted = true;
    }
    if (!aborted) return true;
    if (after == AfterAbort::Skip || pass >= 1) return false;
  }
}

// A GUI-side entry into engine code that has no region of its own: an abort that reaches it
// (after "ABORT(RETMAIN1)") returns the GUI side to its message loop.
template <class Work>
void RunGuiEntry(Work&& work) {
  try {
    work();
  } catch (const AbortSignal&) {
  }
}
