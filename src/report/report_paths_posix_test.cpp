/*
 * Checks expandDir on POSIX with a fixed $HOME: the empty setting gives the Downloads folder, "~/"
 * is joined with the home folder and cleaned, and every other form is left as written. With HOME
 * unset, only the forms that need it fail.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/file_io.h"
#include "report/report_paths.h"
#include "testing/environment.h"
#include "testing/temp_dir.h"

namespace qm::report {
namespace {

TEST(ExpandDirTest, HomeFolderAndDefaults) {
  ScopedEnvironmentVariable home("HOME", "/home/tester");
  struct Case {
    std::string Configured, Expanded;
  };
  // Only a leading "~/" expands. "~", "~\\" and "~user" are kept exactly as written, and so are
  // relative and absolute paths, including a trailing slash.
  const Case cases[] = {
      {"", "/home/tester/Downloads"},
      {"~/", "/home/tester"},
      {"~/reports", "/home/tester/reports"},
      {"~/a//b/./c/../d/", "/home/tester/a/b/d"},
      {"~//srv/reports", "/home/tester/srv/reports"},  // still inside the home folder
      {"~/../../..", "/"},
      {"~", "~"},
      {"~\\reports", "~\\reports"},
      {"~user/x", "~user/x"},
      {"relative/dir", "relative/dir"},
      {"/srv/reports/", "/srv/reports/"},
  };
  for (const auto& c : cases) {
    auto expanded = expandDir(c.Configured);
    ASSERT_TRUE(expanded) << c.Configured;
    EXPECT_EQ(*expanded, c.Expanded) << c.Configured;
  }
}

TEST(ExpandDirTest, UnknownHomeFolderFailsOnlyWhereItIsNeeded) {
  ScopedEnvironmentVariable home("HOME", std::nullopt);
  EXPECT_FALSE(expandDir("~/x"));
  EXPECT_FALSE(expandDir(""));
  EXPECT_EQ(*expandDir("/srv/reports"), "/srv/reports");
}

}  // namespace
}  // namespace qm::report
