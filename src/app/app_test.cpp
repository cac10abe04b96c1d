/*
 * Drives App through Startup and Dispatch, the way the front end does: each command name plus a
 * JSON argument array yields an optional JSON envelope string, empty only for unknown names.
 * AppTest::start wires the context (stop token, recording emitter, fake platform, a data-folder
 * resolver pointing into a temp folder, feedback URL) and must run before any call.
 * RecordingEmitter gathers run events under a mutex so tests can block until a run's end event.
 * AppRunTest serves a small loopback site whose /slow page blocks until released_, which lets
 * tests hold a run in progress. Its TearDown releases that page before Shutdown.
 */
#include "app/app.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "base/file_io.h"
#include "base/file_lock.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records the events of runs and lets a test wait for a run's end.
class RecordingEmitter : public ports::EventEmitter {
 public:
  // Each event wakes waiters, so WaitForEnd rescans the whole list.
  void Emit(const std::string& name, const Json& payload) override {
    std::lock_guard lock(mu_);
    events_.emplace_back(name, payload);
    changed_.notify_all();
  }
  // Waits for the end event of `runId` and answers its name.
  std::string WaitForEnd(const std::string& runId) {
    // The whole list is rescanned on each wake, and the last matching end event wins. After 20
    // seconds it answers an empty string, which then fails the caller's comparison.
    std::unique_lock lock(mu_);
    std::string name;
    changed_.wait_for(lock, 20s, [&] {
      for (const auto& [n, p] : events_) {
        if (ports::isRunEndEvent(n) && p.value("run_id", "") == runId) name = n;
      }
      return !name.empty();
    });
    return name;
  }
  // A copy is returned so callers can iterate without holding the lock while runs keep emitting.
  std::vector<std::pair<std::string, Json>> Events() {
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
};

// Records folders opened and dialog titles shown. SelectFolder answers Chosen, which starts as an
// empty optional, meaning no folder was picked.
class FakePlatform : public PlatformServices {
 public:
  Status OpenFolder(const std::string& path) override {
    Opened.push_back(path);
    return {};
  }
  Result<std::optional<std::string>> SelectFolder(const std::string& title) override {
    Titles.push_back(title);
    return Chosen;
  }
  std::vector<std::string> Opened;
  std::vector<std::string> Titles;
  Result<std::optional<std::string>> Chosen = std::optional<std::string>();
};

class AppTest : public ::testing::Test {
 protected:
  // Stdout is captured only around Startup, so startupOutput_ holds exactly what Startup printed.
  void start(const std::string& feedbackURL = "http://127.0.0.1:1/feedback") {
    AppContext ctx;
    ctx.Stop = appStop_.Token();
    ctx.Emitter = &events_;
    ctx.Platform = &platform_;
    ctx.ResolveDataDir = [dir = dataDir()] { return dir; };
    ctx.FeedbackURL = feedbackURL;
    testing::internal::CaptureStdout();
    app_.Startup(ctx);
    startupOutput_ = testing::internal::GetCapturedStdout();
  }
  std::string dataDir() const { return (temp_.Path() / "data").string(); }
  // The placeholder makes an unknown command compare unequal to any envelope instead of crashing
  // on an empty optional.
  std::string call(const std::string& method, const Json& args = Json::array()) {
    auto answer = app_.Dispatch(method, args);
    return answer ? *answer : "<unknown command>";
  }
  Json callJson(const std::string& method, const Json& args = Json::array()) { return Json::parse(call(method, args)); }

  std::string saveProfile(const std::string& name, const std::string& startURL = "") {
    Json profile = {{"profile_name", name}, {"mode", "crawl"}};
    if (!startURL.empty()) {
      profile["crawl"] = {{"start_urls", {startURL}}, {"allow_hosts", {"127.0.0.1"}}, {"max_depth", 2}};
      profile["request"] = {{"timeout_seconds", 5}};
    }
    Json answer = callJson("SaveProfile", Json::array({profile}));
    return answer["data"]["id"].get<std::string>();
  }

