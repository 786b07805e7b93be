// The single-instance lock: a lock file named after the product title, held by this process
// until it ends. The kernel drops the lock when the process ends however it ends, so a file left
// behind by a process that is gone never blocks the next start.
#pragma once

namespace host {

enum class InstanceLock {
  Acquired,       // this process is the one instance
  HeldElsewhere,  // another live process holds it
  Unavailable,    // the lock file cannot be had (the start goes on)
};

// The lock file lives in $XDG_RUNTIME_DIR (the user's session), else in /tmp under the user's
// id. Calling it again in the same process reports HeldElsewhere (a second holder).
InstanceLock AcquireInstanceLock(const char* title);
// Drops every lock this process took (tests; the program keeps its lock to the end).
void ReleaseInstanceLocks();

}  // namespace host
