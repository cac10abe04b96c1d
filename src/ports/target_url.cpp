#include "ports/target_url.h"

#include <algorithm>

#include "base/text.h"

namespace qm::ports {

TargetURL::TargetURL(std::string text, Layout layout, std::string decodedPath)
    : text_(std::move(text)), layout_(layout), decodedPath_(std::move(decodedPath)) {}

std::string TargetURL::Origin() const {
  std::string_view text = text_;
  // The host and port run from the host's first byte (its "[" for an IP literal) to the path.
  size_t hostStart = layout_.HostBegin;
  if (hostStart > 0 && text[hostStart - 1] == '[') --hostStart;
  std::string origin(text.substr(0, layout_.SchemeEnd));
  origin += "://";
  origin += text.substr(hostStart, layout_.AuthorityEnd - hostStart);
  return origin;
}

bool isInternalHost(const TargetURL& target, const TextList& hosts) {
  return std::ranges::any_of(hosts, [&](std::string_view entry) {
    // An IPv6 address may be listed as it stands in a URL, in its brackets.
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
    return equalsIgnoringAsciiCase(entry, target.HostName());
  });
}

bool isExcluded(const TargetURL& target, const ExcludeConfig& exclude) {
  for (const std::string& entry : exclude.Paths) {
    if (entry.empty()) continue;
    if (entry.starts_with("http://") || entry.starts_with("https://")) {
      if (target.Text().starts_with(entry)) return true;
      continue;
    }
    std::string prefix = entry.starts_with('/') ? entry : "/" + entry;
    if (target.DecodedPath().starts_with(prefix) || target.Path().starts_with(prefix)) return true;
  }
  return std::ranges::any_of(exclude.Extensions, [&](const std::string& extension) {
    return !extension.empty() && endsWithIgnoringAsciiCase(target.DecodedPath(), extension);
  });
}

}  // namespace qm::ports
