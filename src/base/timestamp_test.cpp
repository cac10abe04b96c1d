/*
 * Tests Timestamp's zero value, its RFC 3339 round trips and the texts ParseRfc3339 refuses; each
 * case goes from text through parsing and back to text.
 */
#include "base/timestamp.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TimestampTest, ZeroTime) {
  Timestamp zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.ToRfc3339(), "0001-01-01T00:00:00Z");
  EXPECT_EQ(Timestamp::ParseRfc3339("0001-01-01T00:00:00Z"), zero);
}

TEST(TimestampTest, RoundTripsWithOffsetsAndFractions) {
  const char* cases[] = {
      "2026-12-16T09:30:05+09:00",   "2026-12-16T09:30:05.25+09:00",   "2024-02-29T23:59:59.123456789Z",
      "1969-12-31T23:59:59.5-03:30", "2000-01-01T00:00:00.000000001Z",
  };
  // Each text must come back byte for byte, so its offset and the digits of its fraction survive
  // parsing and formatting unchanged.
  for (const char* text : cases) {
    auto parsed = Timestamp::ParseRfc3339(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->ToRfc3339(), text);
  }
}

TEST(TimestampTest, FractionTrailingZerosDroppedAndOffsetKept) {
  auto t = Timestamp::ParseRfc3339("2026-01-02T03:04:05.500000000+01:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->ToRfc3339(), "2026-01-02T03:04:05.5+01:00");
  // 03:04:05 at +01:00 is 02:04:05 in UTC, so both give the same UnixSeconds while the offsets
  // differ.
  EXPECT_EQ(t->UnixSeconds, Timestamp::ParseRfc3339("2026-01-02T02:04:05Z")->UnixSeconds);
  EXPECT_EQ(Timestamp::ParseRfc3339("2026-01-02T03:04:05.000Z")->ToRfc3339(), "2026-01-02T03:04:05Z");
}

TEST(TimestampTest, RejectsMalformedText) {
  for (const char* text : {"", "2026-01-02", "2026-01-02T03:04:05", "2026-13-02T03:04:05Z", "2026-02-30T03:04:05Z",
                           "2026-01-02T03:04:05.Z", "2026-01-02T03:04:05+0100", "2026-01-02T03:04:05Zx"}) {
    EXPECT_FALSE(Timestamp::ParseRfc3339(text)) << text;
  }
}

}  // namespace
}  // namespace qm
