#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/profile.h"
#include "model/text_list.h"

namespace qm::ports {

// A check target's URL as the normaliser reads it: the text that identifies
// the target, with where the parts that the run's scope rules look at lie in it.
// Built once per link, so the parts are positions in the text, not copies.
class TargetURL {
 public:
  // Where the parts lie in the text: "scheme://[userinfo@]host[:port]path[?query][#fragment]".
  struct Layout {
    size_t SchemeEnd = 0;  // the ":" after the scheme
    size_t HostBegin = 0;  // the host name, without the brackets of an IP literal
    size_t HostEnd = 0;
    size_t AuthorityEnd = 0;  // after the port, where the path begins
    size_t PathEnd = 0;
    bool operator==(const Layout&) const = default;
  };

  TargetURL() = default;
  // `decodedPath` is the path with every escape decoded, needed only when the path holds one.
  TargetURL(std::string text, Layout layout, std::string decodedPath = {});

  // The canonical absolute URL.
  [[nodiscard]] const std::string& Text() const& { return text_; }
  [[nodiscard]] std::string Text() && { return std::move(text_); }
  // "scheme://host[:port]", the host as written.
  [[nodiscard]] std::string Origin() const;
  // Lower case, without port and without IPv6 brackets.
  [[nodiscard]] std::string_view HostName() const { return part(layout_.HostBegin, layout_.HostEnd); }
  // Percent-escaped, as in the text.
  [[nodiscard]] std::string_view Path() const { return part(layout_.AuthorityEnd, layout_.PathEnd); }
  // The path with every escape decoded.
  [[nodiscard]] std::string_view DecodedPath() const { return decodedPath_.empty() ? Path() : decodedPath_; }

  bool operator==(const TargetURL&) const = default;

 private:
  [[nodiscard]] std::string_view part(size_t begin, size_t end) const {
    return std::string_view(text_).substr(begin, end - begin);
  }

  std::string text_;
  Layout layout_;
  std::string decodedPath_;  // empty when the path holds no escape
};

// Whether the target's host name is one of `hosts` (any letter case, whole names only; an IPv6
// address with or without its brackets).
[[nodiscard]] bool isInternalHost(const TargetURL& target, const TextList& hosts);

// Whether the target falls under the profile's excluded paths or extensions.
// Paths and extensions never look at the query; URL-prefix entries see the whole text.
[[nodiscard]] bool isExcluded(const TargetURL& target, const ExcludeConfig& exclude);

}  // namespace qm::ports
