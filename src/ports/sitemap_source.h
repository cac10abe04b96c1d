#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "model/check_result.h"

namespace qm::ports {

// What reading a sitemap gives a run: the pages it lists and the child
// sitemaps of an index that could not be read.
struct SitemapPages {
  std::vector<std::string> URLs;
  // One problem per failed child: the child as target and final URL, the index
  // that lists it as source, the status, label and detail of the failure.
  std::vector<CheckResult> FailedChildren;
};

// Where a sitemap run gets its page list.
class SitemapSource {
 public:
  virtual ~SitemapSource() = default;
  // The page URLs the sitemap at `url` lists, an index followed down to its
  // child sitemaps until `limit` URLs are collected (a child's list is not
  // cut). Each sitemap is read at most once; `beforeChild` runs before each
  // child download (the run's pause). Cancelling `run` aborts a download and
  // ends the reading.
  [[nodiscard]] virtual Result<SitemapPages> PageURLs(const std::string& url, int64_t limit, const CancelToken& run,
                                                      const std::function<void()>& beforeChild) = 0;
};

}  // namespace qm::ports
