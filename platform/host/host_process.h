// Starting another program: its path and arguments as a vector (no shell reads them), in a
// working directory of its own, without waiting for it.
#pragma once
#include <string>
#include <vector>

namespace host {

// false when the program cannot be started (it does not exist or may not be run).
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory);

}  // namespace host
