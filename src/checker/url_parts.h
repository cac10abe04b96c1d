#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small URL questions the checker asks, answered by libcurl's URL parser
// (hosts by the normaliser's, so that they read as written).
namespace qm {

// `reference` (a Location value) resolved against the absolute `base`;
// nothing when either does not parse. Spaces, non-ASCII bytes and other
// characters that may not stand in a URL unescaped are percent-encoded.
[[nodiscard]] std::optional<std::string> resolveReference(std::string_view base, std::string_view reference);

// `url` with the characters that may not stand in a URL as they are but do
// occur in Location values and listed addresses (blanks, quotes, "<", ">",
// braces and the like) percent-encoded, as a browser would; libcurl itself
// escapes non-ASCII bytes outside the host and refuses control characters.
[[nodiscard]] std::string escapeLooseCharacters(std::string_view url);

// The host of an absolute URL of any scheme: lower case, without port and
// without the brackets of an IPv6 literal; nothing when the URL does not parse.
[[nodiscard]] std::optional<std::string> hostOf(std::string_view url);

// The percent-decoded path of an absolute URL ("/" when it has none);
// nothing when the URL does not parse.
[[nodiscard]] std::optional<std::string> pathOf(std::string_view url);

}  // namespace qm
