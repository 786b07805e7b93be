/*
 * Allows one holder per title by taking an exclusive flock on a lock file. The file is opened,
 * checked to be regular and owned by this user, and then locked. Descriptors that got the lock
 * stay open in gHeld, because closing one drops its lock.
 */
#include "platform/host/host_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace host {
namespace {

std::vector<int> gHeld;

std::string LockPath(const char* title) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/" + title + ".lock";
  return "/tmp/" + std::string(title) + "-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

InstanceLock AcquireInstanceLock(const char* title) {
  std::string path = LockPath(title);
  // No symlinks followed and only a file of our own: the name in /tmp is guessable by others.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLock::Unavailable;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return InstanceLock::Unavailable;
  }
  // Each call opens the file anew, so a second call in this process conflicts with the first.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return InstanceLock::HeldElsewhere;
  }
  gHeld.push_back(fd);
  return InstanceLock::Acquired;
}

void ReleaseInstanceLocks() {
  for (int fd : gHeld) close(fd);
  gHeld.clear();
}

}  // namespace host
