/*
 * Wraps the process's current directory, environment and program path, reporting failure through
 * the return value.
 */
#include "platform/host/host_environment.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/host/host_files.h"

extern char** environ;

namespace host {

bool SetCurrentDir(const char* path) {
  if (!path || !*path) return false;
  return ::chdir(ResolvePath(path).c_str()) == 0;
}

bool GetCurrentDir(char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  if (::getcwd(buffer, size)) return true;
  buffer[0] = 0;
  return false;
}

const char* EnvironmentBlock() {
  // The block is static and rebuilt by each call, so a pointer from an earlier call must not be
  // kept.
  static std::string block;
  block.clear();
  for (char** e = environ; e && *e; ++e) {
    block += *e;
    block += '\0';
  }
  block += '\0';
  return block.c_str();
}

std::string ProgramDirectory() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the length n.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string directory(path, static_cast<size_t>(n));
  return directory.substr(0, directory.rfind('/') + 1);
}

}  // namespace host
