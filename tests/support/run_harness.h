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
#include "engine/sitemap_engine.h"
#include "normalizer/url_normalizer.h"
#include "report/generator.h"
#include "site/robots_txt_cache.h"
#include "site/sitemap_reader.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "support/test_fakes.h"
#include "testing/temp_dir.h"
#include "testing/test_site.h"

namespace qm::testing {

// One stored result, with URLs shortened to their path on the test site.
struct Row {
  std::string Target;
  std::string Source;
  int64_t Depth = 0;
  std::string Type;
  std::string Result;
  bool CrawlTarget = false;
  bool operator==(const Row&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.Target << " from '" << row.Source << "' depth " << row.Depth << " " << row.Type << " "
               << row.Result << (row.CrawlTarget ? " target" : "") << "}";
  }
};

class RunHarness {
 public:
  // A crawl of the test site: its host allowed, reports on, no pause, short requests.
  Profile CrawlProfile(const std::vector<std::string>& startPaths) const {
    Profile profile = baseProfile();
    profile.Mode = kModeCrawl;
    TextList starts{};
    for (const std::string& path : startPaths) starts.push_back(Site.URL(path));
    profile.Crawl.StartURLs = starts;
    return profile;
  }

  Profile SitemapProfile(const std::string& sitemapPath) const {
    Profile profile = baseProfile();
    profile.Mode = kModeSitemap;
    profile.Sitemap.SitemapURL = Site.URL(sitemapPath);
    return profile;
  }

  std::string RunCrawl(const Profile& profile, const CancelToken& run = {}) {
    std::string runId = newUuid();
    CrawlEngine.Run(run, profile, runId);
    return runId;
  }

  std::string RunSitemap(const Profile& profile, const CancelToken& run = {}) {
    std::string runId = newUuid();
    SitemapEngine.Run(run, profile, runId);
    return runId;
  }

  // The results stored for the run, as rows relative to the test site.
  std::vector<Row> StoredRows(const std::string& runId) const {
    std::vector<Row> rows;
    for (const CheckResult& result : StoredResults(runId)) {
      rows.push_back(Row{Shorten(result.TargetURL), Shorten(result.SourceURL), result.Depth, result.URLType,
                         result.Result, result.IsCrawlTarget});
    }
    return rows;
  }

  std::vector<CheckResult> StoredResults(const std::string& runId) const {
    Result<ports::ResultPage> page = ResultStore.Get(runId, 0, 100000);
    EXPECT_TRUE(page.has_value()) << "no stored results for " << runId;
    return page ? page->Results : std::vector<CheckResult>{};
  }

  RunHistory LatestHistory() const {
    std::vector<RunHistory> rows = HistoryStore.List(1).value_or(std::vector<RunHistory>{});
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? RunHistory{} : rows[0];
  }

  // Checks that the run emitted one "run:progress" per stored result, naming
  // each result's target in order, then exactly one end event `endName`;
  // returns the end event's payload.
  Json ExpectEvents(const std::string& runId, const std::string& endName) const {
    std::vector<RecordingEmitter::Event> events;
    for (RecordingEmitter::Event& event : Emitter.Events()) {
      // The announcement before each request is for the running screen only.
      if (event.Payload["run_id"] == runId && event.Name != "run:checking") events.push_back(std::move(event));
    }
    std::vector<CheckResult> results = StoredResults(runId);
    EXPECT_EQ(events.size(), results.size() + 1);
    if (events.size() != results.size() + 1) return Json();
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(events[i].Name, "run:progress");
      EXPECT_EQ(events[i].Payload["current_url"], results[i].TargetURL);
    }
    EXPECT_EQ(events.back().Name, endName);
    return events.back().Payload;
  }

  // Checks the end event, the history row and the report files of a finished run.
  Json ExpectFinished(const std::string& runId, const std::string& status, const std::string& endName) {
    Json end = ExpectEvents(runId, endName);
    EXPECT_EQ(end["execution_status"], status);
    RunHistory row = LatestHistory();
    EXPECT_EQ(row.RunID, runId);
    EXPECT_EQ(row.ExecutionStatus, status);
    EXPECT_EQ(Json(row.SavedFiles.Items()), end["saved_files"]);
    // The problem report only when there are problems, the detail report always.
    EXPECT_EQ(row.SavedFiles.size(), row.ProblemURLsUnique > 0 ? 2u : 1u);
    for (const std::string& file : row.SavedFiles) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    if (end.contains("summary")) {
      EXPECT_EQ(end["summary"]["pages_checked"], row.PagesChecked);
      EXPECT_EQ(end["summary"]["problem_urls_unique"], row.ProblemURLsUnique);
    }
    return end;
  }

  std::string Shorten(const std::string& url) const {
    std::string prefix = Site.URL();
    return url.starts_with(prefix) ? url.substr(prefix.size()) : url;
  }

  std::string ReportDir() const { return (Dir.Path() / "reports").string(); }

  TestSite Site;
  TempDir Dir;
  RecordingEmitter Emitter;
  RecordingRateLimiter RateLimiter;
  CanonicalURLNormalizer Normalizer;
  HTTPChecker Checker;
  RobotsTxtCache Robots;
  SitemapReader Sitemaps;
  Generator Reports;
  std::unique_ptr<JsonRunResultStore> ResultStorePtr = newRunResultStore(Dir.Path().string()).value();
  std::unique_ptr<JsonRunHistoryStore> HistoryStorePtr = newRunHistoryStore(Dir.Path().string()).value();
  JsonRunResultStore& ResultStore = *ResultStorePtr;
  JsonRunHistoryStore& HistoryStore = *HistoryStorePtr;
  ports::EnginePorts Ports{.Checker = Checker,
                           .Pauses = RateLimiter,
                           .Normalizer = Normalizer,
                           .Robots = Robots,
                           .Sitemaps = Sitemaps,
                           .Reports = Reports,
                           .Results = ResultStore,
                           .History = HistoryStore,
                           .Events = Emitter};
  qm::CrawlEngine CrawlEngine{Ports};
  qm::SitemapEngine SitemapEngine{Ports};

 private:
  Profile baseProfile() const {
    Profile profile;
    profile.ProfileName = "test site";
    profile.Crawl.AllowHosts = TextList{TestSite::Host()};
    profile.Request.TimeoutSeconds = 5;
    profile.Output.CSV = true;
    profile.Output.OutputDir = ReportDir();
    return profile;
  }
};

}  // namespace qm::testing
