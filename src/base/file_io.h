#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// Replaces `path` with `bytes` so that a crash never leaves it half written:
// the bytes go to a temporary file in the same folder, which is flushed, given
// `mode` and renamed over the target.
[[nodiscard]] Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Creates `path` and its missing parents with mode 0755 (less the umask).
[[nodiscard]] Status createDirectories(const std::string& path);

// Reads a whole file.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path);

}  // namespace qm
