#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "app/app_dir.h"
#include "base/path_text.h"
#include "testing/environment.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A tree below the user's profile folder (the temporary folder would count as temporary),
// with a Japanese name as many users' folders have.
class WindowsAppDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
    ASSERT_NE(profile, nullptr);
    // The process id keeps concurrent test processes apart, and remove_all first clears any tree a
    // crashed earlier run left behind.
    root_ = fs::path(profile) / (L"品質チェック-" + std::to_wstring(::GetCurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string placeExecutable(const fs::path& folder) {
    fs::create_directories(root_ / folder);
    fs::path exe = root_ / folder / L"Quillmarsh.exe";
    std::ofstream(exe) << "x";
    return utf8FromPath(exe);
  }
  static std::string resolve(const std::string& exe) {
    // The locator always yields the given path, so only that candidate and the APPDATA and
    // current-folder fallbacks are in play.
    return resolveAppDir([&]() -> std::optional<std::string> { return exe; });
  }

  fs::path root_;
  ScopedEnvironmentVariable appData_{"APPDATA", "C:\\users\\someone\\AppData\\Roaming"};
};

TEST_F(WindowsAppDirTest, DataBesideTheExecutableElseAppDataElseTheCurrentFolder) {
  std::string exe = placeExecutable(u8"ツール");
  fs::path data = root_ / u8"ツール" / L"data";
  EXPECT_EQ(resolve(exe), utf8FromPath(data));
  EXPECT_TRUE(fs::is_directory(data));
  // canWrite opens its probe with FILE_FLAG_DELETE_ON_CLOSE, so the folder it created is left
  // empty.
  EXPECT_TRUE(fs::is_empty(data));  // the probe file is gone

  std::string blocked = placeExecutable(u8"読み取り専用");
  // A plain file named data stops the folder from being created, so canWrite fails and resolution
  // falls through to APPDATA.
  std::ofstream(root_ / u8"読み取り専用" / L"data") << "a file where the folder should be";
  EXPECT_EQ(resolve(blocked), "C:\\users\\someone\\AppData\\Roaming\\Quillmarsh");
  EXPECT_EQ(resolve(utf8FromPath(root_ / L"Temp" / L"x" / L"Quillmarsh.exe")),
            "C:\\users\\someone\\AppData\\Roaming\\Quillmarsh");

  appData_.Set(std::nullopt);
  // With APPDATA unset and no executable path, only the current-folder answer remains.
  EXPECT_EQ(resolveAppDir([] { return std::optional<std::string>(); }), ".\\Quillmarsh");
}

TEST(CurrentExecutableTest, NamesThisTestProgram) {
  auto exe = currentExecutablePath();
  ASSERT_TRUE(exe);
  EXPECT_EQ(pathFromUtf8(*exe).filename(), L"qm_app_tests.exe");
  EXPECT_TRUE(pathFromUtf8(*exe).is_absolute());
}

}  // namespace
}  // namespace qm
