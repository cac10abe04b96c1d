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
    Result<ports::SitemapPages> read =
        engine_.ports_.Sitemaps.PageURLs(profile_.Sitemap.SitemapURL, maxChecks_, run_,
                                         [this] { engine_.ports_.Pauses.Wait(profile_.Request.IntervalSeconds); });
    if (read) recordFailedSitemaps(read->FailedChildren);
    if (run_.stop_requested()) {
      // A stop while the sitemaps were read, or a download it aborted, is a stop, not a broken sitemap.
      state_.StopManually();
    } else if (!read) {
      state_.Summary.ExecutionStatus = kStatusError;
      state_.Summary.StopReason = read.error().Message();
    } else {
      std::vector<std::string>& pages = read->URLs;
      if (static_cast<int64_t>(pages.size()) > maxChecks_) pages.resize(static_cast<size_t>(maxChecks_));
      checkPages(pages);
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
      // A page reached through redirects is read where it ended, as a browser reads it.
      std::string pageAddress;
      RunState::Checked checked = state_.CheckAndRecord(page, pageLinkWants(profile_, true), [&](CheckResult& result) {
        result.IsCrawlTarget = true;
        isPage = isHTML(result.URLType);
        pageAddress = result.FinalURL;
      });
      if (checked.Ended == RunState::Step::RunEnded) return;
      if (checked.Ended == RunState::Step::Failed) continue;
      visited_.insert(page);
      if (isPage && checkPageLinks(page, pageAddress, checked.Links)) return;
      if (state_.Summary.TotalChecked >= maxChecks_) {
        state_.Summary.ExecutionStatus = kStatusLimitReached;
        return;
      }
    }
  }

  // Child sitemaps that could not be read are problems of the run, like broken links.
  void recordFailedSitemaps(std::vector<CheckResult>& failed) {
    for (CheckResult& result : failed) {
      if (result.StatusCode != 0) {
        Result<ports::TargetURL> target = engine_.ports_.Normalizer.Normalize(result.TargetURL, "", {});
        bool internal = target && ports::isInternalHost(*target, profile_.Crawl.AllowHosts);
        result.URLType = internal ? kInternalResource : kExternalResource;
      }
      state_.RecordFound(std::move(result));
    }
  }

  // Checks the links of one page; true when the run must stop.
  // Every link taken is a reference to its target, also when the target was checked already.
  // Links resolve against the address the page came from; the linking page stays the listed one.
  bool checkPageLinks(const std::string& page, const std::string& pageAddress, const ports::PageLinks& found) {
    for (const TakenLink& link : takenLinks(found, profile_, state_.Summary)) {
      if (run_.stop_requested()) {
        state_.StopManually();
        return true;
      }
      Result<ports::TargetURL> target = engine_.ports_.Normalizer.Normalize(link.Value, pageAddress, profile_.Exclude);
      if (!target) continue;
      if (!profile_.Check.ExternalLinks && !ports::isInternalHost(*target, profile_.Crawl.AllowHosts)) continue;
      state_.Links.AddReference(target->Text(), page, link.Text);
      if (!visited_.insert(target->Text()).second) continue;
      // Link targets are checked, never followed: their links are not wanted.
      RunState::Checked checked = state_.CheckAndRecord(target->Text(), {}, [&](CheckResult& result) {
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
