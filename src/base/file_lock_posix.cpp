#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_lock.h"

namespace qm {

struct FileLock::Handle {
  int Fd = -1;
};

void FileLock::HandleCloser::operator()(Handle* handle) const {
  ::close(handle->Fd);  // closing the last descriptor releases the lock
  delete handle;
}

// The descriptor is not inherited by programs started later.
Result<FileLock::HandlePtr> FileLock::openHandle(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  return HandlePtr(new Handle{fd});
}

// flock: two descriptors of one file exclude each other, in one process as in two.
Result<bool> FileLock::tryLock(Handle& handle, const std::string& path) {
  while (::flock(handle.Fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    return std::unexpected(systemError("flock", path, errno));
  }
  return true;
}

}  // namespace qm
