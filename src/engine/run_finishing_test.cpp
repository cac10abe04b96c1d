/*
 * Tests the start summary, the finishing step and the progress payload with fakes that write every
 * call into one shared FinishingLog. The log's call list shows the order of writes across the
 * result store, report generator and history store, and its Failing set makes chosen writes fail
 * with "<name> failed". The HandleRunFinished fixture rebuilds the summary, counts one 404 result
 * and runs handleRunFinished against the fakes; onlyEvent then checks that exactly one event was
 * emitted. A parameterised suite checks the store_error text for combinations of failing writes
 * and end statuses.
 */
#include "engine/run_finishing.h"

#include <gtest/gtest.h>

#include <set>

#include "support/test_fakes.h"

namespace qm {
namespace {

using testing::RecordingEmitter;

// Collaborators of the finishing step that write down what they were given,
// in one shared log, and fail the writes named in Failing ("results", "links",
// "reports", "history") with "<name> failed".
struct FinishingLog {
  // Each entry holds a write's name, the run id and one detail, appended in call order by all
  // three fakes.
  std::vector<std::string> Calls;
  std::set<std::string> Failing;

  // A failing write returns an Error whose message is the name plus " failed"; handleRunFinished
  // puts that message after its own label.
  Status Outcome(const std::string& write) const {
    if (Failing.contains(write)) return std::unexpected(Error(write + " failed"));
    return {};
  }
};

class LoggingResultStore : public ports::RunResultStore {
 public:
  explicit LoggingResultStore(FinishingLog& log) : log_(log) {}
  // handleRunFinished calls no read, so these return empty values.
  Result<ports::ResultPage> Get(const std::string&, int64_t, int64_t) const override { return ports::ResultPage{}; }
  Status Save(const std::string& runId, const std::vector<CheckResult>& results) override {
    // The result count lets tests check that the whole results vector was passed, for example 1 by
    // default or 0 after it is cleared.
    log_.Calls.push_back("results " + runId + " " + std::to_string(results.size()));
    return log_.Outcome("results");
  }
  Status SaveLinks(const std::string& runId, const std::vector<CheckResult>& results, const LinkLedger&) override {
    log_.Calls.push_back("links " + runId + " " + std::to_string(results.size()));
    return log_.Outcome("links");
  }

 private:
  FinishingLog& log_;
};

class LoggingHistoryStore : public ports::RunHistoryStore {
 public:
  explicit LoggingHistoryStore(FinishingLog& log) : log_(log) {}
  Result<std::vector<RunHistory>> List(int) const override { return std::vector<RunHistory>{}; }
  Status Save(const RunHistory& row) override {
    log_.Calls.push_back("history " + row.RunID);
    // The row is kept even when the write is made to fail, so tests can inspect what was handed
    // over.
    Rows.push_back(row);
    return log_.Outcome("history");
  }
  std::vector<RunHistory> Rows;

 private:
  FinishingLog& log_;
};

class LoggingReportGenerator : public ports::ReportGenerator {
 public:
  explicit LoggingReportGenerator(FinishingLog& log) : log_(log) {}
  ports::SavedReports Save(const std::string& runId, const CheckSummary& summary, const std::vector<CheckResult>&,
                           const LinkLedger&, const OutputConfig& output) override {
    log_.Calls.push_back("reports " + runId + " " + output.OutputDir);
    // Records the end time the summary had when the reports were written, to show that it was
    // stamped first.
    FinishedAtSeen = summary.FinishedAt;
    // The paths are returned even when the write fails, like a generator that wrote some files
    // before failing.
    ports::SavedReports saved{.Paths = Paths, .Err = std::nullopt};
    if (Status written = log_.Outcome("reports"); !written) saved.Err = written.error();
    return saved;
  }
  std::vector<std::string> Paths;
  Timestamp FinishedAtSeen;

