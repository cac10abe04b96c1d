/*
 * Converts between Timestamp and RFC 3339 text. UnixSeconds counts UTC seconds, and OffsetSeconds
 * only changes how the time is shown. Now floors the clock to whole seconds and asks
 * localOffsetSeconds for the offset. ToRfc3339 adds the offset to print local time, and
 * ParseRfc3339 subtracts it.
 */
#include "base/timestamp.h"

#include <chrono>
#include <cstdio>

#include "base/local_offset.h"

namespace qm {
namespace {

using namespace std::chrono;

// Returns false when the text is too short or a byte is not a digit; in that case `value` may be
// partly built.
bool readDigits(std::string_view text, size_t pos, size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

Timestamp Timestamp::Now() {
  auto current = system_clock::now();
  auto since = current.time_since_epoch();
  auto whole = duration_cast<seconds>(since);
  // duration_cast truncates toward zero. For example, -1.5 s becomes -1 s, so whole drops to -2 s
  // and Nanos becomes 500000000.
  if (since < whole) whole -= seconds(1);  // floor for times before 1970
  Timestamp t;
  t.UnixSeconds = whole.count();
  t.Nanos = static_cast<int32_t>(duration_cast<nanoseconds>(since - whole).count());
  t.OffsetSeconds = localOffsetSeconds(t.UnixSeconds);
  return t;
}

std::string Timestamp::ToRfc3339() const {
  int64_t localSeconds = UnixSeconds + OffsetSeconds;
  // The correction below turns this into floor division. For localSeconds = -1, / and % give 0 and
  // -1, which become day -1 and second 86399, so the time prints as 1969-12-31T23:59:59.
  int64_t days = localSeconds / 86400;
  int64_t secondOfDay = localSeconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    days -= 1;
  }
  year_month_day date{sys_days{std::chrono::days{days}}};
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                             static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                             static_cast<int>(secondOfDay % 60));
  std::string text(buffer, static_cast<size_t>(length));
  if (Nanos != 0) {
    std::snprintf(buffer, sizeof buffer, ".%09d", Nanos);
    std::string fraction(buffer);
    while (fraction.back() == '0') fraction.pop_back();
    text += fraction;
  }
  if (OffsetSeconds == 0) {
    text += 'Z';
  } else {
    // The offset is printed in whole minutes, so any leftover seconds are dropped. For example,
    // -12600 gives 210 minutes, printed as "-03:30".
    int offsetMinutes = (OffsetSeconds < 0 ? -OffsetSeconds : OffsetSeconds) / 60;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", OffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    text += buffer;
  }
  return text;
}

std::optional<Timestamp> Timestamp::ParseRfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM)
  int year, month, day, hour, minute, second;
  if (!readDigits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !readDigits(text, 5, 2, month) ||
      text[7] != '-' || !readDigits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
      !readDigits(text, 11, 2, hour) || text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' ||
      !readDigits(text, 17, 2, second)) {
    return std::nullopt;
  }
  year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                      std::chrono::day{static_cast<unsigned>(day)}};
  // date.ok refuses a day past the end of its month, such as 02-30.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  size_t pos = 19;
  int32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are read but ignored, which truncates the fraction to nanoseconds.
      // Fewer than nine digits are scaled up below, so ".5" becomes 500000000.
      if (digits < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    for (size_t i = digits; i < 9; ++i) nanos *= 10;
  }

  int32_t offset = 0;
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int offsetHours, offsetMinutes;
    if (!readDigits(text, pos + 1, 2, offsetHours) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !readDigits(text, pos + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    offset = (offsetHours * 3600 + offsetMinutes * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  int64_t localSeconds =
      sys_days{date}.time_since_epoch().count() * int64_t{86400} + hour * 3600 + minute * 60 + second;
  // For example, "2026-01-15T13:00:00+01:00" gives the same UnixSeconds as "12:00Z", and the
  // offset of 3600 is kept for printing.
  return Timestamp{localSeconds - offset, nanos, offset};
}

}  // namespace qm
