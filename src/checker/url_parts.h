#pragma once

#include <string>
#include <string_view>

namespace qm {

// `url` with the characters that may not stand in a URL as they are but do
// occur in listed addresses (blanks, quotes, "<", ">", braces and the like)
// percent-encoded, as a browser would; libcurl itself escapes non-ASCII bytes
// outside the host and refuses control characters.
[[nodiscard]] std::string escapeLooseCharacters(std::string_view url);

}  // namespace qm
