/*
 * Checks expandDir on Windows. The home folder comes from USERPROFILE, set here to a temporary
 * folder with a Japanese name, and results use backslashes. The empty setting resolves to the
 * Downloads known folder, which the test moves by writing the current user's registry value and
 * restores afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/path_text.h"
#include "report/report_paths.h"
#include "testing/environment.h"
#include "testing/temp_dir.h"

namespace qm::report {
namespace {

namespace fs = std::filesystem;

// A name in a folder, with the platform's separator.
std::string in(const fs::path& dir, const std::string& name) { return utf8FromPath(dir / pathFromUtf8(name)); }

TEST(ExpandDirTest, HomeFolderIsTheUserProfileInWindowsForm) {
  TempDir temp;
  const fs::path home = temp.Path() / pathFromUtf8("ユーザー");
  ScopedEnvironmentVariable profile("USERPROFILE", utf8FromPath(home));
  struct Case {
    std::string Configured, Expanded;
  };
  const Case cases[] = {
      {"~/", utf8FromPath(home)},   {"~/レポート", in(home, "レポート")}, {"~/a//b/./c/../d/", in(home, "a\\b\\d")},
      {"~\\reports", "~\\reports"}, {"D:\\reports", "D:\\reports"},
  };
  for (const auto& c : cases) {
    auto expanded = expandDir(c.Configured);
    ASSERT_TRUE(expanded) << c.Configured;
    EXPECT_EQ(*expanded, c.Expanded) << c.Configured;
  }
  // Once USERPROFILE is cleared, "~/x" has no home folder to expand into.
  profile.Set(std::nullopt);
  EXPECT_FALSE(expandDir("~/x"));
}

// The Downloads known folder, wherever the user has moved it: here to a folder
// with a Japanese name, through the registry value that moving it writes.
TEST(ExpandDirTest, EmptyFolderIsTheDownloadsKnownFolder) {
  TempDir temp;
  const fs::path moved = temp.Path() / pathFromUtf8("ダウンロード");
  fs::create_directory(moved);
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  const wchar_t* downloads = L"{374DE290-123F-4565-9164-39C4925E467B}";
  HKEY folders = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &folders, nullptr),
            ERROR_SUCCESS);
  // Room for an earlier value of up to MAX_PATH * 4 wide characters. size starts at that many
  // bytes, the query sets it to the bytes actually read, and the same size is used to write the
  // value back.
  std::wstring earlier(MAX_PATH * 4, L'\0');
  DWORD size = static_cast<DWORD>(earlier.size() * sizeof(wchar_t));
  DWORD type = 0;
  bool hadValue = ::RegQueryValueExW(folders, downloads, nullptr, &type, reinterpret_cast<BYTE*>(earlier.data()),
                                     &size) == ERROR_SUCCESS;
  std::wstring path = moved.wstring();
  ::RegSetValueExW(folders, downloads, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));

  auto expanded = expandDir("");

  // The registry is restored before any assertion, because a failing ASSERT returns at once and
  // would leave the moved folder in place.
  if (hadValue) {
    ::RegSetValueExW(folders, downloads, 0, type, reinterpret_cast<const BYTE*>(earlier.data()), size);
  } else {
    ::RegDeleteValueW(folders, downloads);
  }
  ::RegCloseKey(folders);
  ASSERT_TRUE(expanded) << expanded.error().Message();
  EXPECT_EQ(*expanded, utf8FromPath(moved));
}

}  // namespace
}  // namespace qm::report
