#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"

namespace qm::ports {

// Where a sitemap run gets its page list.
class SitemapSource {
 public:
  virtual ~SitemapSource() = default;
  // The page URLs the sitemap at `url` lists, an index followed down to its
  // child sitemaps until `limit` URLs are collected (a child's list is not
  // cut). Cancelling `run` aborts a download.
  [[nodiscard]] virtual Result<std::vector<std::string>> PageURLs(const std::string& url, int64_t limit,
                                                                  const CancelToken& run) = 0;
};

}  // namespace qm::ports
