/*
 * Tests on Windows that the file functions take UTF-8 paths with backslashes below a drive letter,
 * and that they refuse a path that is not UTF-8.
 */
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/test_folder.h"

namespace qm {
namespace {

TEST(FileIoWindowsTest, BackslashesSeparateFoldersBelowADrive) {
  TestFolder dir;
  // The folder has to start with a drive letter and ":\", so the backslash paths built below have
  // the usual Windows form.
  ASSERT_EQ(dir.Path().substr(1, 2), ":\\") << dir.Path();
  std::string folder = dir.Path() + "\\一\\二\\三";
  ASSERT_TRUE(createDirectories(folder));
  ASSERT_TRUE(writeFileAtomically(folder + "\\ファイル.txt", "中身", 0644));
  // The read uses '/' separators, so both separators must reach the same file.
  EXPECT_EQ(readWholeFile(dir / "一/二/三/ファイル.txt").value_or(""), "中身");
}

TEST(FileIoWindowsTest, PathsThatAreNotUtf8AreRefused) {
  TestFolder dir;
  std::string path = dir / "bad\xff.json";
  auto written = writeFileAtomically(path, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().Message(), "open " + path + ": invalid argument");
  EXPECT_FALSE(readWholeFile(path));
  EXPECT_FALSE(createDirectories(path));
}

}  // namespace
}  // namespace qm
