#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/file_lock.h"

namespace qm {

struct FileLock::Handle {
  int Fd = -1;
  ~Handle() {
    if (Fd >= 0) ::close(Fd);  // closing the last descriptor releases the lock
  }
};

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// Opens (creating) the lock file; the descriptor is not inherited by programs started later.
Result<int> openLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  return fd;
}

// True when taken, false when another holder has it.
Result<bool> tryLock(int fd, const std::string& path) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    return std::unexpected(systemError("flock", path, errno));
  }
  return true;
}

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

Result<std::optional<FileLock>> FileLock::TryAcquire(const std::string& path) {
  auto fd = openLockFile(path);
  if (!fd) return std::unexpected(fd.error());
  auto handle = std::make_unique<Handle>();
  handle->Fd = *fd;
  auto taken = tryLock(handle->Fd, path);
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return std::optional<FileLock>();
  return std::optional<FileLock>(FileLock(std::move(handle)));
}

Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  // Polling rather than a blocking flock: a blocking call could not keep the deadline.
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    auto lock = TryAcquire(path);
    if (!lock) return std::unexpected(lock.error());
    if (*lock) return std::move(**lock);
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(Error::Wrap(path, kErrLockBusy));
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace qm
