/*
 * The POSIX side of the data-folder choice: the executable's path from /proc/self/exe, the
 * per-user fallback folder from the environment, and a write probe that creates a file and then
 * removes it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_dir.h"
#include "base/file_io.h"

namespace qm {

namespace fs = std::filesystem;

std::optional<std::string> currentExecutablePath() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

std::string userAppDir() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && *configHome != '\0') return (fs::path(configHome) / "Quillmarsh").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return (fs::path(home) / ".config" / "Quillmarsh").string();
  return (fs::path(".") / "Quillmarsh").string();
}

bool canWrite(const std::string& dir) {
  if (!createDirectories(dir)) return false;
  std::string probe = (fs::path(dir) / ".write_test").string();
  // O_TRUNC also empties a probe file left behind earlier; success shows only that a file can be
  // made here.
  int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace qm
