/*
 * Checks parseWebOptions on both option forms, on values it must refuse, and on an empty data
 * folder, which must fail with its own message.
 */
#include "platform/web_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

// Takes a vector so tests can pass brace lists; it converts to the span the parser reads.
Result<WebOptions> parse(std::vector<std::string_view> args) { return parseWebOptions(args); }

TEST(WebOptionsTest, ReadsEveryOptionInBothForms) {
  EXPECT_EQ(*parse({}), WebOptions{});
  auto options = parse({"--port", "8123", "--data-dir", "/tmp/q data", "--feedback-url", "http://127.0.0.1:9/f"});
  ASSERT_TRUE(options);
  EXPECT_EQ(*options, (WebOptions{8123, "/tmp/q data", "http://127.0.0.1:9/f"}));
  options = parse({"--port=0", "--data-dir=/d=e"});
  ASSERT_TRUE(options);
  EXPECT_EQ(*options, (WebOptions{0, "/d=e", std::nullopt}));
}

TEST(WebOptionsTest, RefusesWhatItDoesNotKnow) {
  // Each list fails at a different step: missing value, non-number, out of range, trailing text,
  // unknown option, or a bare word without dashes.
  for (auto args : std::vector<std::vector<std::string_view>>{{"--port"},
                                                              {"--port", "http"},
                                                              {"--port", "65536"},
                                                              {"--port", "-1"},
                                                              {"--port", "80x"},
                                                              {"--verbose"},
                                                              {"serve"},
                                                              {"--data-dir"}}) {
    EXPECT_FALSE(parse(args)) << args[0];
  }
}

// An empty folder (say, from an unset variable in "--data-dir=$DIR") would put the
// data at the top of the file system; it is refused like a missing value.
TEST(WebOptionsTest, RefusesAnEmptyDataFolder) {
  // The first form gets an empty value from the '=' split, the second from the next argument; both
  // reach the empty check.
  for (auto args : std::vector<std::vector<std::string_view>>{{"--data-dir="}, {"--data-dir", ""}}) {
    auto options = parse(args);
    ASSERT_FALSE(options) << args[0];
    EXPECT_EQ(options.error().Message(), "--data-dir is empty");
  }
}

}  // namespace
}  // namespace qm
