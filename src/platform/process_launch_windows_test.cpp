#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/file_io.h"
#include "base/path_text.h"
#include "platform/process_launch.h"
#include "testing/environment.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// "explorer" is the stand-in program (tests/stand_in_program.cpp), found first on the PATH.
class WindowsLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    fs::copy_file(QM_STAND_IN_PATH, bin_ / L"explorer.exe");
  }

  TempDir dir_;
  fs::path bin_ = dir_.Path() / L"bin";
  fs::path record_ = dir_.Path() / L"arguments";
  ScopedEnvironmentVariable path_{"PATH", utf8FromPath(bin_) + ";" + std::getenv("PATH")};
  ScopedEnvironmentVariable recordVariable_{"QM_STAND_IN_RECORD", utf8FromPath(record_)};
};

TEST_F(WindowsLaunchTest, TheFolderIsExplorersOneArgument) {
  // A real folder; Windows allows no quotes in its names, but spaces, "&", "^" and "%" can confuse a command line.
  fs::path folder = dir_.Path() / L"出力 フォルダ" / L"a & b ^ %PATH%";
  fs::create_directories(folder);
  ASSERT_TRUE(showFolder(utf8FromPath(folder)));
  // Not awaited: the record comes later.
  for (int i = 0; i < 500 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readWholeFile(utf8FromPath(record_)), utf8FromPath(folder) + "\n");

  EXPECT_EQ(findProgram("explorer", utf8FromPath(bin_)), utf8FromPath(bin_ / L"explorer.exe"));
  EXPECT_EQ(findProgram("explorer", utf8FromPath(dir_.Path()) + ";" + utf8FromPath(bin_)),
            utf8FromPath(bin_ / L"explorer.exe"));
  EXPECT_EQ(findProgram("no-such-program", utf8FromPath(bin_)), std::nullopt);
}

// Explorer would show another folder instead: what is gone or is now a file is an error.
TEST_F(WindowsLaunchTest, WhatIsNoLongerAFolderIsAnError) {
  ASSERT_TRUE(writeFileAtomically(utf8FromPath(dir_.Path() / L"now-a-file"), "", 0644));
  for (const wchar_t* name : {L"moved-away", L"now-a-file"}) {
    EXPECT_FALSE(showFolder(utf8FromPath(dir_.Path() / name)));
  }
  EXPECT_FALSE(fs::exists(record_));
}

TEST(OpenAddressTest, OnlyWebAddressesReachTheShell) {
  for (const char* address : {"C:\\Windows\\System32\\calc.exe", "file:///C:/Windows/", "javascript:alert(1)"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(openAddress(address));
  }
}

}  // namespace
}  // namespace qm
