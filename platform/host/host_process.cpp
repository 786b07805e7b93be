/*
 * Starts programs through posix_spawn and waits for them by process id.
 */
#include "platform/host/host_process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host {

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                  int* started) {
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) return false;
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  // argv needs writable strings, so the arguments are copied. The copies must not grow or go away
  // before the spawn, as argv points into them.
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // The change of directory happens in the child, so this process keeps its own; an empty name
  // adds no change.
  bool ok = directory.empty() || posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0;
  pid_t pid;
  ok = ok && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (ok && started) *started = pid;
  return ok;
}

bool WaitForProcess(int pid) {
  int status;
  pid_t ended;
  // A signal may interrupt the wait, which then starts again.
  do ended = ::waitpid(pid, &status, 0);
  while (ended < 0 && errno == EINTR);
  return ended == pid;
}

}  // namespace host
