/*
 * Reads the local zone's UTC offset for an instant from localtime_r's tm_gmtoff, and returns 0
 * when the conversion fails.
 */
#include <ctime>

#include "base/local_offset.h"

namespace qm {

int32_t localOffsetSeconds(int64_t unixSeconds) {
  time_t asTimeT = static_cast<time_t>(unixSeconds);
  struct tm local{};
  if (localtime_r(&asTimeT, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace qm
