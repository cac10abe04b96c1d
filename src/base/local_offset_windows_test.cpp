#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "base/local_offset.h"
#include "base/timestamp.h"

namespace qm {
namespace {

int64_t unixSecondsOf(const char* text) { return Timestamp::ParseRfc3339(text)->UnixSeconds; }

// Windows keeps one zone for the whole system, which a test cannot change. Under
// Wine it comes from TZ when Wine starts, and the test runner sets Europe/Berlin.
TEST(LocalOffsetTest, FollowsTheSystemZoneWithSummerTime) {
  const char* zone = std::getenv("TZ");
  if (zone == nullptr || std::string_view(zone) != "Europe/Berlin") {
    GTEST_SKIP() << "the system zone is not known to be Europe/Berlin";
  }
  EXPECT_EQ(localOffsetSeconds(unixSecondsOf("2026-01-15T12:00:00Z")), 3600);
  EXPECT_EQ(localOffsetSeconds(unixSecondsOf("2026-07-15T12:00:00Z")), 7200);
  std::string now = Timestamp::Now().ToRfc3339();
  std::string_view suffix = std::string_view(now).substr(now.size() - 6);
  EXPECT_TRUE(suffix == "+01:00" || suffix == "+02:00") << now;
}

}  // namespace
}  // namespace qm
