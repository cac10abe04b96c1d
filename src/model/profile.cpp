/*
 * Maps profile settings that are zero or out of range to the values a run uses.
 */
#include "model/profile.h"

namespace qm {

int64_t effectivePageLimit(const Profile& profile) {
  // Sitemap mode takes Sitemap.MaxPages and any other mode Crawl.MaxPages, so 0 gives 10000 either
  // way.
  int64_t limit = profile.Mode == kModeSitemap ? profile.Sitemap.MaxPages : profile.Crawl.MaxPages;
  return limit < 1 ? 10000 : limit;
}

// Depth is 1 or 2 only: 0, 3 and -1 all become 2.
int64_t effectiveMaxDepth(const CrawlConfig& crawl) { return crawl.MaxDepth == 1 ? 1 : 2; }

int64_t effectiveMaxLinksPerPage(const CheckConfig& check) {
  return check.MaxLinksPerPage < 1 ? 500 : check.MaxLinksPerPage;
}

int64_t effectiveTimeoutSeconds(const RequestConfig& request) {
  return request.TimeoutSeconds <= 0 ? 10 : request.TimeoutSeconds;
}

int64_t effectiveRetries(const RequestConfig& request) { return request.Retries < 0 ? 0 : request.Retries; }

std::string effectiveOutputDir(const OutputConfig& output) {
  return output.OutputDir.empty() ? "~/Downloads" : output.OutputDir;
}

}  // namespace qm
