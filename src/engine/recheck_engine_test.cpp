/*
 * Tests RecheckEngine through a RunHarness: a crawl produces the earlier run, planOf builds the
 * plan from its stored results and reference lists, and recheck runs the engine under a new run
 * id. The checks cover which URLs are requested again, the pauses between them, the stored rows
 * and references, the end event, the history row, robots.txt rules and a stop.
 */
#include "engine/recheck_engine.h"

#include <gtest/gtest.h>

#include "support/run_harness.h"

namespace qm {
namespace {

using testing::Row;
using Rows = std::vector<Row>;

class RecheckRunTest : public ::testing::Test {
 protected:
  // A re-check of `runId` planned as the application plans it: its problems and their stored references.
  RecheckPlan planOf(const std::string& runId) {
    RecheckPlan plan;
    // The problems are deduplicated first, and reference lists are read only for those targets.
    plan.Problems = distinctProblems(harness_.StoredResults(runId));
    std::unordered_set<std::string> targets;
    for (const CheckResult& problem : plan.Problems) targets.insert(problem.TargetURL);
    auto lists = harness_.ResultStore.GetReferenceLists(runId, targets);
    // A failed lookup fails the test but still returns the plan, without references.
    EXPECT_TRUE(lists);
    if (lists) {
      for (const auto& [target, list] : *lists) plan.References.SetReferences(target, list);
    }
    return plan;
  }

  std::string recheck(const Profile& profile, RecheckPlan plan, const CancelToken& run = {}) {
    // Each re-check gets a new id, so its results are stored apart from the earlier run's.
    std::string runId = newUuid();
    engine_.Run(run, profile, runId, std::move(plan));
    return runId;
  }

  testing::RunHarness harness_;
  // Members are built in declaration order, so harness_ exists before site_ and engine_ bind to
  // its parts.
  TestSite& site_ = harness_.Site;
  RecheckEngine engine_{harness_.Ports};
};

// Only the problem URLs are requested again, each once, with the profile's pause;
// what is fixed now is "ok", and each keeps where it was found and its references.
TEST_F(RecheckRunTest, ChecksOnlyTheProblemURLsAgainAsARunOfTheirOwn) {
  // "/" links /fixed twice and /a links /still, so the crawl finds two problem URLs, 404 and 500,
  // each referenced from more than one place.
  site_.HTML("/", R"(<a href=/a>A</a><a href=/fixed>Fixed</a><a href=/still>Still</a><a href=/fixed>Again</a>)")
      .Page("/a", {"/still"})
      .Status("/fixed", 404)
      .Status("/still", 500);
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Request.IntervalSeconds = 0.25;
  std::string first = harness_.RunCrawl(profile);
  ASSERT_EQ(distinctProblems(harness_.StoredResults(first)).size(), 2u);

  // /fixed is now served as a page, so its re-check reports ok.
  site_.Page("/fixed");
  const std::vector<std::string> before = site_.Requests();
  harness_.RateLimiter.Waits.clear();
  std::string again = recheck(profile, planOf(first));

  std::vector<std::string> requests = site_.Requests();
  // Drops the requests of the first crawl, leaving only those of the re-check.
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before.size()));
  EXPECT_EQ(requests, (std::vector<std::string>{"/fixed", "/still"}));
  // One pause of 0.25 s per re-checked URL, two in all.
  EXPECT_EQ(harness_.RateLimiter.Waits, (std::vector<double>{0.25, 0.25}));
  EXPECT_EQ(harness_.StoredRows(again), (Rows{{"/fixed", "/", 1, kInternalHTML, kLabelOK, false},
                                              {"/still", "/", 1, kInternalResource, kLabel5xx, false}}));
  // The anchor text of the first reference to /fixed, "Fixed", is kept.
  EXPECT_EQ(harness_.StoredResults(again).at(0).AnchorText, "Fixed");
  auto references = harness_.ResultStore.GetReferences(again, site_.URL("/still"), 0, 10);
  ASSERT_TRUE(references);
  // Both referrers of /still come from the earlier run's ledger, although neither page was fetched
  // again.
  EXPECT_EQ(references->References, (std::vector<LinkReference>{{site_.URL("/"), "Still"}, {site_.URL("/a"), "link"}}));

  Json end = harness_.ExpectFinished(again, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["run_kind"], "recheck");
  // Only /still is still a problem, so the count is 1.
  EXPECT_EQ(end["summary"]["problem_urls_unique"], 1);
  EXPECT_EQ(harness_.LatestHistory().RunKind, kRunKindRecheck);
  EXPECT_EQ(toJson(harness_.LatestHistory()).back(), "recheck") << "the kind comes last in a history row";
}

TEST_F(RecheckRunTest, FollowsTheRobotsRulesOfACrawlAndStops) {
  site_.Page("/", {"/gone", "/private/gone"}).Status("/gone", 404).Status("/private/gone", 404);
  Profile profile = harness_.CrawlProfile({"/"});
  std::string first = harness_.RunCrawl(profile);
  // The rules appear only after the first crawl, so the re-check alone skips /private/gone.
  site_.Robots("User-agent: *\nDisallow: /private\n");
  profile.Check.RespectRobots = true;
  std::string again = recheck(profile, planOf(first));
  EXPECT_EQ(harness_.StoredRows(again), (Rows{{"/gone", "/", 1, kInternalResource, kLabel404, false}}));
  EXPECT_EQ(site_.Hits("/private/gone"), 1) << "only the first run asked for it";

  CancelSource stopped;
  // Cancelled before Run, the re-check stores no rows and ends as stopped manually.
  stopped.Cancel();
  std::string none = recheck(profile, planOf(first), stopped.Token());
  EXPECT_TRUE(harness_.StoredRows(none).empty());
  EXPECT_EQ(harness_.LatestHistory().ExecutionStatus, kStatusStoppedManual);
}

}  // namespace
}  // namespace qm
