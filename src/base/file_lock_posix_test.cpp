/*
 * Tests on POSIX that a lock held by a forked child blocks the parent, and that killing the child
 * frees it. The child reports on a pipe whether it got the lock before the parent tries, so the
 * parent never races the child's Acquire.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_lock.h"
#include "base/test_folder.h"

namespace qm {
namespace {

using std::chrono::milliseconds;

// A child process that takes the lock, says so on a pipe and holds it until killed.
class LockingChild {
 public:
  explicit LockingChild(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      // The child sleeps forever after answering, so the lock is released only when the child is
      // killed and its descriptor closes.
      auto lock = FileLock::Acquire(path, milliseconds(5000));
      char byte = lock ? '1' : '0';
      (void)::write(ready[1], &byte, 1);
      while (true) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // This read blocks until the child answers. If the child dies first, the read hits end of file
    // and locked_ stays false.
    locked_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
    ::close(ready[0]);
  }
  ~LockingChild() { Kill(); }
  LockingChild(const LockingChild&) = delete;
  LockingChild& operator=(const LockingChild&) = delete;

  [[nodiscard]] bool Locked() const { return locked_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Setting pid_ to zero means a second Kill, such as the one from the destructor, signals no
    // process.
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  bool locked_ = false;
};

TEST(FileLockPosixTest, AnotherProcessHoldsTheLockUntilItDies) {
  TestFolder dir;
  std::string path = dir / "run.lock";
  LockingChild child(path);
  ASSERT_TRUE(child.Locked());

  EXPECT_FALSE(FileLock::TryAcquire(path)->has_value());
  auto waited = FileLock::Acquire(path, milliseconds(60));
  ASSERT_FALSE(waited);
  EXPECT_TRUE(waited.error().Is(kErrLockBusy));

  child.Kill();  // a killed holder leaves no stale lock behind
  auto after = FileLock::Acquire(path, milliseconds(2000));
  EXPECT_TRUE(after) << after.error().Message();
}

}  // namespace
}  // namespace qm
