#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A point in time with the zone offset it was taken or read in, written as
// RFC 3339 text. The default value is the zero time, "0001-01-01T00:00:00Z".
struct Timestamp {
  static constexpr int64_t kZeroSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  int64_t UnixSeconds = kZeroSeconds;
  int32_t Nanos = 0;          // 0 .. 999,999,999
  int32_t OffsetSeconds = 0;  // east of UTC

  // The current time in the machine's local zone.
  [[nodiscard]] static Timestamp Now();

  [[nodiscard]] bool IsZero() const { return UnixSeconds == kZeroSeconds && Nanos == 0; }

  // Local date and time with offset, e.g. "2026-12-16T09:30:05.25+09:00"; "Z" for UTC.
  [[nodiscard]] std::string ToRfc3339() const;
  // Accepts any RFC 3339 date-time; the offset is kept.
  [[nodiscard]] static std::optional<Timestamp> ParseRfc3339(std::string_view text);

  bool operator==(const Timestamp&) const = default;
};

}  // namespace qm
