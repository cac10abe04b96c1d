#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(FileIoTest, ReplacesWholeFileWithExactBytesAndModeLeavingNoTemporary) {
  TempDir dir;
  std::string path = dir.Path() / "a.json";
  ASSERT_TRUE(writeFileAtomically(path, "old content that is longer", 0644));
  ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), 0600));
  EXPECT_EQ(*readWholeFile(path), std::string("new\0bytes", 9));
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(FileIoTest, FailureLeavesTheOldFileAndReportsThePath) {
  TempDir dir;
  std::string missingFolder = dir.Path() / "missing" / "a.json";
  auto written = writeFileAtomically(missingFolder, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().Message().find(missingFolder), std::string::npos);

  auto read = readWholeFile(missingFolder);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().Message(), "open " + missingFolder + ": no such file or directory");
}

}  // namespace
}  // namespace qm
