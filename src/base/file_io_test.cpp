#include "base/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/test_folder.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(FileIoTest, ReplacesWholeFileWithExactBytesLeavingNoTemporary) {
  TestFolder dir;
  std::string path = dir / "a.json";
  ASSERT_TRUE(writeFileAtomically(path, "old content that is longer", 0644));
  ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), 0600));
  EXPECT_EQ(*readWholeFile(path), std::string("new\0bytes", 9));
  EXPECT_EQ(std::distance(fs::directory_iterator(fsPath(dir.Path())), fs::directory_iterator()), 1);
}

TEST(FileIoTest, FailureLeavesTheOldFileAndReportsThePath) {
  TestFolder dir;
  std::string missingFolder = dir / "missing/a.json";
  auto written = writeFileAtomically(missingFolder, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().Message().find(missingFolder), std::string::npos);

  auto read = readWholeFile(missingFolder);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().Message(), "open " + missingFolder + ": no such file or directory");
}

TEST(FileIoTest, JapaneseNamesReachTheDiskAsTheyAre) {
  TestFolder dir;
  std::string folder = dir / "日本語のフォルダ/下の階層";
  ASSERT_TRUE(createDirectories(folder));
  ASSERT_TRUE(createDirectories(folder));  // already there: fine
  std::string file = folder + "/データ.json";
  ASSERT_TRUE(writeFileAtomically(file, R"({"名前":"値"})", 0644));
  ASSERT_TRUE(writeFileAtomically(file, R"({"名前":"新しい値"})", 0644));
  EXPECT_EQ(readWholeFile(file).value_or(""), R"({"名前":"新しい値"})");

  // The system lists the same names, and nothing else was left behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fsPath(folder))) names.push_back(utf8Path(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"データ.json"});
  EXPECT_TRUE(fs::is_directory(fsPath(dir / "日本語のフォルダ")));
}

TEST(FileIoTest, UniqueDirectoriesAreNewFoldersNamedAfterThePrefix) {
  TestFolder dir;
  std::string prefix = dir / "実行-";
  auto first = createUniqueDirectory(prefix);
  auto second = createUniqueDirectory(prefix);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const std::string& made : {*first, *second}) {
    EXPECT_EQ(made.substr(0, prefix.size()), prefix);
    EXPECT_EQ(made.size(), prefix.size() + 6) << made;
    EXPECT_TRUE(fs::is_directory(fsPath(made))) << made;
  }

  auto missingParent = createUniqueDirectory(dir / "missing/実行-");
  ASSERT_FALSE(missingParent);
  EXPECT_NE(missingParent.error().Message().find(dir / "missing/実行-"), std::string::npos);
}

TEST(FileIoTest, CreateDirectoriesRefusesAFileInTheWay) {
  TestFolder dir;
  std::string file = dir / "plain";
  ASSERT_TRUE(writeFileAtomically(file, "x", 0644));
  auto made = createDirectories(file);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().Message(), "mkdir " + file + ": not a directory");
  EXPECT_FALSE(createDirectories(file + "/below"));
}

}  // namespace
}  // namespace qm
