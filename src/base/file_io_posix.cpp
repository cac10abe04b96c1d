/*
 * Implements the POSIX side of file_io.h. `ReplacingFile::Create` opens a uniquely named temporary
 * next to the target, `Write` appends to it, and `Commit` or `CommitIfFree` fsyncs, closes and
 * renames it into place. The shared `Handle` unlinks the temporary on destruction unless a commit
 * cleared `TempPath`. `renameNoReplace` underlies both the no-replace commit and `renameIfFree`.
 * Directory creation walks the path prefix by prefix, and `readWholeFile` reads in 64 KiB chunks
 * up to a cap.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/file_io.h"
#include "base/random_bytes.h"

namespace qm {
namespace {

// Six random characters of [0-9a-zA-Z].
std::string randomSuffix() {
  static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned char raw[6];
  fillRandomBytes(raw);
  std::string suffix;
  // Each byte is reduced modulo 62 into the 62-character alphabet, which gives the six
  // alphanumerics that `isTemporaryName` expects.
  for (unsigned char byte : raw) suffix += kAlphabet[byte % kAlphabet.size()];
  return suffix;
}

// Renames `from` to `to` unless something is at `to`: 0, EEXIST or the failure's errno.
int renameNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the kernel fail with EEXIST when anything, a folder included, is at
  // `to`.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS means the flag or the call is unsupported. Any other errno, EEXIST included,
  // is the answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a new link is only made where nothing is.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// True when renamed, false when `to` was taken.
Result<bool> renamedOrTaken(int code, const std::string& path) {
  // EEXIST is an expected outcome, not an error, so a caller can try another name.
  if (code == EEXIST) return false;
  if (code != 0) return std::unexpected(systemError("rename", path, code));
  return true;
}

}  // namespace

struct ReplacingFile::Handle {
  int Fd = -1;
  std::string Path;  // the file to replace
  std::string TempPath;
  ~Handle() {
    if (Fd >= 0) ::close(Fd);
    // When no commit has cleared `TempPath`, the temporary is still there and is removed here.
    if (!TempPath.empty()) ::unlink(TempPath.c_str());
  }

  // Flushes the bytes to the disk and closes the file, once.
  Status Close() {
    if (Fd < 0) return {};
    // fsync runs before close and rename, so the renamed file already has its bytes on disk. On
    // failure `Fd` stays open, and the destructor closes it.
    if (::fsync(Fd) != 0) return std::unexpected(systemError("sync", Path, errno));
    // `Fd` is reset before close reports, so a second `Close` or the destructor never closes the
    // descriptor again, even when close fails.
    if (::close(std::exchange(Fd, -1)) != 0) return std::unexpected(systemError("close", Path, errno));
    return {};
  }
};

// Defined where the platform's handle is complete.
ReplacingFile::ReplacingFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ReplacingFile::ReplacingFile(ReplacingFile&&) noexcept = default;
ReplacingFile& ReplacingFile::operator=(ReplacingFile&&) noexcept = default;
ReplacingFile::~ReplacingFile() = default;

Result<ReplacingFile> ReplacingFile::Create(const std::string& path, std::optional<mode_t> mode) {
  auto handle = std::make_unique<Handle>();
  handle->Path = path;
  // Tries up to 100 fresh names. O_EXCL never opens an existing file, so a taken name only moves
  // on to the next attempt.
  for (int attempt = 0; attempt < 100 && handle->Fd < 0; ++attempt) {
    handle->TempPath = path + std::string(kTemporaryInfix) + randomSuffix();
    handle->Fd = ::open(handle->TempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Any failure other than a taken name, such as a missing folder, ends the attempts at once.
    if (handle->Fd < 0 && errno != EEXIST) break;
  }
  if (handle->Fd < 0) {
    int saved = errno;
    // `TempPath` may name a file that belongs to someone else, the last one found taken. Clearing
    // it stops the destructor from unlinking that file.
    handle->TempPath.clear();
    return std::unexpected(systemError("open", path, saved));
  }
  // fchmod sets the exact mode, ignoring the umask that the 0666 in `open` went through. If it
  // fails, the handle's destructor removes the temporary.
  if (mode && ::fchmod(handle->Fd, *mode) != 0) return std::unexpected(systemError("chmod", path, errno));
  return ReplacingFile(std::move(handle));
}

Status ReplacingFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // `write` may accept only part of the buffer. The loop drops what was written and retries
    // after an interrupted call.
    ssize_t written = ::write(handle_->Fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("write", handle_->Path, errno));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Status ReplacingFile::Commit() {
  Handle& h = *handle_;
  if (auto closed = h.Close(); !closed) return closed;
  // rename replaces `Path` in one step. If it fails, `TempPath` is kept, so the temporary is still
  // removed later.
  if (::rename(h.TempPath.c_str(), h.Path.c_str()) != 0) return std::unexpected(systemError("rename", h.Path, errno));
  // The temporary now lives at `Path`, so the destructor must not unlink this name.
  h.TempPath.clear();
  return {};
}

Result<bool> ReplacingFile::CommitIfFree(const std::string& to) {
  Handle& h = *handle_;
  // After one call, `Close` is a no-op, so calling `CommitIfFree` again with another name goes
  // straight to the rename.
  if (auto closed = h.Close(); !closed) return std::unexpected(closed.error());
  auto renamed = renamedOrTaken(renameNoReplace(h.TempPath, to), to);
  // When the name is taken or an error occurs, the temporary stays in place and still belongs to
  // this object.
  if (renamed && *renamed) h.TempPath.clear();
  return renamed;
}

Result<bool> renameIfFree(const std::string& from, const std::string& to) {
  // The error names `from` here, while `CommitIfFree` names `to`.
  return renamedOrTaken(renameNoReplace(from, to), from);
}

Status createDirectories(const std::string& path) {
  std::string prefix;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // The search starts after `pos`, so a leading '/' does not yield an empty first prefix.
    // Example: "/a/b" gives "/a", then "/a/b", because substr with npos takes the whole string.
    pos = path.find('/', pos + 1);
    prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "/") continue;
    // EEXIST is accepted even when a file occupies the name. A file partway along makes the next
    // mkdir fail with ENOTDIR, and a file at the end is caught below.
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
      return std::unexpected(systemError("mkdir", prefix, errno));
  }
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(systemError("mkdir", path, errno));
  // Reports a file at `path` as "mkdir <path>: not a directory".
  if (!S_ISDIR(info.st_mode)) return std::unexpected(systemError("mkdir", path, ENOTDIR));
  return {};
}

Result<std::string> createUniqueDirectory(const std::string& prefix) {
  std::string path = prefix + "XXXXXX";
  // mkdtemp replaces the trailing six X's in place and creates the folder, with mode 0700 under
  // POSIX.
  if (::mkdtemp(path.data()) == nullptr) return std::unexpected(systemError("mkdir", path, errno));
  return path;
}

Result<std::string> readWholeFile(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  std::string content;
  struct stat info{};
  // The size is only a hint for reserving. Reading goes on until end of file, so a file that grows
  // or shrinks meanwhile is still read correctly.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    content.reserve(std::min(static_cast<size_t>(info.st_size), maxBytes));
  }
  char buffer[65536];
  for (;;) {
    // Reading a folder fails here with EISDIR, which gives "read <path>: is a directory".
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return std::unexpected(systemError("read", path, saved));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    // Checked after each chunk, so at most one 64 KiB buffer past the cap is read. Example: 200000
    // bytes with a cap of 199999 reads 196608 in three chunks, then 3392 more, reaching 200000 and
    // failing.
    if (content.size() > maxBytes) {
      ::close(fd);
      return std::unexpected(fileTooLarge(path));
    }
  }
  ::close(fd);
  return content;
}

}  // namespace qm