  TempDir temp_;
  LoopbackServer site_;  // outlives the app, so the checker's open connections close first
  CancelSource appStop_;
  RecordingEmitter events_;
  FakePlatform platform_;
  std::string startupOutput_;
  // Declared last, so it is destroyed first, before the site, stop source, emitter and platform it
  // was given.
  App app_;
};

TEST_F(AppTest, StartupPrintsTheDataFolderOnceAndCreatesTheStoreFolders) {
  start();
  EXPECT_EQ(startupOutput_, "[info] appDir: " + dataDir() + "\n");
  EXPECT_TRUE(fs::is_directory(dataDir() + "/profiles"));
  EXPECT_TRUE(fs::is_directory(dataDir() + "/results"));
  // Startup creates the store folders but leaves the history file until something is saved.
  EXPECT_FALSE(fs::exists(dataDir() + "/run_history.json"));
}

TEST_F(AppTest, ProfileCommandsAnswerTheirEnvelopes) {
  start();
  // An empty store answers a bare "{}" rather than an empty data list.
  EXPECT_EQ(call("GetProfiles"), "{}");
  EXPECT_EQ(call("GetProfile", {"no-such-id"}), R"({"error":{"code":"NOT_FOUND","message":"NOT_FOUND"}})");
  EXPECT_EQ(call("DeleteProfile", {"no-such-id"}), R"({"error":{"code":"NOT_FOUND","message":"NOT_FOUND"}})");

  std::string id = saveProfile("サイトA");
  // A second profile with the same name is refused with CONFLICT, and the message starts with
  // "CONFLICT: ".
  Json conflict = callJson("SaveProfile", Json::array({{{"profile_name", "サイトA"}}}));
  EXPECT_FALSE(conflict.contains("data"));
  EXPECT_EQ(conflict["error"]["code"], "CONFLICT");
  EXPECT_EQ(conflict["error"]["message"].get<std::string>().rfind("CONFLICT: ", 0), 0u);

  Json stored = callJson("GetProfile", Json::array({id}))["data"];
  // The pause makes sure the resave's updated_at differs from the stored one.
  std::this_thread::sleep_for(2ms);
  Json resaved = callJson("SaveProfile", Json::array({stored}));
  ASSERT_TRUE(resaved.contains("data")) << resaved;
  EXPECT_NE(resaved["data"]["updated_at"], stored["updated_at"]);

  Json copy = callJson("DuplicateProfile", Json::array({id}))["data"];
  EXPECT_EQ(copy["profile_name"], "サイトA_コピー");
  // The single argument is the full id list in its new order; the copy is placed first.
  EXPECT_EQ(call("ReorderProfiles", Json::array({Json::array({copy["id"], id})})), "{}");
  Json list = callJson("GetProfiles")["data"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], copy["id"]);
  EXPECT_EQ(call("DeleteProfile", Json::array({copy["id"]})), "{}");
  EXPECT_EQ(callJson("GetProfiles")["data"].size(), 1u);
}

TEST_F(AppTest, UndecodableArgumentsAnswerInternalAndUnknownCommandsNothing) {
  start();
  // Missing or mistyped arguments all answer INTERNAL. For GetRunResult's offset, 1e19, 0.5 and
  // 2^63 do not fit an int64 and are refused too.
  for (const auto& [method, args] :
       std::vector<std::pair<std::string, Json>>{{"GetProfile", Json::array()},
                                                 {"GetProfile", {42}},
                                                 {"SaveProfile", {"text"}},
                                                 {"SaveProfile", Json::array({{{"sort_order", "x"}}})},
                                                 {"GetRunResult", {"id", "a", 5}},
                                                 {"GetRunResult", Json::parse(R"(["id", 1e19, 5])")},
                                                 {"GetRunResult", Json::parse(R"(["id", 0.5, 5])")},
                                                 {"GetRunResult", Json::parse(R"(["id", 9223372036854775808, 5])")},
                                                 {"ReorderProfiles", {"not a list"}}}) {
    Json answer = callJson(method, args);
    EXPECT_EQ(answer["error"]["code"], "INTERNAL") << method << args;
  }
  // Unknown names get no envelope at all.
  EXPECT_FALSE(app_.Dispatch("NoSuchCommand", Json::array()));
}

