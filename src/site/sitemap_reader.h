#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "model/check_result.h"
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

// A text sitemap: one address per non-empty line, trimmed. Lines end in LF,
// CR LF or CR alone; a UTF-8 byte order mark before the first is passed over.
[[nodiscard]] std::vector<std::string> parseTextSitemap(std::string_view bytes);

// Bodies that start with the gzip magic bytes are decompressed, up to this size.
inline constexpr size_t kMaxDecompressedSitemap = 50 * 1024 * 1024;
// A body longer than this, as sent, is not read to its end.
inline constexpr size_t kMaxSitemapDownload = 50 * 1024 * 1024;
[[nodiscard]] bool isGzip(std::string_view bytes);
[[nodiscard]] Result<std::string> gunzip(std::string_view bytes, size_t maxSize);

inline constexpr int kMaxSitemapLevel = 3;
inline constexpr std::chrono::seconds kSitemapTimeout{30};

// Why one sitemap could not be read, and what its response was.
struct SitemapFailure {
  Error Why;
  bool Requested = false;  // false: never asked for (nested too deep)
  int64_t Status = 0;      // of the response; 0 when none arrived
  bool BodyBroke = false;  // the body broke off (deadline, dropped connection)
};

// Reads the sitemaps of one run: each sitemap at most once (by its normalised
// address, so an index that lists itself or its parent is not read again),
// an index followed down to level 3, children read until `limit` URLs are
// collected (a child's list is not cut). A child that fails is skipped and
// kept as a problem in FailedChildren. Cancelling `cancel` aborts a download
// and ends the reading.
class SitemapWalk {
 public:
  SitemapWalk(const CancelToken& cancel, std::function<void()> beforeChild)
      : cancel_(cancel), beforeChild_(std::move(beforeChild)) {}

  // The page URLs of the sitemap at `url`, read at nesting `level` (0 for the profile's own).
  [[nodiscard]] Result<std::vector<std::string>> Read(const std::string& url, int64_t limit, int level);

  std::vector<CheckResult> FailedChildren;

 private:
  [[nodiscard]] std::expected<std::vector<std::string>, SitemapFailure> read(const std::string& url, int64_t limit,
                                                                             int level);

  const CancelToken& cancel_;
  std::function<void()> beforeChild_;
  std::unordered_set<std::string> read_;
};

// A whole sitemap read from the top level.
[[nodiscard]] Result<ports::SitemapPages> readSitemap(const std::string& url, int64_t limit, const CancelToken& cancel,
                                                      const std::function<void()>& beforeChild = {});

// The sitemap source of the application: sitemaps read over HTTP from the top level.
class SitemapReader : public ports::SitemapSource {
 public:
  [[nodiscard]] Result<ports::SitemapPages> PageURLs(const std::string& url, int64_t limit, const CancelToken& run,
                                                     const std::function<void()>& beforeChild) override {
    return readSitemap(url, limit, run, beforeChild);
  }
};

}  // namespace qm
