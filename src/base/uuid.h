#pragma once

#include <string>

namespace qm {

// A random version-4 UUID in its 36-character lower-case form.
[[nodiscard]] std::string newUuid();

}  // namespace qm