TEST_F(AppTest, RunResultPagingBoundsTheLimit) {
  start();
  std::vector<CheckResult> results(12000);
  for (size_t i = 0; i < results.size(); ++i) results[i].TargetURL = "http://h/" + std::to_string(i);
  ASSERT_TRUE(JsonRunResultStore(dataDir() + "/results").Save("run-1", results));

  struct Case {
    int64_t Offset, Limit;
    size_t Count;
    int64_t AppliedLimit;
    bool HasMore;
    std::string First;
  };
  // Each row lists offset, limit, expected count, applied limit, has_more and first URL. A limit
  // of 0 or below, or above 5000, becomes 5000, and a negative offset reads from 0. Offset 10000
  // with limit 5000 yields the last 2000 of 12000 with has_more false. In the last row, offset
  // plus the applied 5000 comes to INT64_MAX + 1; it must still answer an empty page with has_more
  // false.
  for (const Case& c :
       {Case{0, 0, 5000, 5000, true, "http://h/0"}, Case{0, -1, 5000, 5000, true, "http://h/0"},
        Case{0, 10000, 5000, 5000, true, "http://h/0"}, Case{5000, 5000, 5000, 5000, true, "http://h/5000"},
        Case{10000, 5000, 2000, 5000, false, "http://h/10000"}, Case{12000, 5000, 0, 5000, false, ""},
        Case{-7, 10, 10, 10, true, "http://h/0"}, Case{11995, 10, 5, 10, false, "http://h/11995"},
        Case{INT64_MAX, 10, 0, 10, false, ""}, Case{INT64_MAX - 4999, 0, 0, 5000, false, ""}}) {
    SCOPED_TRACE(std::to_string(c.Offset) + "/" + std::to_string(c.Limit));
    Json data = callJson("GetRunResult", {"run-1", c.Offset, c.Limit})["data"];
    ASSERT_EQ(data["results"].size(), c.Count);
    EXPECT_EQ(data["total"], 12000);
    EXPECT_EQ(data["limit"], c.AppliedLimit);
    EXPECT_EQ(data["has_more"], c.HasMore);
    if (c.Count > 0) {
      EXPECT_EQ(data["results"][0]["target_url"], c.First);
    }
  }
  // Unknown run ids answer NOT_FOUND with a fixed message, not an empty page.
  EXPECT_EQ(call("GetRunResult", {"missing", 0, 10}),
            R"({"error":{"code":"NOT_FOUND","message":"指定された実行IDが見つかりません"}})");
}

