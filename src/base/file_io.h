#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// Paths are UTF-8 text on every platform; on Windows both '/' and '\' separate
// folders, and each path reaches the system in UTF-16.

// Replaces `path` with `bytes` so that a crash never leaves it half written:
// the bytes go to a temporary file in the same folder, which is flushed, given
// `mode` and renamed over the target. Windows has no such modes: there the file
// takes the access rights of its folder and `mode` is not used.
[[nodiscard]] Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Creates `path` and its missing parents with mode 0755 (less the umask).
[[nodiscard]] Status createDirectories(const std::string& path);

// Creates a new folder named `prefix` followed by six random characters (its
// parent must exist) and returns its path.
[[nodiscard]] Result<std::string> createUniqueDirectory(const std::string& prefix);

// Reads a whole file.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path);

}  // namespace qm
