#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The name a browser looks up for a host name given as UTF-8 text: mapped
// as Unicode's IDNA compatibility processing does (case folded, full-width
// letters and the ideographic full stop made ASCII, non-transitional) and
// each label with non-ASCII letters in its "xn--" form. Nothing when the
// platform's IDNA library refuses the name.
[[nodiscard]] std::optional<std::string> idnaToAscii(std::string_view utf8Host);

}  // namespace qm
