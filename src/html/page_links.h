#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/page_links.h"

namespace qm {

// Extracts the links of an HTML page, with their link texts, fed in chunks as
// they arrive from the network; the page is never held whole. A page link's
// text is the element's text with white space collapsed, else the alt text of
// its first image, else its title; a resource link's text names its element and
// attribute ("img src"). The result does not depend on where
// the chunks are cut.
class PageLinkExtractor {
 public:
  // Keeps at most `maxLinks` page links and `maxResourceLinks` resource links, the first ones of the page.
  explicit PageLinkExtractor(size_t maxLinks = SIZE_MAX, size_t maxResourceLinks = SIZE_MAX);
  ~PageLinkExtractor();
  PageLinkExtractor(const PageLinkExtractor&) = delete;
  PageLinkExtractor& operator=(const PageLinkExtractor&) = delete;

  void Feed(std::string_view chunk);
  // Both lists have reached their limits and the last link's text is read (or
  // at its length limit): the rest of the page adds nothing.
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
