// The optional plug-in library: loading it from beside the program, the notices it is given,
// the pump that has the engine carry out its requests, and the calls it makes from threads of
// its own. Its services are in plugin_services.h; its side of the interface is daxdbg.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The library's file name; it is looked for in the program's own directory only.
constexpr const char* kPluginFileName = "daxdbg.so";

// 0 the plug-in is active; -1 none (no library, an entry point missing, DaxInit refused), and
// no message; a library that another user could have replaced is refused with a line on
// standard error. directory: where the library lies, with a final '/'.
int LoadDaxPlugin(const std::string& directory);
// DaxExit, then the library is freed; the stand-in entries (which answer -1) come back.
void UnloadDaxPlugin();
// True while DaxExit runs: no engine is left to carry out a request.
bool DaxExitRunning();
// 4 started, 104 stopped, 80 loaded: the plug-in's answer, which nobody uses. Inside the engine
// the call is handed to the front end as REQ_PLUGIN_NOTICE, which DeliverPluginNotice serves.
int NotifyPluginStatus(int status);
void DeliverPluginNotice();

// Resumes the engine as the tick does until it has carried out the posted request and refresh:
// 0 done, 1 given up after 1000 resumes. Inside the engine, while the front end serves one of its
// requests (a notice, a box), while a modal window is open, or before the windows exist nothing
// may resume it: 1 at once. Either way what is not done waits for the engine's next key poll.
int PluginRequestPump();

// The work on the program's thread: at once when called there; from another thread the caller
// waits until the program's thread has run it. Once the plug-in is being unloaded, calls from
// other threads get unsupported at once.
uint32_t RunOnProgramThread(const std::function<uint32_t()>& work);
