/*
 * Tests programFromAppPaths against App Paths entries written under a key of this process below
 * HKEY_CURRENT_USER. The entries point at a file in a temporary folder whose name is not ASCII.
 * Plain, quoted and REG_EXPAND_SZ values must find the file. A value that names a missing file or
 * a folder, or an entry that does not exist, must give nullopt.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "base/path_text.h"
#include "platform/app_paths.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// App Paths entries of the test's own below HKEY_CURRENT_USER, removed afterwards.
class AppPathsTest : public ::testing::Test {
 protected:
  // Deletes the whole test tree, App Paths subkey included, so no entry outlives the test.
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str()); }

  void set(const std::wstring& program, DWORD type, const std::wstring& value) {
    std::wstring key = keyPath_ + L"\\" + program;
    // The byte count includes the terminating null that REG_SZ data carries.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, type, value.c_str(),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  // The process id keeps test runs that happen at the same time from sharing one key.
  std::wstring root_ = L"Software\\QuillmarshTest-" + std::to_wstring(::GetCurrentProcessId());
  std::wstring keyPath_ = root_ + L"\\App Paths";
  TempDir dir_;
};

TEST_F(AppPathsTest, TheDefaultValueNamesAnExistingProgram) {
  fs::path program = dir_.Path() / L"ブラウザ" / L"msedge.exe";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "x";

  set(L"plain.exe", REG_SZ, program.wstring());
  set(L"quoted.exe", REG_SZ, L"\"" + program.wstring() + L"\"");
  // Only this process's environment gets the variable, and the expanded value is read in this same
  // process.
  ASSERT_EQ(::SetEnvironmentVariableW(L"QM_TEST_BROWSER_DIR", program.parent_path().c_str()), TRUE);
  set(L"expanded.exe", REG_EXPAND_SZ, L"%QM_TEST_BROWSER_DIR%\\msedge.exe");
  set(L"gone.exe", REG_SZ, (dir_.Path() / L"gone.exe").wstring());
  set(L"folder.exe", REG_SZ, dir_.Path().wstring());

  for (const wchar_t* name : {L"plain.exe", L"quoted.exe", L"expanded.exe"}) {
    SCOPED_TRACE(utf8FromPath(name));
    auto found = programFromAppPaths(keyPath_, name);
    ASSERT_TRUE(found);
    // equivalent compares the files rather than the text, since the answer comes back as UTF-8 and
    // may spell the path differently.
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(*found), program));
  }
  for (const wchar_t* name : {L"gone.exe", L"folder.exe", L"missing.exe"}) {
    SCOPED_TRACE(utf8FromPath(name));
    EXPECT_EQ(programFromAppPaths(keyPath_, name), std::nullopt);
  }
}

}  // namespace
}  // namespace qm
