/*
 * The platform-independent part of FileLock. TryAcquire makes one attempt: it opens the lock file
 * with the platform's openHandle, then takes the lock with tryLock. A FileLock keeps the handle
 * only when tryLock succeeds. Acquire repeats TryAcquire until a deadline.
 */
#include "base/file_lock.h"

#include <thread>

namespace qm {

FileLock::FileLock(HandlePtr handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

Result<std::optional<FileLock>> FileLock::TryAcquire(const std::string& path) {
  auto handle = openHandle(path);
  if (!handle) return std::unexpected(handle.error());
  auto taken = tryLock(**handle, path);
  if (!taken) return std::unexpected(taken.error());
  // The lock is held elsewhere, so the handle is dropped here and its file is closed.
  if (!*taken) return std::optional<FileLock>();
  return std::optional<FileLock>(FileLock(std::move(*handle)));
}

Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  // Polling rather than a blocking lock call: a blocking call could not keep the deadline.
  constexpr std::chrono::milliseconds kPollInterval{20};
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    auto lock = TryAcquire(path);
    if (!lock) return std::unexpected(lock.error());
    if (*lock) return std::move(**lock);
    // The deadline is checked only after an attempt, so a zero wait still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(Error::Wrap(path, kErrLockBusy));
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace qm
