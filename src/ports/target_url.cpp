#include "ports/target_url.h"

#include <algorithm>

#include "base/text.h"

namespace qm::ports {

bool isInternalHost(const TargetURL& target, const TextList& hosts) {
  return std::ranges::any_of(hosts, [&](const std::string& entry) { return toLowerAscii(entry) == target.HostName; });
}

bool isExcluded(const TargetURL& target, const ExcludeConfig& exclude) {
  for (const std::string& entry : exclude.Paths) {
    if (entry.empty()) continue;
    if (entry.starts_with("http://") || entry.starts_with("https://")) {
      if (target.Text.starts_with(entry)) return true;
      continue;
    }
    std::string prefix = entry.starts_with('/') ? entry : "/" + entry;
    if (target.DecodedPath.starts_with(prefix) || target.Path.starts_with(prefix)) return true;
  }
  std::string lowerPath = toLowerAscii(target.DecodedPath);
  return std::ranges::any_of(exclude.Extensions, [&](const std::string& extension) {
    return !extension.empty() && lowerPath.ends_with(toLowerAscii(extension));
  });
}

}  // namespace qm::ports
