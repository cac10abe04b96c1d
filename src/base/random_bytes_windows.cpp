#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/random_bytes.h"

namespace qm {

void fillRandomBytes(std::span<unsigned char> out) {
  while (!out.empty()) {
    // BCryptGenRandom takes a ULONG count, so a buffer larger than the largest ULONG is filled in
    // pieces of at most that size. The subspan below then moves past each filled piece.
    ULONG count = static_cast<ULONG>(std::min<size_t>(out.size(), std::numeric_limits<ULONG>::max()));
    NTSTATUS status = ::BCryptGenRandom(nullptr, out.data(), count, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      std::fprintf(stderr, "quillmarsh: the system's random source failed: status 0x%08lx\n",
                   static_cast<unsigned long>(status));
      std::abort();
    }
    out = out.subspan(count);
  }
}

}  // namespace qm
