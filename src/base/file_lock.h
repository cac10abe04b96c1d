#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"

namespace qm {

// An advisory lock on a file, shared between the processes that use one data
// folder (the window and a scheduled command-line run). The file is created
// when missing and never removed: removing it could let two processes hold
// locks on two different files of one name. Two holders in one process
// exclude each other like two processes do. Released when the object goes.
// POSIX: flock(2); Windows: LockFileEx on the whole file.
class FileLock {
 public:
  // Waits until the lock is free, at most `wait`; fails with kErrLockBusy
  // when it stays taken, or with the system's error when the file cannot be opened.
  [[nodiscard]] static Result<FileLock> Acquire(const std::string& path, std::chrono::milliseconds wait);
  // Takes the lock only when it is free at once: nullopt when someone holds it.
  [[nodiscard]] static Result<std::optional<FileLock>> TryAcquire(const std::string& path);

  FileLock(FileLock&&) noexcept;
  FileLock& operator=(FileLock&&) noexcept;
  ~FileLock();

  struct Handle;  // the platform's open lock file
  struct HandleCloser {
    void operator()(Handle* handle) const;  // closing the file releases its lock
  };
  using HandlePtr = std::unique_ptr<Handle, HandleCloser>;

 private:
  explicit FileLock(HandlePtr handle);
  // The platform's part: open (creating) the lock file; take its lock, false when another holder has it.
  static Result<HandlePtr> openHandle(const std::string& path);
  static Result<bool> tryLock(Handle& handle, const std::string& path);

  HandlePtr handle_;
};

// What Acquire fails with (`Is`) when another holder kept the lock past the wait.
inline const Error kErrLockBusy{"held by another Quillmarsh program"};

// How long a store waits for another process's write of the same file: far
// longer than any such write takes, short enough that a stuck one is reported.
inline constexpr std::chrono::milliseconds kStoreLockWait{10'000};

}  // namespace qm
