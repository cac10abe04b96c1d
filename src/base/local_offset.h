#pragma once

#include <cstdint>

namespace qm {

// How far the machine's local zone is east of UTC, in seconds, at the given
// instant (summer time included); 0 when the system cannot tell.
[[nodiscard]] int32_t localOffsetSeconds(int64_t unixSeconds);

}  // namespace qm
