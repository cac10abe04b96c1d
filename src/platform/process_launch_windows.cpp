#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <filesystem>

#include "base/path_text.h"
#include "base/utf8.h"
#include "base/windows_text.h"
#include "platform/bridge_core.h"
#include "platform/child_process.h"
#include "platform/process_launch.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

bool isProgramFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The program's path with ".exe" added when the name has no extension of its own.
std::optional<std::string> programAt(const fs::path& path) {
  if (isProgramFile(path)) return utf8FromPath(path);
  fs::path withExe = path;
  withExe += L".exe";
  if (!path.has_extension() && isProgramFile(withExe)) return utf8FromPath(withExe);
  return std::nullopt;
}

std::string environmentPath() {
  const wchar_t* path = ::_wgetenv(L"PATH");
  return path != nullptr ? utf8FromPath(fs::path(path)) : std::string();
}

}  // namespace

std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath) {
  if (program.find_first_of("/\\") != std::string_view::npos) return programAt(pathFromUtf8(program));
  while (true) {
    size_t separator = searchPath.find(';');
    std::string_view dir = searchPath.substr(0, separator);
    if (!dir.empty()) {
      if (auto found = programAt(pathFromUtf8(dir) / pathFromUtf8(program))) return found;
    }
    if (separator == std::string_view::npos) return std::nullopt;
    searchPath.remove_prefix(separator + 1);
  }
}

Status launchDetached(std::string_view program, const std::string& argument) {
  // The PATH only, never the current folder, which CreateProcessW would search first.
  auto path = findProgram(program, environmentPath());
  if (!path) return std::unexpected(systemError("start", program, ENOENT));
  // Not awaited: the program runs on by itself once its handle goes.
  auto started = ChildProcess::Start(*path, {argument});
  if (!started) return std::unexpected(started.error());
  return {};
}

Status showFolder(const std::string& path) {
  Result<fs::path> folder = folderToShow(pathFromUtf8(path), path);
  if (!folder) return std::unexpected(folder.error());
  return launchDetached("explorer", utf8FromPath(*folder));
}

Status openAddress(const std::string& url) {
  if (!isWebAddress(url)) return std::unexpected(Error("開けないアドレスです: " + url));
  auto wide = utf8ToUtf16(url);
  if (!wide) return std::unexpected(systemError("open", url, EINVAL));
  std::wstring address(wide->begin(), wide->end());
  // Values above 32 mean success.
  auto result =
      reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return std::unexpected(windowsError("open", url, static_cast<unsigned long>(::GetLastError())));
  return {};
}

}  // namespace qm
