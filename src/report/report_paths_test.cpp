#include "report/report_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "base/path_text.h"
#include "testing/temp_dir.h"

namespace qm::report {
namespace {

namespace fs = std::filesystem;

// A name in a folder, with the platform's separator.
std::string in(const std::string& dir, const std::string& name) {
  return utf8FromPath(pathFromUtf8(dir) / pathFromUtf8(name));
}

TEST(SanitizeFilenameTest, ReplacesTheTenCharacters) {
  EXPECT_EQ(sanitizeFilename("/\\:*?\"<>| "), "__________");
  EXPECT_EQ(sanitizeFilename("サイト 本番.v2"), "サイト_本番.v2");
  EXPECT_EQ(sanitizeFilename("  trimmed? no  "), "__trimmed__no__");
  EXPECT_EQ(sanitizeFilename(""), "");
}

// A long name is cut to kMaxNameBytes, never inside a character.
TEST(SanitizeFilenameTest, CutsLongNamesOnACharacterBoundary) {
  auto repeated = [](std::string_view piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  struct Case {
    std::string Name;
    std::string Safe;
  } cases[] = {
      {repeated("a", kMaxNameBytes), repeated("a", kMaxNameBytes)},
      {repeated("a", kMaxNameBytes + 1), repeated("a", kMaxNameBytes)},
      {repeated(" ", 300), repeated("_", kMaxNameBytes)},
      {repeated("あ", 90), repeated("あ", kMaxNameBytes / 3)},
      {"a" + repeated("あ", 90), "a" + repeated("あ", (kMaxNameBytes - 1) / 3)},
      {repeated("😀", 60), repeated("😀", kMaxNameBytes / 4)},
      {"ab" + repeated("😀", 60), "ab" + repeated("😀", (kMaxNameBytes - 2) / 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeFilename(c.Name), c.Safe) << c.Name;
}

TEST(UniquePathTest, NumbersTakenNames) {
  TempDir temp;
  const std::string dir = utf8FromPath(temp.Path());
  EXPECT_EQ(*uniquePath(dir, "r", ".csv"), in(dir, "r.csv"));
  ASSERT_TRUE(writeFileAtomically(in(dir, "r.csv"), "", 0644));
  fs::create_directory(temp.Path() / "r(1).csv");  // a folder takes a name too
  EXPECT_EQ(*uniquePath(dir, "r", ".csv"), in(dir, "r(2).csv"));
  EXPECT_EQ(*uniquePath(dir + "/", "r", ".csv"), in(dir, "r(2).csv"));
}

}  // namespace
}  // namespace qm::report
