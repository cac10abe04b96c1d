#pragma once

#include <string_view>

namespace qm {

// `text` without leading and trailing Unicode white space (UTF-8).
[[nodiscard]] std::string_view trimSpace(std::string_view text);

}  // namespace qm
