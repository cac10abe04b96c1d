#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "normalizer/url.h"
#include "ports/target_url.h"

// The URL questions of a run (whose host, which path, where a redirect
// leads), answered by the normaliser's one parser.
namespace qm {

// The parts of an absolute URL (one with a host) that the scope rules read,
// with `text` as the target's text.
[[nodiscard]] ports::TargetURL targetURLOf(const URL& url, std::string text);

// The same for a URL given as text, its dot segments applied as they are when
// it is requested; fails when it does not parse or has no host.
[[nodiscard]] Result<ports::TargetURL> parseTargetURL(std::string_view text);

// Where a redirect to `location` (a Location value) from the absolute `base`
// leads, read as a browser reads it; nothing when either does not parse or
// the target has no host.
[[nodiscard]] std::optional<std::string> resolveRedirect(std::string_view base, std::string_view location);

}  // namespace qm
