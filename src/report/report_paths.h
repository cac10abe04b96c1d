#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm::report {

// The output folder of a profile: empty means "~/Downloads", and a leading
// "~/" is the home folder ($HOME); anything else is used as it is.
[[nodiscard]] Result<std::string> expandDir(std::string_view configured);

// The profile name with / \ : * ? " < > | and blanks turned into "_".
[[nodiscard]] std::string sanitizeFilename(std::string_view name);

// How many numbered names uniquePath tries before it gives up.
inline constexpr int kMaxNumberedNames = 10000;

// "<dir>/<name><ext>", or the first "<dir>/<name>(n)<ext>" with nothing at it.
// A path whose status cannot be read counts as taken.
[[nodiscard]] Result<std::string> uniquePath(const std::string& dir, std::string_view name, std::string_view ext,
                                             int maxNumbered = kMaxNumberedNames);

}  // namespace qm::report
