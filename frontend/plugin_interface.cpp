#include "frontend/plugin_interface.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/async_requests.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "frontend/daxdbg.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/plugin_services.h"
#include "platform/host/host_library.h"
#include "target/probe/target_seams.h"

namespace {

constexpr int kPumpTicks = 1000;

using InitEntry = int32_t (*)(uintptr_t, uintptr_t, const DaxServiceTable*);
using ExitEntry = int32_t (*)();
using LevelEntry = int32_t (*)(uint32_t, uint32_t, uint32_t);
using NoticeEntry = int32_t (*)(uint16_t);

// The four entry points; while no plug-in is loaded each is a stand-in that answers -1.
struct DaxEntries {
  InitEntry init;
  ExitEntry exit;
  LevelEntry level;
  NoticeEntry notice;
};
const DaxEntries kStandIns = {
    [](uintptr_t, uintptr_t, const DaxServiceTable*) -> int32_t { return -1; },
    []() -> int32_t { return -1; },
    [](uint32_t, uint32_t, uint32_t) -> int32_t { return -1; },
    [](uint16_t) -> int32_t { return -1; },
};

DaxEntries gDaxEntries = kStandIns;
void* gDaxModule = nullptr;
bool gInDaxExit = false;

// Calls from the plug-in's own threads, waiting for the program's thread.
struct QueuedCall {
  std::function<uint32_t()> work;
  uint32_t result = DAX_UNSUPPORTED;
  bool done = false;
  // Only the calling thread waits for its call: one wake-up per call.
  std::condition_variable finished;
};
std::mutex gCallMutex;
std::deque<std::shared_ptr<QueuedCall>> gQueuedCalls;
std::shared_ptr<QueuedCall> gCallRunning;
// Drains run from a timer of the program's thread, never from a posted event each: a posted
// event always pending keeps the event loop from being idle, and timers that ran once wait
// for idle time (the frame's tick with its key playback among them). One start of the timer
// is pending at most.
QPointer<QTimer> gDrainTimer;
bool gDrainStarting = false;
// What a call from another thread is answered at once instead of being carried out: nothing
// while the plug-in is loaded; DAX_E_IN_INIT while DaxInit runs (the program's thread could
// not take the call before DaxInit returns, and DaxInit may be waiting for it); unsupported
// while no plug-in is loaded and from DaxExit on.
uint32_t gOtherThreadRefusal = DAX_UNSUPPORTED;
std::thread::id gProgramThread;

// Only the calls queued when the drain starts: threads that call again at once wait for the
// next drain, so the event loop's timers, input and painting get their turn in between. The
// calls stay in the queue until they run, where RefuseQueuedCalls finds them.
void RunQueuedCalls() {
  size_t due;
  {
    std::lock_guard<std::mutex> lock(gCallMutex);
    due = gQueuedCalls.size();
    gDrainStarting = false;
  }
  for (; due > 0; --due) {
    std::shared_ptr<QueuedCall> call;
    {
      std::lock_guard<std::mutex> lock(gCallMutex);
      if (gQueuedCalls.empty()) return;
      call = gQueuedCalls.front();
      gQueuedCalls.pop_front();
      gCallRunning = call;
    }
    uint32_t result = call->work();
    {
      std::lock_guard<std::mutex> lock(gCallMutex);
      gCallRunning.reset();
      if (!call->done) call->result = result;
      call->done = true;
      call->finished.notify_one();
    }
  }
}

// From now on calls from other threads are answered at once, and those that wait are let go,
// so that DaxExit may join the plug-in's threads.
void RefuseQueuedCalls() {
  {
    std::lock_guard<std::mutex> lock(gCallMutex);
    gOtherThreadRefusal = DAX_UNSUPPORTED;
    for (const auto& call : gQueuedCalls) {
      call->done = true;
      call->finished.notify_one();
    }
    gQueuedCalls.clear();
    if (gCallRunning) {
      gCallRunning->done = true;
      gCallRunning->finished.notify_one();
    }
  }
}

void DropPlugin() {
  gTargetSeams.notifyPluginStatus = nullptr;
  host::CloseLibrary(gDaxModule);
  gDaxModule = nullptr;
  gDaxEntries = kStandIns;
}

template <class Entry>
bool Resolve(const char* name, Entry& slot) {
  slot = reinterpret_cast<Entry>(host::LibraryEntry(gDaxModule, name));
  return slot != nullptr;
}

}  // namespace

