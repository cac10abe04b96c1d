/*
 * Checks that an atomic replacement gets the mode that was asked for, not the mode of the file it
 * replaces.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/file_io.h"
#include "base/test_folder.h"

namespace qm {
namespace {

TEST(FileIoPosixTest, ReplacementTakesTheGivenMode) {
  TestFolder dir;
  std::string path = dir / "a.json";
  ASSERT_TRUE(writeFileAtomically(path, "old", 0644));
  ASSERT_TRUE(writeFileAtomically(path, "new", 0600));
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The replacement is a new file created with 0600, so the 0644 of the old one is gone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qm
