#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/app_dir.h"
#include "base/file_io.h"
#include "base/path_text.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// Paths on Windows may be longer than MAX_PATH; the system says when the buffer was short.
constexpr DWORD kLongestPath = 32768;

}  // namespace

std::optional<std::string> currentExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return utf8FromPath(fs::path(std::wstring(buffer.data(), length)));
    if (buffer.size() >= kLongestPath) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::string userAppDir() {
  // The wide environment: a user name in Japanese is common in the folder's path.
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  if (appData != nullptr && *appData != L'\0') return utf8FromPath(fs::path(appData) / L"Quillmarsh");
  return utf8FromPath(fs::path(L".") / L"Quillmarsh");
}

bool canWrite(const std::string& dir) {
  if (!createDirectories(dir)) return false;
  fs::path probe = pathFromUtf8(dir) / L".write_test";
  // Removed by the system when the handle closes.
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace qm
