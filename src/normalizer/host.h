#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// The canonical form of a host as written in a URL (without port): ASCII
// lower-cased, percent-escapes decoded, and a name with non-ASCII letters
// mapped and encoded as browsers do (see idnaToAscii), which is the name a
// browser looks up; a name the IDNA rules refuse keeps each label as written
// in its "xn--" form. An IP literal
// ("[::1]") is checked and kept in brackets, lower-cased. Fails on a
// character that no host name may hold or on an invalid IP literal.
[[nodiscard]] Result<std::string> canonicalHost(std::string_view written);

// True for the text between the brackets of an IPv6 address literal.
[[nodiscard]] bool isIPv6Address(std::string_view text);

// The Punycode encoding of one label given as UTF-8 (without the "xn--"
// prefix); nothing for invalid UTF-8.
[[nodiscard]] std::optional<std::string> punycodeEncode(std::string_view utf8Label);

}  // namespace qm
