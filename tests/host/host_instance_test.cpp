/*
 * Checks that a named instance lock has one holder at a time and that it ends with its holder,
 * whatever file is left on disk. The fixture points XDG_RUNTIME_DIR at the current directory, so
 * the tests can put their own TITLE.lock where the lock code looks. Locks belong to the process
 * and last until ReleaseInstanceLocks or its death, so TearDown releases them before it restores
 * the variable.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/host_instance.h"

namespace {

using host::InstanceLock;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    // Tells an unset variable from an empty one, so that TearDown can unset it again.
    hadOld_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
  }
  void TearDown() override {
    host::ReleaseInstanceLocks();
    if (hadOld_) setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  std::string saved_;
  bool hadOld_ = false;
};

TEST_F(InstanceLockTest, SecondHolderRefusedAndAStaleFileIgnored) {
  std::ofstream("TITLE.lock") << "left behind";  // a lock file whose owner is gone
  EXPECT_EQ(host::AcquireInstanceLock("TITLE"), InstanceLock::Acquired);
  EXPECT_EQ(host::AcquireInstanceLock("TITLE"), InstanceLock::HeldElsewhere);
  EXPECT_EQ(host::AcquireInstanceLock("OTHER"), InstanceLock::Acquired);
  host::ReleaseInstanceLocks();
  EXPECT_EQ(host::AcquireInstanceLock("TITLE"), InstanceLock::Acquired);
}

TEST_F(InstanceLockTest, ReleasedWhenTheOwnerIsKilled) {
  int ready[2], hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports its result through ready, then blocks on hold, to which nothing is
    // written.
    char c = host::AcquireInstanceLock("TITLE") == InstanceLock::Acquired ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(hold[0], &c, 1);  // until killed
    // _exit skips the exit handlers and the test framework's state that the child inherited
    // through fork.
    _exit(0);
  }
  char c = 0;
  // Blocks until the child has tried the lock, so the parent's attempt below cannot come first.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(host::AcquireInstanceLock("TITLE"), InstanceLock::HeldElsewhere);
  kill(child, SIGKILL);
  // kill only sends the signal; after waitpid the child is gone and its descriptors are closed.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(host::AcquireInstanceLock("TITLE"), InstanceLock::Acquired);
  for (int fd : {ready[0], ready[1], hold[0], hold[1]}) close(fd);
}

TEST_F(InstanceLockTest, ASymlinkPlantedAtTheNameIsNotFollowed) {
  std::ofstream("target") << "x";
  std::filesystem::create_symlink("target", "TITLE.lock");
  EXPECT_EQ(host::AcquireInstanceLock("TITLE"), InstanceLock::Unavailable);
}

}  // namespace
