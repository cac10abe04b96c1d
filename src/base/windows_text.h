#pragma once

// Windows only: the system's errors and UTF-16 paths in the program's terms.

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// A Windows error code (GetLastError) in the words the other platforms use
// where they mean the same (not found, access denied, disk full), else in the system's own.
[[nodiscard]] Error windowsError(std::string_view op, std::string_view path, unsigned long code);

// A UTF-8 path as the UTF-16 the system's wide functions take; EINVAL when it is not UTF-8.
[[nodiscard]] Result<std::wstring> widePath(std::string_view op, const std::string& path);

}  // namespace qm
