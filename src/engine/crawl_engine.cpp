#include "engine/crawl_engine.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/run_finishing.h"
#include "ports/target_url.h"

namespace qm {
namespace {

// Room for a run's results is made up front up to its page limit, but for no
// more than this many: the list then neither moves its results nor touches
// fresh memory again each time it grows. Untouched room costs no memory.
constexpr int64_t kResultsReservedAtMost = int64_t{1} << 16;

struct CrawlItem {
  ports::TargetURL Target;
  int64_t Depth = 0;
  std::string Source;
};

// The distinct origins of the start URLs, in order.
std::vector<std::string> startOrigins(const std::vector<ports::TargetURL>& starts) {
  std::vector<std::string> origins;
  for (const ports::TargetURL& start : starts) {
    if (std::find(origins.begin(), origins.end(), start.Origin()) == origins.end()) origins.push_back(start.Origin());
  }
  return origins;
}

}  // namespace

void SleepRateLimiter::Wait(double seconds) {
  if (!(seconds > 0)) return;
  // A pause beyond a year is taken as a year: longer ones overflow the clock's count.
  constexpr double kLongestPause = 365.0 * 24 * 3600;
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, kLongestPause)));
}

// Everything one crawl keeps while it works.
class CrawlEngine::CrawlRun {
 public:
  CrawlRun(CrawlEngine& engine, const CancelToken& run, const Profile& profile, const std::string& runId)
      : engine_(engine),
        run_(run),
        profile_(profile),
        state_(runId, profile, engine.ports_, run),
        maxDepth_(effectiveMaxDepth(profile.Crawl)),
        maxChecks_(effectivePageLimit(profile)) {
    state_.Results.reserve(static_cast<size_t>(std::min(maxChecks_, kResultsReservedAtMost)));
  }

  void CarryOut() {
    std::vector<ports::TargetURL> starts;
    for (const std::string& entry : profile_.Crawl.StartURLs) {
      Result<ports::TargetURL> start = engine_.ports_.Normalizer.Normalize(entry, "", profile_.Exclude);
      if (start) starts.push_back(std::move(*start));
    }
    if (profile_.Check.RespectRobots) engine_.ports_.Robots.Fetch(startOrigins(starts), run_);
    for (ports::TargetURL& start : starts) enqueue(std::move(start), 0, "");
    work();
    state_.Finish();
  }

 private:
  void work() {
    while (true) {
      if (run_.stop_requested()) return state_.StopManually();
      if (queue_.empty()) {
        state_.Summary.ExecutionStatus = kStatusCompleted;
        return;
      }
      CrawlItem item = std::move(queue_.front());
      queue_.pop_front();
      const std::string& url = item.Target.Text();
      if (ports::isExcluded(item.Target, profile_.Exclude)) continue;
      if (profile_.Check.RespectRobots && engine_.ports_.Robots.IsDisallowed(url)) continue;

      bool expand = false;
      // A page reached through redirects is read where it ended, as a browser reads it.
      std::string pageAddress;
      // Only internal pages above the depth limit are expanded.
      ports::LinkWants wants = item.Depth < maxDepth_ ? pageLinkWants(profile_, false) : ports::LinkWants{};
      RunState::Checked checked = state_.CheckAndRecord(url, wants, [&](CheckResult& result) {
        result.SourceURL = item.Source;
        result.Depth = item.Depth;
        result.IsCrawlTarget = result.URLType == kInternalHTML;
        expand = result.IsCrawlTarget && item.Depth < maxDepth_;
        pageAddress = result.FinalURL;
      });
      if (checked.Ended == RunState::Step::RunEnded) return;
      if (checked.Ended == RunState::Step::Failed) continue;
      if (expand) expandPage(item, pageAddress, checked.Links);
      if (state_.Summary.TotalChecked >= maxChecks_) {
        state_.Summary.ExecutionStatus = kStatusLimitReached;
        return;
      }
    }
  }

  // Every link taken is a reference to its target, also when the target is queued already.
  // Links resolve against the address the page came from; the linking page stays the address checked.
  void expandPage(const CrawlItem& page, const std::string& pageAddress, const ports::PageLinks& found) {
    for (const TakenLink& link : takenLinks(found, profile_, state_.Summary)) {
      Result<ports::TargetURL> target = engine_.ports_.Normalizer.Normalize(link.Value, pageAddress, profile_.Exclude);
      if (!target) continue;
      if (!profile_.Check.ExternalLinks && !ports::isInternalHost(*target, profile_.Crawl.AllowHosts)) continue;
      state_.Links.AddReference(target->Text(), page.Target.Text(), link.Text);
      enqueue(std::move(*target), page.Depth + 1, page.Target.Text());
    }
  }

  // A URL is queued only once, so it is taken and checked at most once, from
  // its first discovery: the one set serves as the visited set too.
  // Most links lead to a URL queued already, so the item is made only for a new one.
  void enqueue(ports::TargetURL target, int64_t depth, const std::string& source) {
    if (!queued_.insert(target.Text()).second) return;
    queue_.push_back({std::move(target), depth, source});
  }

  CrawlEngine& engine_;
  const CancelToken& run_;
  const Profile& profile_;
  RunState state_;
  const int64_t maxDepth_;
  const int64_t maxChecks_;
  std::deque<CrawlItem> queue_;
  std::unordered_set<std::string> queued_;
};

void CrawlEngine::Run(const CancelToken& run, const Profile& profile, const std::string& runId) {
  CrawlRun(*this, run, profile, runId).CarryOut();
}

}  // namespace qm
