#pragma once

#include <string>
#include <vector>

namespace qm {

// The link values of one HTML page, as written on it (trimmed), in document
// order, each with its link text at the same position of the text list.
struct PageLinks {
  std::vector<std::string> Links;              // a href
  std::vector<std::string> ResourceLinks;      // img src, link href, script src
  std::vector<std::string> LinkTexts;          // what the reader sees of each page link
  std::vector<std::string> ResourceLinkTexts;  // the element and attribute: "img src", ...
  bool operator==(const PageLinks&) const = default;
};

// The longest link text kept, in characters.
inline constexpr size_t kMaxLinkTextCharacters = 200;

}  // namespace qm
