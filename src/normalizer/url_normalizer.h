#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "model/profile.h"
#include "ports/url_normalizer.h"

namespace qm {

// Turns a URL as found (a link value or a start URL) into the canonical
// absolute string that identifies a check target, applying the profile's
// query-key rules. Holds no state; safe to call from any thread.
class CanonicalURLNormalizer : public ports::URLNormalizer {
 public:
  // `base` is the page the link was found on, empty for start URLs. Only the
  // query-key lists of `exclude` are read. Fails for text that does not parse
  // and for targets that are not http or https.
  [[nodiscard]] Result<ports::TargetURL> Normalize(std::string_view raw, std::string_view base,
                                                   const ExcludeConfig& exclude) const override;
};

}  // namespace qm