 private:
  FinishingLog& log_;
};

Profile crawlProfile() {
  Profile profile;
  profile.ProfileName = "サイト";
  profile.Mode = kModeCrawl;
  // The first start URL has no scheme and is expected back unchanged. The sitemap URL is also set,
  // so switching the mode alone changes the start URL.
  profile.Crawl.StartURLs = TextList{"example.com/typed as is", "http://second/"};
  profile.Sitemap.SitemapURL = "http://h/sitemap.xml";
  profile.Output.OutputDir = "/reports";
  return profile;
}

TEST(NewCheckSummary, TakesIdentityModeAndStartURLFromTheProfile) {
  Profile profile = crawlProfile();
  Timestamp before = Timestamp::Now();
  CheckSummary summary = newCheckSummary("run-1", profile);
  // Now keeps moving, so only a lower bound is checked. StartedAt is then copied into expected so
  // that the equality checks every other field.
  EXPECT_GE(summary.StartedAt.UnixSeconds, before.UnixSeconds);
  // Every counter zero, status and end time unset.
  CheckSummary expected;
  expected.RunID = "run-1";
  expected.ProfileName = "サイト";
  expected.Mode = kModeCrawl;
  expected.StartURL = "example.com/typed as is";
  expected.StartedAt = summary.StartedAt;
  EXPECT_EQ(summary, expected);
}

TEST(NewCheckSummary, StartURLBySitemapModeOrEmptyStartList) {
  Profile profile = crawlProfile();
  profile.Mode = kModeSitemap;
  EXPECT_EQ(newCheckSummary("r", profile).StartURL, "http://h/sitemap.xml");

  // Besides the start URL, the unknown mode string is expected to be kept as given.
  profile.Mode = "something else";  // anything but "sitemap" is a crawl
  profile.Crawl.StartURLs = TextList{};
  EXPECT_EQ(newCheckSummary("r", profile).StartURL, "");
  EXPECT_EQ(newCheckSummary("r", profile).Mode, "something else");
}

class HandleRunFinished : public ::testing::Test {
 protected:
  // Each call rebuilds summary_ with its counters at zero. Recording one internal HTML 404 then
  // makes PagesChecked and ProblemURLsUnique both 1, which the history row test expects.
  void finish(const std::string& status, const std::string& stopReason = "", const std::string& blockedUrl = "") {
    summary_ = newCheckSummary("run-9", profile_);
    summary_.ExecutionStatus = status;
    summary_.StopReason = stopReason;
    summary_.BlockedURL = blockedUrl;
    CheckResult notFound;
    notFound.URLType = kInternalHTML;
    notFound.Result = kLabel404;
    summary_.RecordResult(notFound);
    handleRunFinished("run-9", summary_, results_, LinkLedger{}, reports_, profile_, resultStore_, historyStore_,
                      emitter_);
  }

  // Copies the events into the fixture so the returned reference stays valid; at(0) throws instead
  // of reading past the end when no event came.
  const Json& onlyEvent() {
    events_ = emitter_.Events();
    EXPECT_EQ(events_.size(), 1u);
    return events_.at(0).Payload;
  }

  // Keys come back in insertion order, which lets tests check where report_error and store_error
  // fall.
  static std::vector<std::string> keys(const Json& payload) {
    std::vector<std::string> names;
    for (const auto& [key, value] : payload.items()) names.push_back(key);
    return names;
  }