int LoadDaxPlugin(const std::string& directory) {
  if (gDaxModule) return 0;
  const std::string path = directory + kPluginFileName;
  std::string refusal;
  gDaxModule = host::OpenLibrary(path, &refusal);
  // A library someone else could have replaced is no plug-in of this user's: say so, as a
  // missing one is not.
  if (!refusal.empty()) std::fprintf(stderr, "%s: plug-in not loaded: %s\n", path.c_str(), refusal.c_str());
  if (!gDaxModule) return -1;
  DaxEntries entries{};
  if (!Resolve("DaxInit", entries.init) || !Resolve("DaxExit", entries.exit) ||
      !Resolve("DaxGetImpLvl", entries.level) || !Resolve("DaxNtcStsChg", entries.notice)) {
    DropPlugin();
    return -1;
  }
  gDaxEntries = entries;
  if (!gDrainTimer) {
    gDrainTimer = new QTimer(QCoreApplication::instance());
    gDrainTimer->setSingleShot(true);
    gDrainTimer->setInterval(0);
    QObject::connect(gDrainTimer, &QTimer::timeout, RunQueuedCalls);
  }
  {
    std::lock_guard<std::mutex> lock(gCallMutex);
    gDrainStarting = false;
    gProgramThread = std::this_thread::get_id();
    gOtherThreadRefusal = DAX_E_IN_INIT;
  }
  const int32_t refused = gDaxEntries.init(0, 0, &gDaxServiceTable);
  {
    std::lock_guard<std::mutex> lock(gCallMutex);
    gOtherThreadRefusal = DAX_OK;
  }
  if (refused != 0) {
    RefuseQueuedCalls();
    DropPlugin();
    return -1;
  }
  // Only while a plug-in listens: the target layer then keeps the register copy whole for its
  // stop notices.
  gTargetSeams.notifyPluginStatus = [](int status) { NotifyPluginStatus(status); };
  return 0;
}

void UnloadDaxPlugin() {
  RefuseQueuedCalls();
  gInDaxExit = true;
  gDaxEntries.exit();
  gInDaxExit = false;
  DropPlugin();
}

bool DaxExitRunning() { return gInDaxExit; }

int NotifyPluginStatus(int status) {
  if (!gInConsole || !gDaxModule) return gDaxEntries.notice(static_cast<uint16_t>(status));
  // The engine's stack is no place for the plug-in's frames: the front end makes the call from
  // the program thread's own stack, where the engine's resume waits.
  gRequestCode = REQ_PLUGIN_NOTICE;
  gRequestArg1 = status;
  YieldToGui();
  return static_cast<int>(gRequestResult);
}

void DeliverPluginNotice() { gRequestResult = gDaxEntries.notice(static_cast<uint16_t>(gRequestArg1)); }

int PluginRequestPump() {
  // Resuming the engine from inside itself would run it on its own stack twice; while the front
  // end serves one of its requests (a notice, a box) or a modal window waits for the user, the
  // engine is not to be resumed either.
  if (gInConsole || !gFrame || gFrame->Pumping() || !gWindowsBuilt || QApplication::activeModalWidget()) return 1;
  for (int i = 0; i < kPumpTicks; ++i) {
    // The tick's resume without its wait for the menus to catch up with a run's start or stop:
    // the request would wait for the window layer's idle time, which cannot come meanwhile.
    PumpForFocusedTerminal();
    if (gPluginRequest.code == PRQ_NONE && gPluginRequest.refresh == PRQ_NONE) return 0;
    if (!gFrame) return 1;
  }
  return 1;
}

uint32_t RunOnProgramThread(const std::function<uint32_t()>& work) {
  auto call = std::make_shared<QueuedCall>();
  QTimer* drainTimer = nullptr;
  {
    std::lock_guard<std::mutex> lock(gCallMutex);
    if (std::this_thread::get_id() != gProgramThread) {
      if (gOtherThreadRefusal != DAX_OK) return gOtherThreadRefusal;
      if (!QCoreApplication::instance() || !gDrainTimer) return DAX_UNSUPPORTED;
      call->work = work;
      gQueuedCalls.push_back(call);
      if (!gDrainStarting) drainTimer = gDrainTimer;
      gDrainStarting = true;
    }
  }
  // A service may reach the plug-in again (a notice) and so come back here: no lock is held.
  if (!call->work) return work();
  // The timer belongs to the program's thread, which alone may start it.
  if (drainTimer) QMetaObject::invokeMethod(drainTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(gCallMutex);
  call->finished.wait(lock, [&] { return call->done; });
  return call->result;
}
