#pragma once

#include <cstddef>
#include <functional>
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

// How many numbered names placeUnderFreeName tries before it gives up.
inline constexpr int kMaxNumberedNames = 10000;

// Tries one path for a finished file: true when the file is now there, false
// when something else was there already.
using PlaceAt = std::function<Result<bool>(const std::string& path)>;

// Puts a file under "<dir>/<name><ext>" or, when that is taken, the first free
// "<dir>/<name>(n)<ext>", and answers that path. Whether a name is free is
// settled by `place` itself, so two programs never take the same name; any
// other failure of `place` ends the search with its error.
[[nodiscard]] Result<std::string> placeUnderFreeName(const std::string& dir, std::string_view name,
                                                     std::string_view ext, const PlaceAt& place,
                                                     int maxNumbered = kMaxNumberedNames);

}  // namespace qm::report
