/*
 * Fills the buffer with getrandom. It calls again until every byte is filled, because one call may
 * return fewer bytes than asked or be interrupted by a signal.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/random_bytes.h"

namespace qm {

void fillRandomBytes(std::span<unsigned char> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "quillmarsh: the system's random source failed: %s\n", std::strerror(errno));
      std::abort();
    }
    filled += static_cast<size_t>(got);
  }
}

}  // namespace qm