  Profile profile_ = crawlProfile();
  FinishingLog log_;
  LoggingResultStore resultStore_{log_};
  LoggingHistoryStore historyStore_{log_};
  LoggingReportGenerator reports_{log_};
  RecordingEmitter emitter_;
  CheckSummary summary_;
  // One default result, so the stores log a count of 1 unless a test clears the vector.
  std::vector<CheckResult> results_{CheckResult{}};
  std::vector<RecordingEmitter::Event> events_;
};

TEST_F(HandleRunFinished, StoresReportsAndRecordsHistoryBeforeTheOneEvent) {
  reports_.Paths = {"/reports/a_problems.csv", "/reports/a_all.csv"};
  finish(kStatusCompleted);

  // The writes come in this order: results, links, reports, history. onlyEvent then checks the
  // single event that follows.
  EXPECT_EQ(log_.Calls,
            (std::vector<std::string>{"results run-9 1", "links run-9 1", "reports run-9 /reports", "history run-9"}));
  EXPECT_FALSE(reports_.FinishedAtSeen.IsZero()) << "the end time is stamped before the reports are written";
  ASSERT_EQ(historyStore_.Rows.size(), 1u);
  const RunHistory& row = historyStore_.Rows[0];
  EXPECT_EQ(row.RunID, "run-9");
  EXPECT_EQ(row.ProfileName, "サイト");
  EXPECT_EQ(row.StartedAt, summary_.StartedAt);
  EXPECT_EQ(row.ExecutionStatus, kStatusCompleted);
  // 1 comes from the 404 counted in finish.
  EXPECT_EQ(row.ProblemURLsUnique, 1);
  EXPECT_EQ(row.PagesChecked, 1);
  EXPECT_EQ(row.SavedFiles, (TextList{"/reports/a_problems.csv", "/reports/a_all.csv"}));

  const Json& payload = onlyEvent();
  EXPECT_EQ(events_[0].Name, "run:complete");
  EXPECT_EQ(keys(payload), (std::vector<std::string>{"run_id", "execution_status", "summary", "saved_files"}));
  EXPECT_EQ(payload["run_id"], "run-9");
  EXPECT_EQ(payload["execution_status"], "completed");
  EXPECT_EQ(payload["summary"], toJson(summary_));
  EXPECT_EQ(payload["saved_files"], Json({"/reports/a_problems.csv", "/reports/a_all.csv"}));
}

// A full disk: every step is still taken, the run is recorded with the
// reports that were written, and the end event says what failed.
TEST_F(HandleRunFinished, FailingWritesKeepEveryStepAndTheEventSaysWhat) {
  // Every write fails, to show that no failure cuts the finishing sequence short.
  log_.Failing = {"results", "links", "reports", "history"};
  reports_.Paths = {"/reports/a_problems.csv"};  // written before the generator failed
  finish(kStatusLimitReached);

  // Four calls show that all steps ran despite the failures.
  EXPECT_EQ(log_.Calls.size(), 4u);
  ASSERT_EQ(historyStore_.Rows.size(), 1u);
  EXPECT_EQ(historyStore_.Rows[0].SavedFiles, (TextList{"/reports/a_problems.csv"}));
  const Json& payload = onlyEvent();
  EXPECT_EQ(events_[0].Name, "run:complete");
  EXPECT_EQ(keys(payload), (std::vector<std::string>{"run_id", "execution_status", "summary", "saved_files",
                                                     "report_error", "store_error"}));
  EXPECT_EQ(payload["execution_status"], "limit_reached");
  EXPECT_EQ(payload["saved_files"], Json({"/reports/a_problems.csv"}));
  EXPECT_EQ(payload["report_error"], "reports failed");
  // The store labels appear in call order, separated by "; ", while the report failure goes to
  // report_error instead.
  EXPECT_EQ(payload["store_error"], "実行結果: results failed; リンク元: links failed; 実行履歴: history failed");
}

// Each store that fails is named with its message, for every kind of end; the
// steps after it are still taken.
struct StoreFailureCase {
  std::set<std::string> Failing;
  std::string Status;
  std::string StoreError;  // empty: no key
};
// gtest prints this to name a failing case.
std::ostream& operator<<(std::ostream& out, const StoreFailureCase& c) {
  return out << c.Status << ", " << c.Failing.size() << " failing";
}

class HandleRunFinishedStoreFailure : public HandleRunFinished,
                                      public ::testing::WithParamInterface<StoreFailureCase> {};

TEST_P(HandleRunFinishedStoreFailure, IsNamedInTheEndEvent) {
  const StoreFailureCase& c = GetParam();
  log_.Failing = c.Failing;
  finish(c.Status);
  // Every case makes all four writes in the same order, whatever fails.
  EXPECT_EQ(log_.Calls,
            (std::vector<std::string>{"results run-9 1", "links run-9 1", "reports run-9 /reports", "history run-9"}));
  EXPECT_EQ(historyStore_.Rows.size(), 1u);
  const Json& payload = onlyEvent();
  if (c.StoreError.empty()) {
    EXPECT_FALSE(payload.contains("store_error")) << payload.dump();
  } else {
    // store_error comes after every status-specific key.
    EXPECT_EQ(keys(payload).back(), "store_error");
    EXPECT_EQ(payload.value("store_error", ""), c.StoreError);
  }
}

// A report failure alone gives no store_error because it is reported separately. Store failures
// are joined in call order, and the end status does not change the text.
INSTANTIATE_TEST_SUITE_P(Writes, HandleRunFinishedStoreFailure,
                         ::testing::Values(StoreFailureCase{{}, kStatusCompleted, ""},
                                           StoreFailureCase{{"reports"}, kStatusCompleted, ""},
                                           StoreFailureCase{{"results"}, kStatusCompleted, "実行結果: results failed"},
                                           StoreFailureCase{{"links"}, kStatusStoppedManual, "リンク元: links failed"},
                                           StoreFailureCase{{"history"}, kStatusError, "実行履歴: history failed"},
                                           StoreFailureCase{{"results", "history"},
                                                            kStatusStoppedBlocked,
                                                            "実行結果: results failed; 実行履歴: history failed"}));

// With no paths the event still carries an empty array, while the history row leaves SavedFiles
// unset, so its JSON omits the key.
TEST_F(HandleRunFinished, NoReportsGiveAnEmptyArrayAndNoHistoryFiles) {
  finish(kStatusCompleted);
  const Json& payload = onlyEvent();
  ASSERT_TRUE(payload["saved_files"].is_array());
  EXPECT_TRUE(payload["saved_files"].empty());
  EXPECT_FALSE(historyStore_.Rows.at(0).SavedFiles.IsSet());
  EXPECT_FALSE(toJson(historyStore_.Rows.at(0)).contains("saved_files"));
}

TEST_F(HandleRunFinished, ManualStopHasNoBlockedURLKey) {
  // A manual stop sets the stop reason but no blocked URL, so the payload has no blocked_url key.
  finish(kStatusStoppedManual, kStopReasonManual);
  const Json& payload = onlyEvent();
  EXPECT_EQ(events_[0].Name, "run:stopped");
  EXPECT_EQ(keys(payload),
            (std::vector<std::string>{"run_id", "execution_status", "stop_reason", "summary", "saved_files"}));
  EXPECT_EQ(payload["execution_status"], "stopped_manual");
  EXPECT_EQ(payload["stop_reason"], "手動停止");
  EXPECT_EQ(historyStore_.Rows.at(0).ExecutionStatus, kStatusStoppedManual);
}

TEST_F(HandleRunFinished, BlockedStopCarriesTheBlockedURL) {
  finish(kStatusStoppedBlocked, "blocked (403) at http://h/x", "http://h/x");
  const Json& payload = onlyEvent();
  EXPECT_EQ(events_[0].Name, "run:stopped");
  EXPECT_EQ(keys(payload), (std::vector<std::string>{"run_id", "execution_status", "stop_reason", "summary",
                                                     "saved_files", "blocked_url"}));
  EXPECT_EQ(payload["stop_reason"], "blocked (403) at http://h/x");
  EXPECT_EQ(payload["blocked_url"], "http://h/x");
  // The summary's own JSON carries blocked_url as well as the payload.
  EXPECT_EQ(payload["summary"]["blocked_url"], "http://h/x");
}

TEST_F(HandleRunFinished, ErrorCarriesTheMessageAndNoSummary) {
  reports_.Paths = {"/reports/empty_all.csv"};
  // Clearing the results shows that an error run still stores an empty result list, logged as
  // count 0.
  results_.clear();
  finish(kStatusError, "sitemap が HTTP 404 を返しました: http://h/sitemap.xml");
  EXPECT_EQ(log_.Calls.front(), "results run-9 0");
  const Json& payload = onlyEvent();
  EXPECT_EQ(events_[0].Name, "run:error");
  EXPECT_EQ(keys(payload), (std::vector<std::string>{"run_id", "execution_status", "message", "saved_files"}));
  EXPECT_EQ(payload["execution_status"], "error");
  EXPECT_EQ(payload["message"], "sitemap が HTTP 404 を返しました: http://h/sitemap.xml");
  EXPECT_EQ(payload["saved_files"], Json({"/reports/empty_all.csv"}));
  EXPECT_EQ(historyStore_.Rows.at(0).ExecutionStatus, kStatusError);
}

TEST_F(HandleRunFinished, AnUnknownStatusEndsAsAnError) {
  // An empty status matches no known one and falls to the error branch.
  finish("");
  EXPECT_EQ(onlyEvent()["execution_status"], "error");
  EXPECT_EQ(events_[0].Name, "run:error");
}

TEST(ProgressPayload, NamesTheCountersAndTheCurrentURL) {
  CheckSummary summary;
  summary.PagesChecked = 3;
  summary.ResourcesChecked = 2;
  summary.LinksFound = 40;
  summary.ProblemURLsUnique = 1;
  CheckResult check;
  check.TargetURL = "http://h/p";
  check.SourceURL = "http://h/";
  check.Result = kLabel404;
  check.ResultDetail = "404";
  Json payload = progressPayload("run-1", summary, "http://h/p", check);
  // Comparing the dump checks the exact key order and nesting, so a renamed or reordered key fails
  // here.
  EXPECT_EQ(payload.dump(), R"({"run_id":"run-1","pages_checked":3,"resources_checked":2,"links_found":40,)"
                            R"("problem_urls":1,"current_url":"http://h/p","result":{"target_url":"http://h/p",)"
                            R"("source_url":"http://h/","result":"404","result_detail":"404"}})");
}

}  // namespace
}  // namespace qm
