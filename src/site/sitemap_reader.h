#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "ports/sitemap_source.h"

namespace qm {

// The "loc" values of one sitemap document, in document order.
struct SitemapDocument {
  std::vector<std::string> Locs;
  bool IsIndex = false;  // a sitemap index: the values are child sitemaps
  bool operator==(const SitemapDocument&) const = default;
};

// Reads a sitemap ("urlset") or sitemap index ("sitemapindex"), binding
// elements by local name in any namespace. "loc" text is taken with character
// references decoded and surrounding white space trimmed. No DTD or external entity is ever
// loaded and no entity of the document's own is expanded: a reference to one
// fails the parse.
[[nodiscard]] Result<SitemapDocument> parseSitemapBytes(std::string_view bytes);

// A text sitemap: one address per non-empty line, trimmed.
[[nodiscard]] std::vector<std::string> parseTextSitemap(std::string_view bytes);

// Bodies that start with the gzip magic bytes are decompressed, up to this size.
inline constexpr size_t kMaxDecompressedSitemap = 50 * 1024 * 1024;
// A body longer than this, as sent, is not read to its end.
inline constexpr size_t kMaxSitemapDownload = 50 * 1024 * 1024;
[[nodiscard]] bool isGzip(std::string_view bytes);
[[nodiscard]] Result<std::string> gunzip(std::string_view bytes, size_t maxSize);

inline constexpr int kMaxSitemapLevel = 3;
inline constexpr std::chrono::seconds kSitemapTimeout{30};

// The page URLs of the sitemap at `url`, following an index down to level
// 3. A child that fails is skipped; children are read until `limit` URLs are
// collected (a child's list is not cut). Cancelling `cancel` aborts a download.
[[nodiscard]] Result<std::vector<std::string>> fetchSitemapURLs(const std::string& url, int64_t limit, int level,
                                                                const CancelToken& cancel);

// The sitemap source of the application: sitemaps read over HTTP from the top level.
class SitemapReader : public ports::SitemapSource {
 public:
  [[nodiscard]] Result<std::vector<std::string>> PageURLs(const std::string& url, int64_t limit,
                                                          const CancelToken& run) override {
    return fetchSitemapURLs(url, limit, 0, run);
  }
};

}  // namespace qm
