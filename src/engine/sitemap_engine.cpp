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
        state_(runId, profile, engine.ports_, run),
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
    state_.Finish();
  }

 private:
  void checkPages(const std::vector<std::string>& pages) {
    for (const std::string& page : pages) {
      if (run_.stop_requested()) return state_.StopManually();
      // Listed pages are checked as listed: not normalised, not de-duplicated.
      bool isPage = false;
      RunState::Checked checked = state_.CheckAndRecord(page, [&](CheckResult& result) {
        result.IsCrawlTarget = true;
        isPage = isHTML(result.URLType);
      });
      if (checked.Ended == RunState::Step::RunEnded) return;
      if (checked.Ended == RunState::Step::Failed) continue;
      visited_.insert(page);
      if (isPage && checkPageLinks(page, checked.Links)) return;
      if (state_.Summary.TotalChecked >= maxChecks_) {
        state_.Summary.ExecutionStatus = kStatusLimitReached;
        return;
      }
    }
  }

  // Checks the links of one page; true when the run must stop.
  bool checkPageLinks(const std::string& page, const ports::PageLinks& found) {
    size_t taken = takenLinkCount(found.Links, profile_);
    state_.Summary.LinksFound += static_cast<int64_t>(taken);
    if (checkLinks(page, found.Links, taken)) return true;
    if (!profile_.Check.NonHTMLResources) return false;
    return checkLinks(page, found.ResourceLinks, takenLinkCount(found.ResourceLinks, profile_));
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
      RunState::Checked checked = state_.CheckAndRecord(target->Text, [&](CheckResult& result) {
        result.SourceURL = page;
        result.IsCrawlTarget = false;
      });
      if (checked.Ended == RunState::Step::RunEnded) return true;
    }
    return false;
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
