/*
 * Loads a shared library by absolute path once the ownership and write permissions of the file and
 * its directory have been checked, and looks up its entries.
 */
#include "platform/host/host_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

bool TrustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

bool OthersMayWrite(const struct stat& s) { return (s.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Why someone else could replace the library that fd holds, or nullptr.
const char* ReplaceableBy(int fd, const std::string& directory) {
  struct stat file{}, folder{};
  // The first check that fails supplies the reason. The directory counts too, since whoever may
  // write it can put another file under the same name.
  if (::fstat(fd, &file) != 0 || ::stat(directory.c_str(), &folder) != 0) return "its status cannot be read";
  if (!S_ISREG(file.st_mode)) return "it is not a regular file";
  if (!TrustedOwner(file.st_uid)) return "another user owns it";
  if (OthersMayWrite(file)) return "others may write it";
  if (!TrustedOwner(folder.st_uid)) return "another user owns its directory";
  if (OthersMayWrite(folder)) return "others may write its directory";
  return nullptr;
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string* refusal) {
  refusal->clear();
  if (path.empty() || path[0] != '/') return nullptr;
  // No link is followed, and what was checked is what loads: the open file, not the name again.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // With O_NOFOLLOW, opening a symbolic link fails with ELOOP. Other open errors leave refusal
    // empty.
    if (errno == ELOOP) *refusal = "it is a symbolic link";
    return nullptr;
  }
  void* library = nullptr;
  // The cut keeps the slash, so "/opt/a/x.so" gives "/opt/a/" and "/x.so" gives "/" rather than an
  // empty name.
  if (const char* why = ReplaceableBy(fd, path.substr(0, path.rfind('/') + 1)))
    *refusal = why;
  else
    library = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  return library;
}

void* LibraryEntry(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void CloseLibrary(void* library) {
  if (library) ::dlclose(library);
}

}  // namespace host
