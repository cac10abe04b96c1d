/*
 * Tests sanitizeFilename and placeUnderFreeName on every platform. The cut cases check the byte
 * limit against characters of one, three and four UTF-8 bytes. recording() replaces real file
 * placement, so a test can script which names are taken and see the order in which paths are
 * tried.
 */
#include "report/report_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/path_text.h"

namespace qm::report {
namespace {

// A name in a folder, with the platform's separator.
std::string in(const std::string& dir, const std::string& name) {
  return utf8FromPath(pathFromUtf8(dir) / pathFromUtf8(name));
}

TEST(SanitizeFilenameTest, ReplacesTheTenCharacters) {
  EXPECT_EQ(sanitizeFilename("/\\:*?\"<>| "), "__________");
  EXPECT_EQ(sanitizeFilename("サイト 本番.v2"), "サイト_本番.v2");
  // Blanks at either end are replaced like any other blank; nothing is trimmed.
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

// A `place` that records the paths it is asked for and answers from `answers` in turn.
PlaceAt recording(std::vector<std::string>& tried, std::vector<Result<bool>> answers) {
  return [&tried, answers](const std::string& path) {
    tried.push_back(path);
    // Once the answers run out, the last one repeats, so {false} answers false to every try. tried
    // is held by reference and must outlive the returned function.
    return answers[std::min(tried.size(), answers.size()) - 1];
  };
}

TEST(PlaceUnderFreeNameTest, TakenNamesAreNumbered) {
  std::vector<std::string> tried;
  EXPECT_EQ(*placeUnderFreeName("out", "r", ".csv", recording(tried, {true})), in("out", "r.csv"));
  tried.clear();
  // The trailing slash in "out/" is cleaned away, so the paths match those built from "out".
  EXPECT_EQ(*placeUnderFreeName("out/", "r", ".csv", recording(tried, {false, false, true})), in("out", "r(2).csv"));
  EXPECT_EQ(tried, (std::vector{in("out", "r.csv"), in("out", "r(1).csv"), in("out", "r(2).csv")}));
}

TEST(PlaceUnderFreeNameTest, AFailureOtherThanTakenEndsTheSearch) {
  std::vector<std::string> tried;
  auto placed = placeUnderFreeName("out", "r", ".csv", recording(tried, {false, std::unexpected(Error("too long"))}));
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().Message(), "too long");
  EXPECT_EQ(tried.size(), 2u);
}

TEST(PlaceUnderFreeNameTest, GivesUpAfterTheLastNumberedName) {
  std::vector<std::string> tried;
  // With maxNumbered 3, four paths are tried: "r.csv" and then "r(1)" to "r(3)".
  auto placed = placeUnderFreeName("out", "r", ".csv", recording(tried, {false}), 3);
  ASSERT_FALSE(placed);
  EXPECT_NE(placed.error().Message().find(in("out", "r.csv")), std::string::npos) << placed.error().Message();
  EXPECT_EQ(tried.back(), in("out", "r(3).csv"));
}

}  // namespace
}  // namespace qm::report
