#include "engine/sitemap_engine.h"

#include <unordered_set>
#include <vector>

#include "engine/run_finishing.h"
#include "ports/target_url.h"

namespace qm {

// Everything one sitemap run keeps while it works.
class SitemapEngine::SitemapRun {
 public:
  SitemapRun(SitemapEngine& engine, const CancelToken& run, const Profile& profile, const std::string& runId)
      : engine_(engine),
        run_(run),
        profile_(profile),
        state_(runId, profile, engine.ports_.Events),
        maxChecks_(effectivePageLimit(profile)) {}

  void CarryOut() {
    Result<std::vector<std::string>> pages =
        engine_.ports_.Sitemaps.PageURLs(profile_.Sitemap.SitemapURL, maxChecks_, run_);
    if (!pages) {
      // A download aborted by a stop is a stop, not a broken sitemap.
      if (run_.stop_requested()) {
        state_.StopManually();
      } else {
        state_.Summary.ExecutionStatus = kStatusError;
        state_.Summary.StopReason = pages.error().Message();
      }
    } else {
      if (static_cast<int64_t>(pages->size()) > maxChecks_) pages->resize(static_cast<size_t>(maxChecks_));
      checkPages(*pages);
      if (state_.Summary.ExecutionStatus.empty()) state_.Summary.ExecutionStatus = kStatusCompleted;
    }
    state_.Finish(engine_.ports_);
  }

 private:
  void checkPages(const std::vector<std::string>& pages) {
    for (const std::string& page : pages) {
      if (run_.stop_requested()) return state_.StopManually();
      engine_.ports_.Pauses.Wait(profile_.Request.IntervalSeconds);
      // Listed pages are checked as listed: not normalised, not de-duplicated.
      Result<CheckResult> checked = engine_.ports_.Checker.Get(run_, page, profile_);
      if (run_.stop_requested()) return state_.StopManually();
      if (!checked) continue;

      CheckResult& result = *checked;
      result.IsCrawlTarget = true;
      visited_.insert(page);
      std::vector<std::string> links = std::move(result.Links);
      std::vector<std::string> resourceLinks = std::move(result.ResourceLinks);
      bool isPage = isHTML(result.URLType);
      state_.Record(result, page);
      if (state_.StopOnBlocked(result, page)) return;
      if (isPage && checkPageLinks(page, links, resourceLinks)) return;
      if (state_.Summary.TotalChecked >= maxChecks_) {
        state_.Summary.ExecutionStatus = kStatusLimitReached;
        return;
      }
    }
  }

  // Checks the links of one page; true when the run must stop.
  bool checkPageLinks(const std::string& page, const std::vector<std::string>& links,
                      const std::vector<std::string>& resourceLinks) {
    size_t taken = takenLinkCount(links, profile_);
    state_.Summary.LinksFound += static_cast<int64_t>(taken);
    if (checkLinks(page, links, taken)) return true;
    if (!profile_.Check.NonHTMLResources) return false;
    return checkLinks(page, resourceLinks, takenLinkCount(resourceLinks, profile_));
  }

  bool checkLinks(const std::string& page, const std::vector<std::string>& values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (run_.stop_requested()) {
        state_.StopManually();
        return true;
      }
      Result<ports::TargetURL> target = engine_.ports_.Normalizer.Normalize(values[i], page, profile_.Exclude);
      if (!target || visited_.contains(target->Text)) continue;
      if (!profile_.Check.ExternalLinks && !ports::isInternalHost(*target, profile_.Crawl.AllowHosts)) continue;
      visited_.insert(target->Text);
      if (checkAndRecord(target->Text, page)) return true;
    }
    return false;
  }

  // Checks and records one link target `target` found on `page`; true when the run must stop.
  bool checkAndRecord(const std::string& target, const std::string& page) {
    engine_.ports_.Pauses.Wait(profile_.Request.IntervalSeconds);
    Result<CheckResult> checked = engine_.ports_.Checker.Get(run_, target, profile_);
    if (run_.stop_requested()) {
      state_.StopManually();
      return true;
    }
    if (!checked) return false;
    CheckResult& result = *checked;
    result.SourceURL = page;
    result.IsCrawlTarget = false;
    state_.Record(result, target);
    return state_.StopOnBlocked(result, target);
  }

  SitemapEngine& engine_;
  const CancelToken& run_;
  const Profile& profile_;
  RunState state_;
  const int64_t maxChecks_;
  std::unordered_set<std::string> visited_;
};

void SitemapEngine::Run(const CancelToken& run, const Profile& profile, const std::string& runId) {
  SitemapRun(*this, run, profile, runId).CarryOut();
}

}  // namespace qm