// A run that stored its links answers each result's reference count and
// redirect status and its references page by page; an older run answers none.
TEST_F(AppTest, ReferencesOfARunAndOfARunStoredBeforeThem) {
  start();
  std::vector<CheckResult> results(2);
  results[0].TargetURL = "http://h/moved";
  results[1].TargetURL = "http://h/linked";
  LinkLedger ledger;
  ledger.SetRedirectStatus("http://h/moved", 308);
  // Each of the 150 references comes from a different page, p0 to p149.
  for (int i = 0; i < 150; ++i) ledger.AddReference("http://h/linked", "http://h/p" + std::to_string(i), "text");
  JsonRunResultStore store(dataDir() + "/results");
  ASSERT_TRUE(store.Save("new-run", results));
  // Only new-run gets its links stored; old-run has results alone.
  ASSERT_TRUE(store.SaveLinks("new-run", results, ledger));
  ASSERT_TRUE(store.Save("old-run", results));

  Json page = callJson("GetRunResult", {"new-run", 0, 10})["data"]["results"];
  // The counts and redirect status come from the stored ledger. redirect_status is left out where
  // none was recorded, rather than sent as null.
  EXPECT_EQ(page[0]["referrer_count"], 0);
  EXPECT_EQ(page[0]["redirect_status"], 308);
  EXPECT_EQ(page[1]["referrer_count"], 150);
  EXPECT_FALSE(page[1].contains("redirect_status"));
  EXPECT_EQ(page[1].begin().key(), "source_url") << "the record's keys come first, in their order";

  // total counts all 150 references, yet offset 98 with limit 1000 returns only p98 and p99, so
  // the stored references end at p99.
  Json references = callJson("GetReferences", {"new-run", "http://h/linked", 98, 1000})["data"];
  EXPECT_EQ(references["total"], 150);
  EXPECT_EQ(references["stored"], true);
  EXPECT_EQ(
      references["references"],
      Json::parse(
          R"([{"source_url":"http://h/p98","link_text":"text"},{"source_url":"http://h/p99","link_text":"text"}])"));

  Json old = callJson("GetRunResult", {"old-run", 0, 10})["data"]["results"];
  EXPECT_FALSE(old[1].contains("referrer_count"));
  // A run without stored links answers an empty list with stored false, not NOT_FOUND.
  EXPECT_EQ(call("GetReferences", {"old-run", "http://h/linked", 0, 10}),
            R"({"data":{"references":[],"total":0,"stored":false}})");
}

TEST_F(AppTest, OpenOutputFolderUsesTheNewestFiftyRowsWithReports) {
  start();
  JsonRunHistoryStore history(dataDir() + "/run_history.json");
  RunHistory old;
  old.RunID = "old-run";
  old.SavedFiles = {"/reports/old/a.csv"};
  ASSERT_TRUE(history.Save(old));
  // Fifty newer rows push old-run out of the newest 50; only run-49 records report files.
  for (int i = 0; i < 50; ++i) {
    RunHistory row;
    row.RunID = "run-" + std::to_string(i);
    if (i == 49) row.SavedFiles = {"/reports/new/problems.csv", "/elsewhere/all.csv"};
    ASSERT_TRUE(history.Save(row));
  }
  const std::string notFound = R"({"error":{"code":"NOT_FOUND","message":"指定された実行IDが見つかりません"}})";
  EXPECT_EQ(call("OpenOutputFolder", {"old-run"}), notFound);  // pushed out of the newest 50
  EXPECT_EQ(call("OpenOutputFolder", {"run-3"}), notFound);    // wrote no reports
  EXPECT_EQ(call("OpenOutputFolder", {"run-49"}), "{}");
  // Only the folder of the first saved file is opened; the second file's folder is ignored.
  EXPECT_EQ(platform_.Opened, std::vector<std::string>{"/reports/new"});

  // Reports written to the working folder (output folder ".") carry a bare file name.
  RunHistory here;
  here.RunID = "run-here";
  here.SavedFiles = {"problems.csv"};
  ASSERT_TRUE(history.Save(here));
  EXPECT_EQ(call("OpenOutputFolder", {"run-here"}), "{}");
  // A bare file name has no parent folder, so "." is opened.
  EXPECT_EQ(platform_.Opened.back(), ".");
}

// A history file that cannot be read is kept aside, the history screen is
// told once where, and the next run starts a new history beside it.
TEST_F(AppTest, AnUnreadableHistoryIsSetAsideAndToldOnce) {
  start();
  // A string where a number is expected makes the saved history unreadable.
  ASSERT_TRUE(writeFileAtomically(dataDir() + "/run_history.json", R"([{"pages_checked": "ten"}])", 0644));
  // Before the history is read there is nothing to tell.
  EXPECT_EQ(call("GetHistoryNotice"), "{}");
  // Reading it sets the file aside and answers an empty history.
  EXPECT_EQ(call("GetRunHistory"), "{}");
  // The notice is a string naming the set-aside copy, stamped with date and time.
  std::string notice = callJson("GetHistoryNotice")["data"];
  std::smatch name;
  ASSERT_TRUE(std::regex_search(notice, name, std::regex("run_history\\.unreadable-\\d{8}-\\d{6}\\.json"))) << notice;
  EXPECT_EQ(readWholeFile(dataDir() + "/" + name.str()).value_or(""), R"([{"pages_checked": "ten"}])");
  // The notice is answered once and then cleared.
  EXPECT_EQ(call("GetHistoryNotice"), "{}");
}

TEST_F(AppTest, SelectOutputFolderAnswers) {
  start();
  // No folder picked answers "{}", yet the dialog title was still passed.
  EXPECT_EQ(call("SelectOutputFolder"), "{}");
  EXPECT_EQ(platform_.Titles, std::vector<std::string>{"出力先フォルダを選択"});
  platform_.Chosen = std::optional<std::string>("/home/u/レポート");
  EXPECT_EQ(call("SelectOutputFolder"), R"({"path":"/home/u/レポート"})");
  // A platform error becomes INTERNAL with the error's own message.
  platform_.Chosen = std::unexpected(Error("dialog failed"));
  EXPECT_EQ(call("SelectOutputFolder"), R"({"error":{"code":"INTERNAL","message":"dialog failed"}})");
}

TEST_F(AppTest, FeedbackWithoutAServiceAnswersAtOnceAndTriesNothing) {
  // An empty feedback URL means no service is configured.
  start("");
  EXPECT_EQ(call("SubmitFeedback", {"固まる"}),
            R"({"error":{"code":"NOT_CONFIGURED","message":"フィードバックの送信先が設定されていません"}})");
  // Nothing was prepared for sending either: the installation's identifier is made on the first send.
  EXPECT_FALSE(fs::exists(dataDir() + "/instance_id.txt"));
}

// Without Startup, store commands report a missing store and StartCrawl a missing engine, while
// StopRun and GetActiveRun still answer "{}".
TEST(AppWithoutStartupTest, CommandsBeforeStartupAnswerAsAfterAFailedStart) {
  App app;
  const std::string storeMissing = R"({"error":{"code":"INTERNAL","message":"ストアが初期化されていません"}})";
  EXPECT_EQ(*app.Dispatch("GetProfiles", Json::array()), storeMissing);
  EXPECT_EQ(*app.Dispatch("GetRunHistory", Json::array()), storeMissing);
  EXPECT_EQ(*app.Dispatch("GetRunResult", {"x", 0, 1}), storeMissing);
  EXPECT_EQ(*app.Dispatch("StartCrawl", {"x"}),
            R"({"error":{"code":"INTERNAL","message":"エンジンが初期化されていません"}})");
  EXPECT_EQ(*app.Dispatch("StopRun", {"x"}), "{}");
  EXPECT_EQ(*app.Dispatch("GetActiveRun", Json::array()), "{}");
}

// Every listed name is unique and dispatches to some answer, even with no arguments.
TEST(AppCommandTableTest, EachNameIsListedOnceAndDispatched) {
  App app;
  std::vector<std::string_view> names = App::CommandNames();
  ASSERT_FALSE(names.empty());
  for (std::string_view name : names) {
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_TRUE(app.Dispatch(name, Json::array())) << name;
  }
}

struct WiringFailure {
  const char* BlockedPath;
  const char* Warning;
  bool ProfilesWork, HistoryWorks;
};

class AppWiringTest : public AppTest, public ::testing::WithParamInterface<WiringFailure> {};

// A file where a store's folder must be makes that store fail to open. The warning follows the
// appDir line, and the stores after it stay unwired. With profiles blocked, history fails too;
// with results blocked, profiles and history still work. In both cases GetRunResult and StartCrawl
// report missing parts.
TEST_P(AppWiringTest, AStoreThatCannotOpenStopsTheWiring) {
  const WiringFailure& c = GetParam();
  // The data folder must exist before the blocking file can be written into it.
  fs::create_directories(dataDir());
  std::ofstream(dataDir() + "/" + c.BlockedPath) << "a file where a folder must be";
  start();
  EXPECT_NE(startupOutput_.find(std::string("\n[warn] ") + c.Warning + " の初期化に失敗: "), std::string::npos)
      << startupOutput_;
  const std::string storeMissing = R"({"error":{"code":"INTERNAL","message":"ストアが初期化されていません"}})";
  EXPECT_EQ(call("GetProfiles") == storeMissing, !c.ProfilesWork);
  EXPECT_EQ(call("GetRunHistory") == storeMissing, !c.HistoryWorks);
  EXPECT_EQ(call("GetRunResult", {"x", 0, 1}), storeMissing);
  EXPECT_EQ(call("StartCrawl", {"x"}), R"({"error":{"code":"INTERNAL","message":"エンジンが初期化されていません"}})");
}

INSTANTIATE_TEST_SUITE_P(Stores, AppWiringTest,
                         ::testing::Values(WiringFailure{"profiles", "ProfileStore", false, false},
                                           WiringFailure{"results", "RunResultStore", true, true}));

// A small site: a start page with links, and a slow page that keeps a run busy.
class AppRunTest : public AppTest {
 protected:
  // Routes are registered before the server starts, and the server is up before the app starts.
  // /slow waits up to 10 seconds for released_.
  void SetUp() override {
    site_.Get("/", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.SetContent(R"(<a href="/a">a</a><a href="/missing">m</a><a href="/slow">s</a>)", "text/html");
    });
    site_.Get("/a", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.SetContent("<p>a</p>", "text/html");
    });
    site_.Get("/slow", [this](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      std::unique_lock lock(slowMu_);
      slowRelease_.wait_for(lock, 10s, [this] { return released_; });
      res.SetContent("<p>slow</p>", "text/html");
    });
    site_.Start();
    start();
  }
  // /slow is released before Shutdown, so no run stays blocked on it while Shutdown waits for the
  // run to finish.
  void TearDown() override {
    {
      std::lock_guard lock(slowMu_);
      released_ = true;
    }
    slowRelease_.notify_all();
    app_.Shutdown();
  }

  std::mutex slowMu_;
  std::condition_variable slowRelease_;
  bool released_ = false;
};

