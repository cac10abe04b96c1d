/*
 * Checks parseMediaType against a table of accepted and rejected Content-Type values, comparing
 * only the essence of each accepted one. A separate test checks the full parameter list of one
 * value with escapes.
 */
#include "checker/media_type.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct ParseCase {
  const char* Value;
  const char* Essence;  // nullptr: does not parse
};

class MediaTypeParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(MediaTypeParseTest, ParsesOrRejects) {
  auto media = parseMediaType(GetParam().Value);
  if (GetParam().Essence == nullptr) {
    EXPECT_FALSE(media.has_value()) << media->Essence();
  } else {
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->Essence(), GetParam().Essence);
  }
}

// The rejected rows cover a missing part, blanks beside '/' or '=', trailing text, an unclosed
// quote, a list of two types and non-ASCII bytes in the subtype. The accepted rows include a ';'
// inside a quoted value and empty parameters.
INSTANTIATE_TEST_SUITE_P(
    Values, MediaTypeParseTest,
    testing::Values(ParseCase{"text/html", "text/html"}, ParseCase{"TEXT/HTML; Charset=UTF-8", "text/html"},
                    ParseCase{"  text/html ; charset=utf-8  ", "text/html"},
                    ParseCase{"text/html;charset=\"utf-8\"", "text/html"},
                    ParseCase{"text/html; a=\"x;y=z\"; b=1", "text/html"}, ParseCase{"text/html;", "text/html"},
                    ParseCase{"text/html;;charset=utf-8", "text/html"},
                    ParseCase{"application/xhtml+xml", "application/xhtml+xml"}, ParseCase{"", nullptr},
                    ParseCase{"text", nullptr}, ParseCase{"text/", nullptr}, ParseCase{"/html", nullptr},
                    ParseCase{"text /html", nullptr}, ParseCase{"text/html garbage", nullptr},
                    ParseCase{"text/html; charset", nullptr}, ParseCase{"text/html; charset=", nullptr},
                    ParseCase{"text/html; charset = utf-8", nullptr}, ParseCase{"text/html; charset=\"utf-8", nullptr},
                    ParseCase{"text/html, text/plain", nullptr}, ParseCase{"text/h\xc3\xa9ml", nullptr}));

TEST(MediaTypeTest, KeepsParametersWithLowerCaseNamesAndUnquotedValues) {
  auto media = parseMediaType(R"(Text/HTML; Charset=UTF-8; title="a \"b\" c;d\\e")");
  ASSERT_TRUE(media.has_value());
  EXPECT_EQ(media->Type, "text");
  EXPECT_EQ(media->Subtype, "html");
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(media->Parameters, (Parameters{{"charset", "UTF-8"}, {"title", R"(a "b" c;d\e)"}}));
}

}  // namespace
}  // namespace qm
