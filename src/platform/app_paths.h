#pragma once

#include <optional>
#include <string>

namespace qm {

// Windows only (app_paths_windows.cpp): where a program is installed as the registry's
// App Paths tell it, the way the shell finds "msedge.exe" without a PATH entry.

// The default value of <keyPath>\<program>, first under HKEY_CURRENT_USER, then under
// HKEY_LOCAL_MACHINE, with environment variables expanded and surrounding quotes removed;
// nullopt when neither names an existing file.
[[nodiscard]] std::optional<std::string> programFromAppPaths(const std::wstring& keyPath, const std::wstring& program);

// The App Paths key that the shell reads.
inline constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// Microsoft Edge's msedge.exe.
[[nodiscard]] inline std::optional<std::string> findEdge() { return programFromAppPaths(kAppPathsKey, L"msedge.exe"); }

}  // namespace qm
