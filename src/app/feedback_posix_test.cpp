/*
 * Checks feedbackTimestamp under a set TZ: whole seconds and the offset of that zone.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "app/feedback.h"
#include "testing/environment.h"

namespace qm {
namespace {

TEST(FeedbackTimestampTest, LocalTimeWithWholeSecondsAndTheZonesOffset) {
  {
    ScopedEnvironmentVariable zone("TZ", "Asia/Tokyo");
    tzset();
    EXPECT_TRUE(std::regex_match(feedbackTimestamp(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+09:00)")));
  }
  // Reads TZ again once the scope has restored it, so later tests keep the old zone.
  tzset();
}

}  // namespace
}  // namespace qm
