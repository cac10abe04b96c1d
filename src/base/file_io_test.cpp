/*
 * Exercises the file_io.h functions on real files in a throwaway folder. The tests cover exact
 * replacement, commits that never overwrite, errors that name the path, the read cap, the
 * stale-temporary sweep, non-ASCII names, unique folders, and files or folders standing in the
 * way.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
  // The embedded NUL and the shorter length show that the bytes are written in full and that the
  // old, longer content is fully replaced.
  ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), 0600));
  EXPECT_EQ(*readWholeFile(path), std::string("new\0bytes", 9));
  // A single entry means the temporary did not outlive the commit.
  EXPECT_EQ(std::distance(fs::directory_iterator(pathFromUtf8(dir.Path())), fs::directory_iterator()), 1);
}

// A file committed only where nothing is: a taken name is left as it is, and the
// file can go to another name.
TEST(FileIoTest, CommitIfFreeNeverReplacesAndKeepsTheFileForAnotherName) {
  TestFolder dir;
  ASSERT_TRUE(writeFileAtomically(dir / "a.csv", "first", 0644));
  ASSERT_TRUE(createDirectories(dir / "b.csv"));
  auto file = ReplacingFile::Create(dir / "a.csv");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("second"));
  // "a.csv" is an existing file, so it is left as it is.
  EXPECT_EQ(file->CommitIfFree(dir / "a.csv"), false);
  // A folder occupies the name too, so it also counts as taken.
  EXPECT_EQ(file->CommitIfFree(dir / "b.csv"), false);
  EXPECT_EQ(file->CommitIfFree(dir / "c.csv"), true);
  EXPECT_EQ(*readWholeFile(dir / "a.csv"), "first");
  EXPECT_EQ(*readWholeFile(dir / "c.csv"), "second");
  // The three entries are a.csv, the folder b.csv and c.csv. The committed temporary no longer
  // exists under its own name.
  EXPECT_EQ(std::distance(fs::directory_iterator(pathFromUtf8(dir.Path())), fs::directory_iterator()), 3);

  auto below = ReplacingFile::Create(dir / "d.csv");
  ASSERT_TRUE(below);
  auto failed = below->CommitIfFree(dir / "a.csv/d.csv");
  ASSERT_FALSE(failed);  // a file where a folder should be: no name is free there, and none is taken
  // The error names the destination, `to`, not the temporary.
  EXPECT_NE(failed.error().Message().find(dir / "a.csv/d.csv"), std::string::npos) << failed.error().Message();
}

TEST(FileIoTest, FailureLeavesTheOldFileAndReportsThePath) {
  TestFolder dir;
  std::string missingFolder = dir / "missing/a.json";
  // Creating the temporary fails because its folder is missing. The message names the target path,
  // not the temporary's random name.
  auto written = writeFileAtomically(missingFolder, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().Message().find(missingFolder), std::string::npos);

  auto read = readWholeFile(missingFolder);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().Message(), "open " + missingFolder + ": no such file or directory");
}

TEST(FileIoTest, ReadingStopsAtTheCap) {
  TestFolder dir;
  std::string path = dir / "big.json";
  ASSERT_TRUE(writeFileAtomically(path, std::string(200'000, 'x'), 0644));
  // A cap equal to the size passes, because the check fails only when more bytes than the cap have
  // arrived.
  EXPECT_EQ(readWholeFile(path, 200'000).value_or("").size(), 200'000u);
  auto over = readWholeFile(path, 199'999);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().Message(), "read " + path + ": file too large");
}

TEST(FileIoTest, StaleTemporariesAreRemovedAndNothingElse) {
  TestFolder dir;
  // The kept names are an ordinary file, suffixes of five and seven characters, and a name with
  // nothing before the infix. None of them matches the temporary pattern.
  const std::vector<std::string> kept = {"a.json", "a.json.tmp-12345", "a.json.tmp-1234567", ".tmp-abcdef"};
  const std::string fresh = "fresh.json.tmp-Ab12Cd";
  const std::vector<std::string> stale = {"a.json.tmp-Ab12Cd", "run_history.json.tmp-zzzzzz"};
  auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const auto& name : kept) ASSERT_TRUE(writeFileAtomically(dir / name, "x", 0644));
  for (const auto& name : stale) ASSERT_TRUE(writeFileAtomically(dir / name, "x", 0644));
  ASSERT_TRUE(writeFileAtomically(dir / fresh, "x", 0644));
  for (const auto& name : kept) fs::last_write_time(pathFromUtf8(dir / name), old);
  for (const auto& name : stale) fs::last_write_time(pathFromUtf8(dir / name), old);
  // A folder with a temporary-style name is never removed, because only regular files qualify.
  ASSERT_TRUE(createDirectories(dir / "folder.tmp-abcdef"));
  auto namesLeft = [&] {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(pathFromUtf8(dir.Path())))
      left.push_back(utf8FromPath(entry.path().filename()));
    std::ranges::sort(left);
    return left;
  };
  std::vector<std::string> expected = kept;
  expected.push_back("folder.tmp-abcdef");

  // Only the old ones go.
  removeStaleTemporaries(dir.Path(), std::chrono::seconds(60));
  // The fresh file is younger than 60 seconds, so the first sweep keeps it. Only the two stale
  // files leave `expected`.
  expected.push_back(fresh);
  std::ranges::sort(expected);
  EXPECT_EQ(namesLeft(), expected);

  // With no minimum age the fresh one goes too; a folder never does.
  removeStaleTemporaries(dir.Path(), std::chrono::seconds(0));
  std::erase(expected, fresh);
  EXPECT_EQ(namesLeft(), expected);

  // A missing folder makes the listing fail, and the sweep returns without error.
  removeStaleTemporaries(dir / "missing", std::chrono::seconds(60));  // no folder: nothing to do
}

TEST(FileIoTest, JapaneseNamesReachTheDiskAsTheyAre) {
  TestFolder dir;
  std::string folder = dir / "日本語のフォルダ/下の階層";
  ASSERT_TRUE(createDirectories(folder));
  // A second call finds every level already present, which counts as success.
  ASSERT_TRUE(createDirectories(folder));  // already there: fine
  std::string file = folder + "/データ.json";
  ASSERT_TRUE(writeFileAtomically(file, R"({"名前":"値"})", 0644));
  ASSERT_TRUE(writeFileAtomically(file, R"({"名前":"新しい値"})", 0644));
  EXPECT_EQ(readWholeFile(file).value_or(""), R"({"名前":"新しい値"})");

  // The system lists the same names, and nothing else was left behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(pathFromUtf8(folder)))
    names.push_back(utf8FromPath(entry.path().filename()));
  // The replaced file is the only entry. No temporary is left behind after two replacements.
  EXPECT_EQ(names, std::vector<std::string>{"データ.json"});
  EXPECT_TRUE(fs::is_directory(pathFromUtf8(dir / "日本語のフォルダ")));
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
    // Each name is the prefix plus exactly six generated characters.
    EXPECT_EQ(made.size(), prefix.size() + 6) << made;
    EXPECT_TRUE(fs::is_directory(pathFromUtf8(made))) << made;
  }

  auto missingParent = createUniqueDirectory(dir / "missing/実行-");
  ASSERT_FALSE(missingParent);
  // The error message includes the requested prefix.
  EXPECT_NE(missingParent.error().Message().find(dir / "missing/実行-"), std::string::npos);
}

TEST(FileIoTest, CreateDirectoriesRefusesAFileInTheWay) {
  TestFolder dir;
  std::string file = dir / "plain";
  ASSERT_TRUE(writeFileAtomically(file, "x", 0644));
  auto made = createDirectories(file);
  ASSERT_FALSE(made);
  // The file is at the end of the path, so it fails the final type check.
  EXPECT_EQ(made.error().Message(), "mkdir " + file + ": not a directory");
  auto below = createDirectories(file + "/below");
  ASSERT_FALSE(below);
  // The file is partway along, so creating the level below it fails.
  EXPECT_NE(below.error().Message().find(": not a directory"), std::string::npos) << below.error().Message();
}

TEST(FileIoTest, ReadingAFolderSaysItIsOne) {
  TestFolder dir;
  auto read = readWholeFile(dir.Path());
  ASSERT_FALSE(read);
  // On both platforms a folder is reported as "is a directory".
  EXPECT_NE(read.error().Message().find(dir.Path() + ": is a directory"), std::string::npos) << read.error().Message();
}

}  // namespace
}  // namespace qm
