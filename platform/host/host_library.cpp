#include "platform/host/host_library.h"

#include <dlfcn.h>

namespace host {

void* OpenLibrary(const std::string& path) {
  if (path.empty() || path[0] != '/') return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryEntry(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void CloseLibrary(void* library) {
  if (library) ::dlclose(library);
}

}  // namespace host
