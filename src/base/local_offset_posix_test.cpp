/*
 * Tests on POSIX that Timestamp::Now and localOffsetSeconds follow the zone set through TZ,
 * including summer time and a zone whose offset has half an hour in it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/local_offset.h"
#include "base/timestamp.h"

namespace qm {
namespace {

int64_t unixSecondsOf(const char* text) { return Timestamp::ParseRfc3339(text)->UnixSeconds; }

// Sets the process's zone for one test; the machine's comes back afterwards.
class LocalZoneTest : public testing::Test {
 protected:
  static void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    // tzset makes the C library read the changed TZ, so the next conversion uses the new zone.
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(LocalZoneTest, NowCarriesTheLocalOffset) {
  useZone("Asia/Tokyo");
  std::string text = Timestamp::Now().ToRfc3339();
  EXPECT_EQ(text.substr(text.size() - 6), "+09:00");
  useZone("UTC");
  text = Timestamp::Now().ToRfc3339();
  EXPECT_EQ(text.back(), 'Z');
}

TEST_F(LocalZoneTest, OffsetFollowsSummerTime) {
  useZone("Europe/Berlin");
  EXPECT_EQ(localOffsetSeconds(unixSecondsOf("2026-01-15T12:00:00Z")), 3600);
  EXPECT_EQ(localOffsetSeconds(unixSecondsOf("2026-07-15T12:00:00Z")), 7200);
  useZone("America/St_Johns");
  // A half-hour zone west of UTC gives -(3 × 3600 + 30 × 60), which is -12600 seconds.
  EXPECT_EQ(localOffsetSeconds(unixSecondsOf("2026-01-15T12:00:00Z")), -(3 * 3600 + 30 * 60));
}

}  // namespace
}  // namespace qm
