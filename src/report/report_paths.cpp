#include "report/report_paths.h"

#include <cstdlib>
#include <filesystem>

#include "base/file_io.h"

namespace qm::report {
namespace {

// Joins and cleans lexically: no "." or ".." steps, no doubled or trailing slash.
std::string joinClean(std::string_view base, std::string_view rest) {
  // Joined as text: a rest that starts with "/" stays below the base.
  std::string text = base.empty() ? std::string(rest) : std::string(base) + "/" + std::string(rest);
  std::string joined = std::filesystem::path(text).lexically_normal().string();
  if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  return joined.empty() ? "." : joined;
}

}  // namespace

Result<std::string> expandDir(std::string_view configured) {
  if (configured.empty()) configured = "~/Downloads";
  if (!configured.starts_with("~/")) return std::string(configured);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::unexpected(Error("$HOME is not defined"));
  return joinClean(home, configured.substr(2));
}

std::string sanitizeFilename(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    if (std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos) c = '_';
  }
  return safe;
}

Result<std::string> uniquePath(const std::string& dir, std::string_view name, std::string_view ext, int maxNumbered) {
  std::string path = joinClean(dir, std::string(name) + std::string(ext));
  if (nothingAt(path)) return path;
  for (int n = 1; n <= maxNumbered; ++n) {
    std::string numbered = joinClean(dir, std::string(name) + "(" + std::to_string(n) + ")" + std::string(ext));
    if (nothingAt(numbered)) return numbered;
  }
  return std::unexpected(Error("空いているファイル名が見つかりません: " + path));
}

}  // namespace qm::report
