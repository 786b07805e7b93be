#include "platform/host/host_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace host {

std::string ProgramDirectory() {
  std::vector<char> path(4096);
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  std::string file(path.data(), static_cast<size_t>(n));
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return file.substr(0, slash + 1);
}

void* OpenLibrary(const std::string& path) {
  if (path.empty() || path[0] != '/') return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryEntry(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void CloseLibrary(void* library) {
  if (library) ::dlclose(library);
}

}  // namespace host
