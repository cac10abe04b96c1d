/*
 * Chooses the data folder: resolveAppDir resolves symbolic links in the executable's path, then
 * uses userAppDir when the executable's folder looks temporary, lies in a development checkout or
 * an installed layout, or when "data" beside it cannot be written. The three folder checks are
 * plain path tests that resolveAppDir runs in that order.
 */
#include "app/app_dir.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "app/build_info.h"
#include "base/path_text.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDevCheckoutMarker = "CMakeLists.txt";
// Five levels are the executable's own folder and its four nearest ancestors.
constexpr int kDevCheckoutLevels = 5;

// The named folders of a path, without the root and without "." or empty parts.
std::vector<std::string> pathNames(const std::string& path) {
  std::vector<std::string> names;
  for (const fs::path& part : pathFromUtf8(path).lexically_normal().relative_path()) {
    if (!part.empty() && part != ".") names.push_back(utf8FromPath(part));
  }
  return names;
}

}  // namespace

std::string resolveAppDir(const ExecutablePathFn& executablePath) {
  std::optional<std::string> exe = executablePath();
  if (!exe || exe->empty()) return userAppDir();

  std::error_code error;
  // When the path cannot be resolved, it is used as given, so the folder checks still run on it.
  fs::path resolved = fs::canonical(pathFromUtf8(*exe), error);
  if (error) resolved = pathFromUtf8(*exe);

  std::string exeDir = utf8FromPath(resolved.parent_path());
  if (isInTempDir(exeDir) || isDevCheckoutDir(exeDir) || isInstalledDir(exeDir, build::kInstallBinDir)) {
    return userAppDir();
  }

  std::string dataDir = utf8FromPath(resolved.parent_path() / "data");
  if (canWrite(dataDir)) return dataDir;
  return userAppDir();
}

bool isInTempDir(const std::string& path) {
  std::string normalized = path;
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::transform(normalized.begin(), normalized.end(), normalized.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A separator is needed on both sides, so "/mytemp/" does not match. "C:\Users\a\Temp\x" becomes
  // "c:/users/a/temp/x" and matches.
  return normalized.find("/temp/") != std::string::npos || normalized.find("/tmp/") != std::string::npos;
}

bool isDevCheckoutDir(const std::string& path) {
  fs::path dir = pathFromUtf8(path);
  for (int level = 0; level < kDevCheckoutLevels; ++level) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(dir / kDevCheckoutMarker, error))) return true;
    fs::path parent = dir.parent_path();
    // Stops at the root, whose parent is itself, or where a relative path has no parent left.
    if (parent == dir || parent.empty()) return false;
    dir = parent;
  }
  return false;
}

bool isInstalledDir(const std::string& path, const std::string& installBinDir) {
  std::vector<std::string> names = pathNames(path);
  if (pathFromUtf8(path).is_absolute() && !names.empty() && names.front() == "usr") return true;
  std::vector<std::string> binNames = pathNames(installBinDir);
  // Compares names from the end, so "/home/a/root/opt/qm/bin" matches "/opt/qm/bin". An empty
  // installBinDir matches nothing.
  return !binNames.empty() && binNames.size() <= names.size() &&
         std::equal(binNames.rbegin(), binNames.rend(), names.rbegin());
}

}  // namespace qm
