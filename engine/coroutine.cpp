/*
 * Switches the GUI thread between its own stack and the engine's with swapcontext, so only one
 * side runs at a time. CreateConsoleCoroutine prepares the stack, EnterConsole runs the engine
 * until it calls YieldToGui, and DestroyConsoleCoroutine resumes a suspended engine one last time
 * to unwind it. gInConsole tells which side runs and is changed just before each switch. An abort
 * is thrown as AbortSignal and has to be caught on the stack that raised it.
 */
#include "engine/coroutine.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/text_page.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/messages.h"

#if defined(ORV_SANITIZE) && defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define ORV_FIBER_ANNOTATIONS 1
#endif
#endif

uint32_t gInConsole = 0;
uint32_t gRecoveryArmed = 0;
uint32_t gOnConsoleStack = 0;

namespace {

constexpr size_t kEngineStackSize = 1 << 20;

// Thrown inside the engine when its coroutine is being destroyed; only the entry catches it.
struct ConsoleShutdown {};

ucontext_t gGuiContext;
ucontext_t gConsoleContext;
void (*gEntry)() = nullptr;
char* gStackMapping = nullptr;  // guard page, then the stack
size_t gMappingSize = 0;
size_t gPageSize = 0;
bool gStarted = false;
bool gEnded = false;
bool gShutdownRequested = false;
// Number of open guarded regions; RecoveryRegionScope keeps it right when an exception leaves a
// region.
int gRegionDepth = 0;
void (*gGuiStackObserver)(bool) = nullptr;

#ifdef ORV_FIBER_ANNOTATIONS
const void* gGuiStackBottom = nullptr;
size_t gGuiStackSize = 0;
#endif

char* StackBottom() { return gStackMapping + gPageSize; }

// Switches from one side to the other, telling AddressSanitizer which stack comes next.
// finalLeave: the engine leaves for good, so its fake stack can go.
void Switch(ucontext_t* from, ucontext_t* to, bool toEngine, bool finalLeave = false) {
#ifdef ORV_FIBER_ANNOTATIONS
  void* fakeStack = nullptr;
  if (toEngine)
    __sanitizer_start_switch_fiber(&fakeStack, StackBottom(), kEngineStackSize);
  else
    __sanitizer_start_switch_fiber(finalLeave ? nullptr : &fakeStack, gGuiStackBottom, gGuiStackSize);
  swapcontext(from, to);
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#else
  (void)toEngine;
  (void)finalLeave;
  // Returns only when the other side switches back to the saved context.
  swapcontext(from, to);
#endif
}

void Trampoline() {
#ifdef ORV_FIBER_ANNOTATIONS
  // The first arrival on this stack reports the bounds of the GUI stack, which every switch back
  // needs.
  __sanitizer_finish_switch_fiber(nullptr, &gGuiStackBottom, &gGuiStackSize);
#endif
  // No exception may leave this function, since no frame above it could catch one. ConsoleShutdown
  // is unrelated to AbortSignal, so recovery points let it pass up to here.
  try {
    gEntry();
  } catch (const ConsoleShutdown&) {
  } catch (const AbortSignal&) {
  }
  // Leave the frames above for good; nothing runs on this stack again.
  gEnded = true;
  gInConsole = 0;
  Switch(&gConsoleContext, &gGuiContext, false, true);
  std::abort();  // never resumed
}

void FreeStack() {
  if (gStackMapping) munmap(gStackMapping, gMappingSize);
  gStackMapping = nullptr;
  gMappingSize = 0;
}

}  // namespace

void CreateConsoleCoroutine(void (*entry)()) {
  DestroyConsoleCoroutine();
  gPageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  gMappingSize = kEngineStackSize + gPageSize;
  // mmap returns page-aligned memory, which mprotect needs for the guard page.
  void* m = mmap(nullptr, gMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    std::fputs("engine stack cannot be allocated\n", stderr);
    std::exit(EXIT_FAILURE);
  }
  gStackMapping = static_cast<char*>(m);
  mprotect(gStackMapping, gPageSize, PROT_NONE);  // an overflow faults instead of corrupting
  getcontext(&gConsoleContext);
  gConsoleContext.uc_stack.ss_sp = StackBottom();
  gConsoleContext.uc_stack.ss_size = kEngineStackSize;
  // With no successor context, returning from Trampoline would end the thread; that is why it
  // leaves by a switch.
  gConsoleContext.uc_link = nullptr;
  makecontext(&gConsoleContext, Trampoline, 0);
  gEntry = entry;
  gStarted = false;
  gEnded = false;
  gShutdownRequested = false;
  gInConsole = 0;
  gRecoveryArmed = 0;
  gOnConsoleStack = 0;
  gRegionDepth = 0;
}

void DestroyConsoleCoroutine() {
  if (!gStackMapping) return;
  // An engine that never started has no frames to unwind, and one that has ended has left them
  // already.
  if (gStarted && !gEnded && !gInConsole) {
    // Must be set before the engine resumes: it wakes inside YieldToGui, which then throws
    // ConsoleShutdown.
    gShutdownRequested = true;
    EnterConsole();
  }
  FreeStack();
  gEntry = nullptr;
  gStarted = false;
  gEnded = false;
}

bool ConsoleCoroutineEnded() { return gEnded; }

void EnterConsole() {
  if (!gStackMapping || gEnded || gInConsole) return;
  gStarted = true;
  // Set before the switch, because code on the engine stack tests it.
  gInConsole = 1;
  Switch(&gGuiContext, &gConsoleContext, true);
}

void YieldToGui() {
  if (!gInConsole) return;
  gInConsole = 0;
  Switch(&gConsoleContext, &gGuiContext, false);
  // Runs only after the engine has been resumed, so the exception unwinds the engine's own frames.
  if (gShutdownRequested) throw ConsoleShutdown{};
}

bool IsRecoveryNested() { return gRegionDepth > 0; }

void CheckNestedRecovery() {
  if (gRegionDepth == 0) ShowErrorBox(0, "ABORT(RETMAIN1)");
}

RecoveryRegionScope::RecoveryRegionScope() { ++gRegionDepth; }
RecoveryRegionScope::~RecoveryRegionScope() { --gRegionDepth; }

void AbortToRecoveryPoint() {
  if (!gInConsole) {
    CheckNestedRecovery();
  } else {
    // While a target stop is pending, the cursor bar and the viewport are left as they are.
    if (gRunState != kRunStopPending) {
      if (gEngineSeams.codeCursorBarOff) gEngineSeams.codeCursorBarOff();
      RestoreDefaultViewport();
    }
    if (!gRecoveryArmed) ShowErrorBox(0, "ABORT(RETMAIN0)");
  }
  throw AbortSignal{};
}

void SetGuiStackObserver(void (*observer)(bool)) { gGuiStackObserver = observer; }

void EnterGuiStack() {
  // Calls made by the GUI side on its own stack are not reported to the observer.
  if (!gInConsole && !gOnConsoleStack) return;
  if (gGuiStackObserver) gGuiStackObserver(true);
}

void LeaveGuiStack() {
  if (!gInConsole && !gOnConsoleStack) return;
  if (gGuiStackObserver) gGuiStackObserver(false);
}
