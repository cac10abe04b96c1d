#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small URL questions the checker asks, answered by libcurl's URL parser.
namespace qm {

// `reference` (a Location value) resolved against the absolute `base`;
// nothing when either does not parse. Spaces, non-ASCII bytes and other
// characters that may not stand in a URL unescaped are percent-encoded.
[[nodiscard]] std::optional<std::string> resolveReference(std::string_view base, std::string_view reference);

// The host of an absolute URL of any scheme: lower case, without port and
// without the brackets of an IPv6 literal; nothing when the URL does not parse.
[[nodiscard]] std::optional<std::string> hostOf(std::string_view url);

// The percent-decoded path of an absolute URL ("/" when it has none);
// nothing when the URL does not parse.
[[nodiscard]] std::optional<std::string> pathOf(std::string_view url);

}  // namespace qm
