#pragma once

#include <string>
#include <string_view>

namespace qm {

// `text` in double quotes with backslash escapes, for error messages: quotes
// and backslashes escaped, control and invisible characters as \n, \t, \xhh,
// \uhhhh, bytes that are not UTF-8 as \xhh; printable characters, Japanese
// included, as they are.
[[nodiscard]] std::string quoteText(std::string_view text);

}  // namespace qm
