#pragma once

#include <string>

#include "model/profile.h"
#include "model/text_list.h"

namespace qm::ports {

// A check target's URL as the normaliser reads it: the text that identifies
// the target and the parts the run's scope rules look at.
struct TargetURL {
  std::string Text;         // the canonical absolute URL
  std::string Origin;       // "scheme://host[:port]", the host as written
  std::string HostName;     // lower case, without port and without IPv6 brackets
  std::string Path;         // percent-escaped, as in Text
  std::string DecodedPath;  // every escape decoded
  bool operator==(const TargetURL&) const = default;
};

// Whether the target's host name is one of `hosts` (any letter case, whole names only).
[[nodiscard]] bool isInternalHost(const TargetURL& target, const TextList& hosts);

// Whether the target falls under the profile's excluded paths or extensions.
// Paths and extensions never look at the query; URL-prefix entries see the whole text.
[[nodiscard]] bool isExcluded(const TargetURL& target, const ExcludeConfig& exclude);

}  // namespace qm::ports
