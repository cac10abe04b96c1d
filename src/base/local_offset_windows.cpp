#include <windows.h>

#include "base/local_offset.h"

namespace qm {
namespace {

// FILETIME counts 100-nanosecond ticks since 1601-01-01T00:00:00Z.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

int64_t ticksOf(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(value.QuadPart);
}

}  // namespace

int32_t localOffsetSeconds(int64_t unixSeconds) {
  if (unixSeconds < -kSecondsFrom1601To1970) return 0;
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<uint64_t>((unixSeconds + kSecondsFrom1601To1970) * kTicksPerSecond);
  FILETIME utcTime{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utc;
  SYSTEMTIME local;
  FILETIME localTime;
  // No zone given: the one the system is set to, with its summer-time rules.
  if (!::FileTimeToSystemTime(&utcTime, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !::SystemTimeToFileTime(&local, &localTime)) {
    return 0;
  }
  return static_cast<int32_t>((ticksOf(localTime) - ticksOf(utcTime)) / kTicksPerSecond);
}

}  // namespace qm
