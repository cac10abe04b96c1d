#include <windows.h>

#include <filesystem>
#include <vector>

#include "base/path_text.h"
#include "platform/app_paths.h"

namespace qm {

namespace {

// A path in the registry is short; anything longer is not one.
constexpr DWORD kValueLimit = 32768 * sizeof(wchar_t);

std::optional<std::wstring> defaultValue(HKEY root, const std::wstring& key) {
  DWORD bytes = 0;
  DWORD flags = RRF_RT_REG_SZ;  // also takes REG_EXPAND_SZ, expanded by the call itself
  if (::RegGetValueW(root, key.c_str(), nullptr, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes > kValueLimit) {
    return std::nullopt;
  }
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegGetValueW(root, key.c_str(), nullptr, flags, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(value.data());
  // Some installers write the path in quotes.
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

std::optional<std::string> programFromAppPaths(const std::wstring& keyPath, const std::wstring& program) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    auto path = defaultValue(root, keyPath + L"\\" + program);
    std::error_code error;
    if (path && !path->empty() && std::filesystem::is_regular_file(*path, error)) {
      return utf8FromPath(std::filesystem::path(*path));
    }
  }
  return std::nullopt;
}

}  // namespace qm
