// Starting another program: its path and arguments as a vector (no shell reads them), in a
// working directory of its own, without waiting for it.
#pragma once
#include <string>
#include <vector>

namespace host {

// false when the program cannot be started (it does not exist or may not be run). pid: where
// the started process's id goes, for a caller that wants to wait for it.
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                  int* pid = nullptr);
// Waits until a started process has ended; false when it cannot be waited for.
bool WaitForProcess(int pid);

}  // namespace host
