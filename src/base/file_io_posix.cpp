#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/file_io.h"

namespace qm {
namespace {

// Closes the descriptor and removes the temporary file unless released.
struct TempFile {
  int Fd = -1;
  std::string Path;
  ~TempFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Path.empty()) ::unlink(Path.c_str());
  }
};

}  // namespace

Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  TempFile temp;
  std::string pattern = path + std::string(kTemporaryInfix) + "XXXXXX";
  temp.Fd = ::mkstemp(pattern.data());
  if (temp.Fd < 0) return std::unexpected(systemError("open", path, errno));
  temp.Path = pattern;

  if (::fchmod(temp.Fd, mode) != 0) return std::unexpected(systemError("chmod", path, errno));
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(temp.Fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("write", path, errno));
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::fsync(temp.Fd) != 0) return std::unexpected(systemError("sync", path, errno));
  int fd = temp.Fd;
  temp.Fd = -1;
  if (::close(fd) != 0) return std::unexpected(systemError("close", path, errno));
  if (::rename(temp.Path.c_str(), path.c_str()) != 0) return std::unexpected(systemError("rename", path, errno));
  temp.Path.clear();
  return {};
}

Result<bool> renameIfFree(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  return std::unexpected(systemError("rename", from, errno));
}

Status createDirectories(const std::string& path) {
  std::string prefix;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "/") continue;
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
      return std::unexpected(systemError("mkdir", prefix, errno));
  }
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(systemError("mkdir", path, errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(systemError("mkdir", path, ENOTDIR));
  return {};
}

Result<std::string> createUniqueDirectory(const std::string& prefix) {
  std::string path = prefix + "XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) return std::unexpected(systemError("mkdir", path, errno));
  return path;
}

Result<std::string> readWholeFile(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  std::string content;
  struct stat info{};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    content.reserve(std::min(static_cast<size_t>(info.st_size), maxBytes));
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return std::unexpected(systemError("read", path, saved));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    if (content.size() > maxBytes) {
      ::close(fd);
      return std::unexpected(fileTooLarge(path));
    }
  }
  ::close(fd);
  return content;
}

}  // namespace qm
