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

// An absolute URL (one with a host) as a check target: its text and the parts the scope rules read.
[[nodiscard]] ports::TargetURL targetURLOf(const URL& url);
// The same for a URL already written out, `layout` saying where its parts lie.
[[nodiscard]] ports::TargetURL targetURLOf(std::string text, const ports::TargetURL::Layout& layout);

// The same for a URL given as text, read as it is requested: dot segments
// applied, the scheme and host in lower case, escapes where the parser puts
// them. Fails when it does not parse or has no host.
[[nodiscard]] Result<ports::TargetURL> parseTargetURL(std::string_view text);

// Where a redirect to `location` (a Location value) from the absolute `base`
// leads, read as a browser reads it; nothing when either does not parse or
// the target has no host.
[[nodiscard]] std::optional<std::string> resolveRedirect(std::string_view base, std::string_view location);

}  // namespace qm
