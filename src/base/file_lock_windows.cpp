#include <windows.h>

#include "base/file_lock.h"
#include "base/windows_text.h"

namespace qm {

struct FileLock::Handle {
  HANDLE File = INVALID_HANDLE_VALUE;
};

void FileLock::HandleCloser::operator()(Handle* handle) const {
  ::CloseHandle(handle->File);  // closing the handle releases its lock
  delete handle;
}

// Shared, so that other holders can open the file to wait their turn; not
// inherited by programs started later.
Result<FileLock::HandlePtr> FileLock::openHandle(const std::string& path) {
  auto wide = widePath("open", path);
  if (!wide) return std::unexpected(wide.error());
  HANDLE file =
      ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(windowsError("open", path, ::GetLastError()));
  return HandlePtr(new Handle{file});
}

// LockFileEx locks belong to a handle: two handles of one file exclude each other, in one process as in two.
Result<bool> FileLock::tryLock(Handle& handle, const std::string& path) {
  OVERLAPPED whole{};
  if (::LockFileEx(handle.File, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    return true;
  }
  DWORD code = ::GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
  return std::unexpected(windowsError("LockFileEx", path, code));
}

}  // namespace qm
