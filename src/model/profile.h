/*
 * Plain records of a saved profile grouped by concern, each with defaulted equality so whole
 * records compare field by field. A zero or empty value stands for a setting not given, and the
 * effective* functions turn it into what a run uses. ProfileSummary carries only the fields of a
 * row of the profile list.
 */
#pragma once

#include <cstdint>
#include <string>

#include "base/timestamp.h"
#include "model/text_list.h"

namespace qm {

// How a run works: "crawl" or "sitemap". Anything but "sitemap" counts as a crawl.
using RunMode = std::string;
// Only kModeSitemap is ever compared against; kModeCrawl names the default.
inline constexpr const char* kModeCrawl = "crawl";
inline constexpr const char* kModeSitemap = "sitemap";

struct CrawlConfig {
  // TextList keeps a list never set apart from one set to no entries, and JSON writes the first as
  // null.
  TextList StartURLs;
  TextList AllowHosts;
  // Any value but 1 is used as 2; see effectiveMaxDepth.
  int64_t MaxDepth = 0;
  int64_t MaxPages = 0;
  bool operator==(const CrawlConfig&) const = default;
};

struct SitemapConfig {
  std::string SitemapURL;
  int64_t MaxPages = 0;
  bool operator==(const SitemapConfig&) const = default;
};

struct ExcludeConfig {
  TextList Paths;
  TextList Extensions;
  TextList RemoveQueryKeys;
  TextList KeepQueryKeys;
  bool operator==(const ExcludeConfig&) const = default;
};

struct CheckConfig {
  bool ExternalLinks = false;
  bool NonHTMLResources = false;
  bool RespectRobots = false;
  bool StopOnBlocked = false;
  int64_t MaxLinksPerPage = 0;
  bool operator==(const CheckConfig&) const = default;
};

struct RequestConfig {
  // A double so that fractions such as 0.5 seconds can be given.
  double IntervalSeconds = 0;
  int64_t Concurrency = 0;
  int64_t TimeoutSeconds = 0;
  int64_t Retries = 0;
  bool operator==(const RequestConfig&) const = default;
};

struct OutputConfig {
  bool CSV = false;
  bool Markdown = false;
  std::string OutputDir;
  bool AggregateProblems = false;
  bool IncludeDetails = false;
  bool operator==(const OutputConfig&) const = default;
};

struct Profile {
  std::string ID;
  std::string ProfileName;
  std::string Memo;
  RunMode Mode;
  CrawlConfig Crawl;
  SitemapConfig Sitemap;
  ExcludeConfig Exclude;
  CheckConfig Check;
  RequestConfig Request;
  OutputConfig Output;
  // A zero timestamp when the JSON has no value for it.
  Timestamp UpdatedAt;
  // Compared as a whole record by operator==, which also compares each TextList's set flag.
  int64_t SortOrder = 0;
  bool operator==(const Profile&) const = default;
};

// One row of the profile list.
struct ProfileSummary {
  std::string ID;
  std::string ProfileName;
  std::string Memo;
  RunMode Mode;
  Timestamp UpdatedAt;
  int64_t SortOrder = 0;
  bool operator==(const ProfileSummary&) const = default;
};

// The settings as a run uses them, with out-of-range values replaced.
[[nodiscard]] int64_t effectivePageLimit(const Profile& profile);             // below 1: 10000
[[nodiscard]] int64_t effectiveMaxDepth(const CrawlConfig& crawl);            // anything but 1: 2
[[nodiscard]] int64_t effectiveMaxLinksPerPage(const CheckConfig& check);     // below 1: 500
[[nodiscard]] int64_t effectiveTimeoutSeconds(const RequestConfig& request);  // 0 or less: 10
[[nodiscard]] int64_t effectiveRetries(const RequestConfig& request);         // below 0: 0
[[nodiscard]] std::string effectiveOutputDir(const OutputConfig& output);     // empty: "~/Downloads"

}  // namespace qm
