#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm::report {

// The output folder of a profile: empty means "~/Downloads", and a leading
// "~/" is the home folder ($HOME); anything else is used as it is.
[[nodiscard]] Result<std::string> expandDir(std::string_view configured);

// The most bytes of a profile name that go into a report's file name. With the
// date, "_detail", a counter up to "(10000)", ".csv" and a temporary file's
// ".tmp-XXXXXX" (38 bytes) a name stays within the 255 bytes per name that
// common file systems allow; Windows counts UTF-16 units, never more than bytes.
inline constexpr size_t kMaxNameBytes = 200;

// The profile name, cut to kMaxNameBytes on a character boundary, with
// / \ : * ? " < > | and blanks turned into "_".
[[nodiscard]] std::string sanitizeFilename(std::string_view name);

// How many numbered names uniquePath tries before it gives up.
inline constexpr int kMaxNumberedNames = 10000;

// "<dir>/<name><ext>", or the first "<dir>/<name>(n)<ext>" with nothing at it.
// A path whose status cannot be read for another reason than "nothing there"
// is an error.
[[nodiscard]] Result<std::string> uniquePath(const std::string& dir, std::string_view name, std::string_view ext,
                                             int maxNumbered = kMaxNumberedNames);

}  // namespace qm::report