TEST_F(AppRunTest, ACrawlRunsToItsEndAndStoresItsResults) {
  {
    // Setting released_ before any request reaches /slow lets the wait's predicate pass at once,
    // so no notify is needed.
    std::lock_guard lock(slowMu_);
    released_ = true;
  }
  std::string profileId = saveProfile("site", site_.URL("/"));
  Json started = callJson("StartCrawl", {profileId});
  std::string runId = started["data"]["run_id"];
  EXPECT_TRUE(
      std::regex_match(runId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(events_.WaitForEnd(runId), "run:complete");

  Json page = callJson("GetRunResult", {runId, 0, 100})["data"];
  // Four results: /, /a, /missing and /slow.
  EXPECT_EQ(page["total"], 4);
  Json history = callJson("GetRunHistory")["data"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["run_id"], runId);
  EXPECT_EQ(history[0]["execution_status"], "completed");
  EXPECT_FALSE(history[0].contains("stop_reason"));

  // The end event has taken the run out of run control: the next start is accepted at once.
  Json again = callJson("StartCrawl", {profileId});
  ASSERT_TRUE(again.contains("data")) << again;
  EXPECT_NE(again["data"]["run_id"], runId);
  EXPECT_EQ(events_.WaitForEnd(again["data"]["run_id"]), "run:complete");
}

// "問題URLのみ再チェック": the problem URLs of a stored run, checked again as a new run of the profile.
TEST_F(AppRunTest, ARecheckChecksTheProblemURLsOfARunAsANewRun) {
  {
    std::lock_guard lock(slowMu_);
    released_ = true;
  }
  std::string profileId = saveProfile("site", site_.URL("/"));
  std::string first = callJson("StartCrawl", {profileId})["data"]["run_id"];
  ASSERT_EQ(events_.WaitForEnd(first), "run:complete");

  Json started = callJson("StartRecheck", {profileId, first});
  ASSERT_TRUE(started.contains("data")) << started;
  std::string again = started["data"]["run_id"];
  EXPECT_EQ(events_.WaitForEnd(again), "run:complete");
  Json results = callJson("GetRunResult", {again, 0, 100})["data"]["results"];
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["target_url"], site_.URL("/missing"));
  EXPECT_EQ(results[0]["anchor_text"], "m");
  EXPECT_EQ(results[0]["referrer_count"], 1);
  Json history = callJson("GetRunHistory")["data"];
  EXPECT_EQ(history[0]["run_id"], again);
  EXPECT_EQ(history[0]["run_kind"], "recheck");
  // History is newest first, and a plain crawl carries no run_kind.
  EXPECT_FALSE(history[1].contains("run_kind"));

  EXPECT_EQ(call("StartRecheck", {profileId, "no-such-run"}),
            R"({"error":{"code":"NOT_FOUND","message":"指定された実行IDが見つかりません"}})");
  CheckResult fine;
  // A run whose only result is OK has no problem URLs to recheck.
  fine.Result = kLabelOK;
  ASSERT_TRUE(JsonRunResultStore(dataDir() + "/results").Save("all-ok", {fine}));
  EXPECT_EQ(call("StartRecheck", {profileId, "all-ok"}),
            R"({"error":{"code":"NOT_FOUND","message":"この実行には再チェックする問題URLがありません"}})");
}

TEST_F(AppRunTest, OneRunAtATimeAndStopEndsIt) {
  std::string profileId = saveProfile("site", site_.URL("/"));
  EXPECT_EQ(call("StartCrawl", {"no-such-profile"}), R"({"error":{"code":"NOT_FOUND","message":"NOT_FOUND"}})");

  std::string answers[2];
  // Two concurrent starts race; exactly one must win and the other answer CONFLICT.
  std::thread first([&] { answers[0] = call("StartCrawl", {profileId}); });
  std::thread second([&] { answers[1] = call("StartCrawl", {profileId}); });
  first.join();
  second.join();
  const std::string conflict = R"({"error":{"code":"CONFLICT","message":"実行中の処理があります"}})";
  int conflicts = (answers[0] == conflict) + (answers[1] == conflict);
  ASSERT_EQ(conflicts, 1) << answers[0] << " / " << answers[1];
  std::string runId = Json::parse(answers[0] == conflict ? answers[1] : answers[0])["data"]["run_id"];

  // A sitemap run is refused too: one run at a time whatever the mode.
  EXPECT_EQ(call("StartSitemap", {profileId}), conflict);
  // Stopping an empty or unknown id, or the same run twice, still answers "{}".
  EXPECT_EQ(call("StopRun", {""}), "{}");
  EXPECT_EQ(call("StopRun", {"unknown"}), "{}");

  EXPECT_EQ(call("StopRun", {runId}), "{}");
  EXPECT_EQ(call("StopRun", {runId}), "{}");
  // /slow is never released here, so only the stop ends the run.
  EXPECT_EQ(events_.WaitForEnd(runId), "run:stopped");
  Json history = callJson("GetRunHistory")["data"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["execution_status"], "stopped_manual");
  EXPECT_EQ(history[0]["stop_reason"], "手動停止");
  // Once the end event is out, a new run of another mode starts.
  EXPECT_TRUE(callJson("StartSitemap", {profileId}).contains("data"));
}

// One run per data folder across programs: the run lock is held from the start to the end event.
TEST_F(AppRunTest, ARunOfAnotherProgramOnTheDataFolderIsRespected) {
  std::string profileId = saveProfile("site", site_.URL("/"));
  const std::string lockPath = dataDir() + "/run.lock";
  {
    // A zero wait acquires the lock at once; it is held until the scope ends.
    auto other = FileLock::Acquire(lockPath, 0ms);  // held like another process would
    ASSERT_TRUE(other);
    EXPECT_EQ(call("StartCrawl", {profileId}),
              R"({"error":{"code":"CONFLICT","message":"別のプログラムがこのデータフォルダでチェックを実行中です"}})");
    // The refused start leaves no active run behind.
    EXPECT_EQ(call("GetActiveRun"), "{}");
  }
  std::string runId = callJson("StartCrawl", {profileId})["data"]["run_id"];
  // While the run is under way the lock is held, so TryAcquire succeeds as a call but yields no
  // lock.
  EXPECT_FALSE(FileLock::TryAcquire(lockPath)->has_value());
  EXPECT_EQ(call("StopRun", {runId}), "{}");
  EXPECT_EQ(events_.WaitForEnd(runId), "run:stopped");
  EXPECT_TRUE(FileLock::TryAcquire(lockPath)->has_value());
}

TEST_F(AppRunTest, TheRunUnderWayIsAnsweredWithItsLatestProgressUntilItEnds) {
  std::string profileId = saveProfile("サイトA", site_.URL("/"));
  EXPECT_EQ(call("GetActiveRun"), "{}");
  Timestamp before = Timestamp::Now();
  std::string runId = callJson("StartCrawl", {profileId})["data"]["run_id"];

  // "/", "/a" and "/missing" are checked; "/slow" then holds the run until the test ends it.
  auto progressOfRun = [&] {
    std::vector<Json> progress;
    for (const auto& [name, payload] : events_.Events()) {
      if (name == "run:progress" && payload["run_id"] == runId) progress.push_back(payload);
    }
    return progress;
  };
  // Polls for up to about 10 seconds until the three progress events have arrived.
  for (int i = 0; i < 10000 && progressOfRun().size() < 3; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(progressOfRun().size(), 3u);

  Json active = callJson("GetActiveRun")["data"];
  EXPECT_EQ(active["run_id"], runId);
  EXPECT_EQ(active["profile_id"], profileId);
  EXPECT_EQ(active["profile_name"], "サイトA");
  EXPECT_EQ(active["mode"], "crawl");
  auto startedAt = Timestamp::ParseRfc3339(active["started_at"].get<std::string>());
  ASSERT_TRUE(startedAt);
  EXPECT_GE(startedAt->UnixSeconds, before.UnixSeconds);
  // The active run carries exactly the payload of the latest progress event.
  EXPECT_EQ(active["progress"], progressOfRun().back());

  // The stop is sent while /slow still blocks; the run ends as stopped once that page answers.
  EXPECT_EQ(call("StopRun", {runId}), "{}");
  {
    std::lock_guard lock(slowMu_);
    released_ = true;
  }
  slowRelease_.notify_all();
  EXPECT_EQ(events_.WaitForEnd(runId), "run:stopped");
  EXPECT_EQ(call("GetActiveRun"), "{}");
}

// Memory areas of the size of a thread's stack: an ended thread that was never
// joined keeps its stack mapped.
int threadStackMappings() {
  pthread_attr_t attr;
  size_t stackSize = 0;
  pthread_attr_init(&attr);
  pthread_attr_getstacksize(&attr, &stackSize);
  pthread_attr_destroy(&attr);
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    size_t dash = line.find('-'), blank = line.find(' ');
    uint64_t from = std::stoull(line.substr(0, dash), nullptr, 16);
    uint64_t to = std::stoull(line.substr(dash + 1, blank - dash - 1), nullptr, 16);
    // The comparison adds 1 for a match and 0 otherwise.
    count += to - from == stackSize;
  }
  return count;
}

TEST_F(AppRunTest, FinishedRunsLeaveNoThreadBehind) {
  {
    std::lock_guard lock(slowMu_);
    released_ = true;
  }
  std::string profileId = saveProfile("site", site_.URL("/"));
  auto runOnce = [&] {
    std::string runId = callJson("StartCrawl", {profileId})["data"]["run_id"];
    ASSERT_EQ(events_.WaitForEnd(runId), "run:complete");
  };
  // Warm-up runs let threads that persist across runs start before the count is taken.
  for (int i = 0; i < 3; ++i) runOnce();  // the server's and the library's own threads are up
  int before = threadStackMappings();
  constexpr int kRuns = 16;
  for (int i = 0; i < kRuns; ++i) runOnce();
  // Fewer than 8 new stack-sized mappings over 16 runs leaves room for unrelated mappings while
  // catching one leaked thread per run.
  EXPECT_LT(threadStackMappings() - before, kRuns / 2);
}

TEST_F(AppRunTest, ShutdownCancelsARunAndWaitsForItsFinishingStep) {
  std::string profileId = saveProfile("site", site_.URL("/"));
  std::string runId = callJson("StartCrawl", {profileId})["data"]["run_id"];
  // Wait until the run has checked something, then end the application.
  for (int i = 0; i < 2000 && events_.Events().empty(); ++i) std::this_thread::sleep_for(1ms);
  // The app-wide token is cancelled first; Shutdown must then let the run finish, so its stopped
  // event is last and its results and history are on disk.
  appStop_.Cancel();
  app_.Shutdown();
  auto events = events_.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, "run:stopped");
  EXPECT_TRUE(fs::exists(dataDir() + "/results/" + runId + ".json"));
  EXPECT_TRUE(fs::exists(dataDir() + "/run_history.json"));
}

}  // namespace
}  // namespace qm
