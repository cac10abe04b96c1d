#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "model/profile.h"
#include "ports/target_url.h"

namespace qm::ports {

class URLNormalizer {
 public:
  virtual ~URLNormalizer() = default;
  // The canonical absolute URL of `raw` found on `base` (empty for start URLs), with its parts.
  [[nodiscard]] virtual Result<TargetURL> Normalize(std::string_view raw, std::string_view base,
                                                    const ExcludeConfig& exclude) const = 0;
};

}  // namespace qm::ports
