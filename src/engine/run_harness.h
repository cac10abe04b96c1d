#pragma once

// Whole runs for tests: both engines wired to the application's real checker,
// normaliser, robots cache, stores and report generator, with a recording
// emitter and a rate limiter that records its pauses instead of sleeping.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/uuid.h"
#include "checker/http_checker.h"
#include "engine/crawl_engine.h"
#include "engine/robots_cache.h"
#include "engine/sitemap_engine.h"
#include "engine/test_fakes.h"
#include "normalizer/url_normalizer.h"
#include "report/generator.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "testing/temp_dir.h"
#include "testing/test_site.h"

namespace qm::testing {

// One stored result, with URLs shortened to their path on the test site.
struct Row {
  std::string target;
  std::string source;
  int64_t depth = 0;
  std::string type;
  std::string result;
  bool crawlTarget = false;
  bool operator==(const Row&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.target << " from '" << row.source << "' depth " << row.depth << " " << row.type << " "
               << row.result << (row.crawlTarget ? " target" : "") << "}";
  }
};

class RunHarness {
 public:
  // A crawl of the test site: its host allowed, reports on, no pause, short requests.
  Profile crawlProfile(const std::vector<std::string>& startPaths) const {
    Profile profile = baseProfile();
    profile.Mode = kModeCrawl;
    TextList starts{};
    for (const std::string& path : startPaths) starts.push_back(site.url(path));
    profile.Crawl.StartURLs = starts;
    return profile;
  }

  Profile sitemapProfile(const std::string& sitemapPath) const {
    Profile profile = baseProfile();
    profile.Mode = kModeSitemap;
    profile.Sitemap.SitemapURL = site.url(sitemapPath);
    return profile;
  }

  std::string runCrawl(const Profile& profile, const CancelToken& run = {}) {
    std::string runId = newUuid();
    crawlEngine.Run(run, profile, runId);
    return runId;
  }

  std::string runSitemap(const Profile& profile, const CancelToken& run = {}) {
    std::string runId = newUuid();
    sitemapEngine.Run(run, profile, runId);
    return runId;
  }

  // The results stored for the run, as rows relative to the test site.
  std::vector<Row> storedRows(const std::string& runId) const {
    std::vector<Row> rows;
    for (const CheckResult& result : storedResults(runId)) {
      rows.push_back(Row{shorten(result.TargetURL), shorten(result.SourceURL), result.Depth, result.URLType,
                         result.Result, result.IsCrawlTarget});
    }
    return rows;
  }

  std::vector<CheckResult> storedResults(const std::string& runId) const {
    Result<engine::ResultPage> page = resultStore.Get(runId, 0, 100000);
    EXPECT_TRUE(page.has_value()) << "no stored results for " << runId;
    return page ? page->Results : std::vector<CheckResult>{};
  }

  RunHistory latestHistory() const {
    std::vector<RunHistory> rows = historyStore.List(1).value_or(std::vector<RunHistory>{});
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? RunHistory{} : rows[0];
  }

  // Checks that the run emitted one "run:progress" per stored result, naming
  // each result's target in order, then exactly one end event `endName`;
  // returns the end event's payload.
  Json expectEvents(const std::string& runId, const std::string& endName) const {
    std::vector<RecordingEmitter::Event> events;
    for (RecordingEmitter::Event& event : emitter.events()) {
      if (event.payload["run_id"] == runId) events.push_back(std::move(event));
    }
    std::vector<CheckResult> results = storedResults(runId);
    EXPECT_EQ(events.size(), results.size() + 1);
    if (events.size() != results.size() + 1) return Json();
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(events[i].name, "run:progress");
      EXPECT_EQ(events[i].payload["current_url"], results[i].TargetURL);
    }
    EXPECT_EQ(events.back().name, endName);
    return events.back().payload;
  }

  // Checks the end event, the history row and the report files of a finished run.
  Json expectFinished(const std::string& runId, const std::string& status, const std::string& endName) {
    Json end = expectEvents(runId, endName);
    EXPECT_EQ(end["execution_status"], status);
    RunHistory row = latestHistory();
    EXPECT_EQ(row.RunID, runId);
    EXPECT_EQ(row.ExecutionStatus, status);
    EXPECT_EQ(Json(row.SavedFiles.items()), end["saved_files"]);
    // The problem report only when there are problems, the detail report always.
    EXPECT_EQ(row.SavedFiles.size(), row.ProblemURLsUnique > 0 ? 2u : 1u);
    for (const std::string& file : row.SavedFiles) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    if (end.contains("summary")) {
      EXPECT_EQ(end["summary"]["pages_checked"], row.PagesChecked);
      EXPECT_EQ(end["summary"]["problem_urls_unique"], row.ProblemURLsUnique);
    }
    return end;
  }

  std::string shorten(const std::string& url) const {
    std::string prefix = site.url();
    return url.starts_with(prefix) ? url.substr(prefix.size()) : url;
  }

  std::string reportDir() const { return (dir.path() / "reports").string(); }

  TestSite site;
  TempDir dir;
  RecordingEmitter emitter;
  RecordingRateLimiter rateLimiter;
  URLNormalizer normalizer;
  HTTPChecker checker;
  RobotsCache robots;
  Generator reports;
  std::unique_ptr<RunResultStore> resultStorePtr = NewRunResultStore(dir.path().string()).value();
  std::unique_ptr<RunHistoryStore> historyStorePtr = NewRunHistoryStore(dir.path().string()).value();
  RunResultStore& resultStore = *resultStorePtr;
  RunHistoryStore& historyStore = *historyStorePtr;
  CrawlEngine crawlEngine{checker, rateLimiter, normalizer, robots, reports, resultStore, historyStore, emitter};
  SitemapEngine sitemapEngine{checker, rateLimiter, normalizer, reports, resultStore, historyStore, emitter};

 private:
  Profile baseProfile() const {
    Profile profile;
    profile.ProfileName = "test site";
    profile.Crawl.AllowHosts = TextList{TestSite::host()};
    profile.Request.TimeoutSeconds = 5;
    profile.Output.CSV = true;
    profile.Output.OutputDir = reportDir();
    return profile;
  }
};

}  // namespace qm::testing
