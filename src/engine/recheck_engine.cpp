/*
 * Re-checks the problem URLs of an earlier run as a new run of the recheck kind. distinctProblems
 * picks one result per URL for the plan. Run first fetches the robots.txt rules of the profile's
 * start hosts when a crawl of the profile would follow them. It then checks each planned URL
 * through RunState, carrying over where the URL was found, and finishes the run.
 */
#include "engine/recheck_engine.h"

#include <algorithm>
#include <unordered_set>

#include "engine/run_finishing.h"
#include "ports/target_url.h"

namespace qm {

// Keeps the first problem result of each TargetURL in input order and drops later duplicates;
// empty input gives an empty list.
std::vector<CheckResult> distinctProblems(const std::vector<CheckResult>& results) {
  std::vector<CheckResult> problems;
  std::unordered_set<std::string> seen;
  for (const CheckResult& result : results) {
    if (result.IsProblem() && seen.insert(result.TargetURL).second) problems.push_back(result);
  }
  return problems;
}

void RecheckEngine::Run(const CancelToken& run, const Profile& profile, const std::string& runId, RecheckPlan plan) {
  RunState state(runId, profile, ports_, run);
  state.Summary.RunKind = kRunKindRecheck;
  // The earlier run's references become this run's links, so each URL keeps its recorded referrers
  // without pages being fetched again.
  state.Links = std::move(plan.References);

  // The robots.txt rules a crawl of the profile follows: those of its start URLs' hosts.
  const bool followRobots = profile.Check.RespectRobots && profile.Mode != kModeSitemap;
  if (followRobots) {
    std::vector<std::string> origins;
    for (const std::string& entry : profile.Crawl.StartURLs) {
      // Start URLs that fail to normalize are skipped, and repeated origins are dropped, so two
      // start URLs on one host lead to one fetch.
      Result<ports::TargetURL> start = ports_.Normalizer.Normalize(entry, "", profile.Exclude);
      if (start && std::find(origins.begin(), origins.end(), start->Origin()) == origins.end()) {
        origins.push_back(start->Origin());
      }
    }
    ports_.Robots.Fetch(origins, run);
  }

  for (const CheckResult& before : plan.Problems) {
    // The check runs before each URL, so a cancel set before Run records a manual stop and
    // requests nothing.
    if (run.stop_requested()) {
      state.StopManually();
      break;
    }
    // A disallowed URL is skipped without any result.
    if (followRobots && ports_.Robots.IsDisallowed(before.TargetURL)) continue;
    // The URL is checked as it was; its links are not followed again.
    RunState::Checked checked = state.CheckAndRecord(before.TargetURL, {}, [&](CheckResult& result) {
      // The new result takes the source, depth and crawl-target flag of the earlier one.
      result.SourceURL = before.SourceURL;
      result.Depth = before.Depth;
      result.IsCrawlTarget = before.IsCrawlTarget;
    });
    if (checked.Ended == RunState::Step::RunEnded) break;
  }
  // A status already set, such as a manual stop, is kept.
  if (state.Summary.ExecutionStatus.empty()) state.Summary.ExecutionStatus = kStatusCompleted;
  state.Finish();
}

}  // namespace qm
