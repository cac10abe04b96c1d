#include "site/robots_txt_cache.h"

#include <mutex>
#include <utility>

#include "base/text.h"
#include "normalizer/percent_encoding.h"
#include "normalizer/url.h"
#include "site/site_file.h"

namespace qm {
namespace {

// A line and its line end must fit in this many bytes.
constexpr size_t kMaxLineWithEnd = 65536;

// The host part of a URL as the cache keys it: lower case, port included.
std::optional<std::string> hostKey(const std::string& url) {
  Result<URL> parsed = parseURLReference(url);
  if (!parsed || !parsed->HasAuthority || parsed->Host.empty()) return std::nullopt;
  return toLowerAscii(parsed->HostPort());
}

// A rule or a path in the one escaping both are compared in (RFC 9309). A value with
// a control character, which no path holds, stays as written.
std::string canonicalPath(std::string_view path) {
  std::string out;
  if (!appendCanonicallyEscaped(out, path, URLComponent::Query)) return std::string(path);
  return out;
}

bool addressesUs(std::string_view userAgent) {
  std::string name = toLowerAscii(userAgent);
  return name == "*" || name == "quillmarssh" || name == "quillmarsh";
}

}  // namespace

bool RobotsTxtParser::Feed(std::string_view chunk) {
  while (!stopped_ && !chunk.empty()) {
    // The line feed of a CR LF, the CR having ended the line.
    if (std::exchange(afterCarriageReturn_, false) && chunk.front() == '\n') {
      chunk.remove_prefix(1);
      continue;
    }
    size_t end = chunk.find_first_of("\r\n");
    std::string_view piece = chunk.substr(0, end);
    if (pending_.size() + piece.size() + 1 > kMaxLineWithEnd) {
      stopped_ = true;
      break;
    }
    if (end == std::string_view::npos) {
      pending_.append(piece);
      break;
    }
    if (pending_.empty()) {
      handleLine(piece);
    } else {
      pending_.append(piece);
      handleLine(pending_);
      pending_.clear();
    }
    afterCarriageReturn_ = chunk[end] == '\r';
    chunk.remove_prefix(end + 1);
  }
  return !stopped_;
}

void RobotsTxtParser::Finish() {
  if (stopped_ || pending_.empty()) return;
  handleLine(pending_);
  pending_.clear();
  stopped_ = true;
}

void RobotsTxtParser::handleLine(std::string_view line) {
  if (std::exchange(firstLine_, false) && line.starts_with(kUtf8ByteOrderMark)) {
    line.remove_prefix(kUtf8ByteOrderMark.size());
  }
  line = trimSpace(line);
  if (line.empty()) {
    inGroup_ = false;
    ruleSeen_ = false;
    return;
  }
  if (line.starts_with('#')) return;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string field = toLowerAscii(trimSpace(line.substr(0, colon)));
  std::string_view value = trimSpace(line.substr(colon + 1));
  if (size_t hash = value.find('#'); hash != std::string_view::npos) value = trimSpace(value.substr(0, hash));

  if (field == "user-agent") {
    // Consecutive user-agent lines form one group; one after a rule starts a new one.
    if (ruleSeen_) inGroup_ = false;
    if (addressesUs(value)) inGroup_ = true;
    ruleSeen_ = false;
  } else if (field == "disallow") {
    if (inGroup_ && !value.empty()) entry_.Disallowed.push_back(canonicalPath(value));
    ruleSeen_ = true;
  } else if (field == "crawl-delay") {
    // Its value is not used: the pause comes from the profile alone.
    ruleSeen_ = true;
  }
}

void parseRobotsTxt(std::string_view body, RobotsEntry& entry) {
  RobotsTxtParser parser(entry);
  parser.Feed(body);
  parser.Finish();
}

std::optional<RobotsEntry> RobotsTxtCache::TryFetch(const std::string& robotsUrl, const CancelToken& run) {
  RobotsEntry entry;
  RobotsTxtParser parser(entry);
  SiteFileDownload download = downloadSiteFile(robotsUrl, kRequestTimeout, kMaxRobotsTxt, run,
                                               [&parser](std::string_view chunk) { return parser.Feed(chunk); });
  const http::Exchange& exchange = download.Exchange;
  if (!exchange.Head || exchange.Head->Status != 200) return std::nullopt;
  // A body cut off by the time limit or the size limit keeps the rules read so far.
  if (exchange.Ended == http::Outcome::Completed && !download.TooLarge) parser.Finish();
  return entry;
}

void RobotsTxtCache::Fetch(const std::vector<std::string>& origins, const CancelToken& run) {
  for (const std::string& origin : origins) {
    if (run.stop_requested()) return;
    std::optional<std::string> key = hostKey(origin);
    if (!key) continue;
    std::optional<RobotsEntry> fetched = TryFetch(origin + "/robots.txt", run);
    // A request cut short by a stop says nothing about the host: keep what was known.
    if (run.stop_requested()) return;
    auto entry = std::make_shared<const RobotsEntry>(fetched ? std::move(*fetched) : RobotsEntry{});
    std::unique_lock lock(mu_);
    entries_[*key] = std::move(entry);
  }
}

bool RobotsTxtCache::IsDisallowed(const std::string& url) const {
  Result<URL> parsed = parseURLReference(url);
  if (!parsed) return false;
  std::shared_ptr<const RobotsEntry> entry;
  {
    std::shared_lock lock(mu_);
    auto found = entries_.find(toLowerAscii(parsed->HostPort()));
    if (found == entries_.end()) return false;
    entry = found->second;
  }
  const std::string path = canonicalPath(parsed->Path.empty() ? std::string_view("/") : parsed->Path);
  for (const std::string& prefix : entry->Disallowed) {
    if (path.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace qm
