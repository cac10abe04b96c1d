#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The link values of one HTML page, as written on it (trimmed), in document order.
struct PageLinks {
  std::vector<std::string> Links;          // a href
  std::vector<std::string> ResourceLinks;  // img src, link href, script src
  bool operator==(const PageLinks&) const = default;
};

// Extracts the links of an HTML page fed in chunks as they arrive from the
// network; the page is never held whole. The result does not depend on where
// the chunks are cut.
class PageLinkExtractor {
 public:
  // Keeps at most `maxLinks` page links and `maxResourceLinks` resource links, the first ones of the page.
  explicit PageLinkExtractor(size_t maxLinks = SIZE_MAX, size_t maxResourceLinks = SIZE_MAX);
  ~PageLinkExtractor();
  PageLinkExtractor(const PageLinkExtractor&) = delete;
  PageLinkExtractor& operator=(const PageLinkExtractor&) = delete;

  void Feed(std::string_view chunk);
  // Both lists have reached their limits: the rest of the page adds nothing.
  [[nodiscard]] bool Full() const;
  // The end of the stream (or a read error): returns the links. A tag cut off before its ">" is dropped.
  PageLinks Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whole-body convenience over PageLinkExtractor.
[[nodiscard]] PageLinks extractPageLinks(std::string_view body);

// False for values not worth checking: empty, "#...", "javascript:", "mailto:", "tel:", "data:" (any case).
[[nodiscard]] bool isUsableURL(std::string_view value);

}  // namespace qm
