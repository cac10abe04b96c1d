#pragma once

#include <string>
#include <string_view>

namespace qm {

// `text` as one gzip member, for servers in tests that send compressed bodies.
[[nodiscard]] std::string gzipped(std::string_view text);

}  // namespace qm
