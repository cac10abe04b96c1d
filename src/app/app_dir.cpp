#include "app/app_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/build_info.h"
#include "base/file_io.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDevCheckoutMarker = "CMakeLists.txt";
constexpr int kDevCheckoutLevels = 5;

std::string fallbackAppDir() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && *configHome != '\0') return (fs::path(configHome) / "Quillmarsh").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return (fs::path(home) / ".config" / "Quillmarsh").string();
  return (fs::path(".") / "Quillmarsh").string();
}

// The named folders of a path, without the root and without "." or empty parts.
std::vector<std::string> pathNames(const std::string& path) {
  std::vector<std::string> names;
  for (const fs::path& part : fs::path(path).lexically_normal().relative_path()) {
    if (!part.empty() && part != ".") names.push_back(part.string());
  }
  return names;
}

}  // namespace

std::optional<std::string> currentExecutablePath() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

std::string resolveAppDir(const ExecutablePathFn& executablePath) {
  std::optional<std::string> exe = executablePath();
  if (!exe || exe->empty()) return fallbackAppDir();

  std::error_code error;
  fs::path resolved = fs::canonical(*exe, error);
  if (error) resolved = *exe;

  std::string exeDir = resolved.parent_path().string();
  if (isInTempDir(exeDir) || isDevCheckoutDir(exeDir) || isInstalledDir(exeDir, build::kInstallBinDir)) {
    return fallbackAppDir();
  }

  std::string dataDir = (fs::path(exeDir) / "data").string();
  if (canWrite(dataDir)) return dataDir;
  return fallbackAppDir();
}

bool isInTempDir(const std::string& path) {
  std::string normalized = path;
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::transform(normalized.begin(), normalized.end(), normalized.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return normalized.find("/temp/") != std::string::npos || normalized.find("/tmp/") != std::string::npos;
}

bool isDevCheckoutDir(const std::string& path) {
  fs::path dir = path;
  for (int level = 0; level < kDevCheckoutLevels; ++level) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(dir / kDevCheckoutMarker, error))) return true;
    fs::path parent = dir.parent_path();
    if (parent == dir || parent.empty()) return false;
    dir = parent;
  }
  return false;
}

bool isInstalledDir(const std::string& path, const std::string& installBinDir) {
  std::vector<std::string> names = pathNames(path);
  if (fs::path(path).is_absolute() && !names.empty() && names.front() == "usr") return true;
  std::vector<std::string> binNames = pathNames(installBinDir);
  return !binNames.empty() && binNames.size() <= names.size() &&
         std::equal(binNames.rbegin(), binNames.rend(), names.rbegin());
}

bool canWrite(const std::string& dir) {
  if (!createDirectories(dir)) return false;
  std::string probe = (fs::path(dir) / ".write_test").string();
  int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace qm
