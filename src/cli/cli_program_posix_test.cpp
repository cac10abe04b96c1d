// quillmarsh-cli as a program: started with real arguments on a real data folder against a
// site on 127.0.0.1, alone and beside another program on the same folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "base/file_io.h"
#include "model/json.h"
#include "store/profile_store.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "testing/temp_dir.h"
#include "testing/test_site.h"

// Passed to posix_spawn so the child gets this test's own environment.
extern char** environ;

namespace qm {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What a finished program left behind: its exit status, and everything read from its standard
// output and standard error.
struct Finished {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// The program started with `args`, its standard output and error read through pipes;
// with `stdoutFile`, its standard output goes to that file instead.
class CliProcess {
 public:
  // The pipes are made with O_CLOEXEC so that no spawned program keeps their ends open. The dup2
  // file actions give the child copies on descriptors 1 and 2 that stay open across the exec.
  explicit CliProcess(const std::vector<std::string>& args, const char* stdoutFile = nullptr) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile != nullptr) {
      // With a file, descriptor 1 is opened on it in append mode. The output pipe then has no
      // writer left, so Wait sees it end at once.
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile, O_WRONLY | O_APPEND, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // QM_CLI_PATH is both the program run and argv[0]. posix_spawn needs non-const char pointers,
    // which are taken from strings that outlive the call.
    std::vector<std::string> argv = {QM_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    int spawned = ::posix_spawn(&pid_, QM_CLI_PATH, &actions, nullptr, pointers.data(), environ);
    // The parent then closes its own write ends. Each pipe can only reach end of file once the
    // child has let go of it; otherwise Wait would run until the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (spawned != 0) throw std::runtime_error("posix_spawn");
  }
  // A process that was not waited for is killed and reaped, so a failing test leaves no child
  // behind. Wait sets pid_ to 0 to skip this.
  ~CliProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  // Copies are refused: two owners would close the same descriptors and signal the same pid.
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Sends SIGINT, as Ctrl-C would. The program's first SIGINT is meant to stop the run, not end
  // the process.
  void Interrupt() const { ::kill(pid_, SIGINT); }

  // Reads both outputs to their end and the exit status; a program still running after
  // the deadline is killed and the test fails.
  Finished Wait(std::chrono::seconds deadline = 60s) {
    Finished done;
    auto until = std::chrono::steady_clock::now() + deadline;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // sinks[i] pairs with fds[i]: standard output first, then standard error.
    std::string* sinks[2] = {&done.Out, &done.Err};
    // Counts the pipes not yet at end of file. A read of 0 or an error retires that pipe by
    // setting its fd to -1, which poll then skips.
    int open = 2;
    while (open > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      // The time left is worked out again on each pass, so the whole wait stays within the
      // deadline however many reads it takes.
      if (left <= 0ms) {
        ADD_FAILURE() << "quillmarsh-cli did not end in time";
        break;
      }
      // An interrupted poll just goes round again; any other poll error stops the reading early.
      if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        // Reads at most 4096 bytes from each ready pipe per pass; poll reports the pipe again
        // while data remains.
        ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(got));
        } else {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    // Only a program that overran the deadline is killed here, so the waitpid below does not hang
    // on it.
    if (open > 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    // A death by signal reads as 128 plus the signal number, e.g. 137 for SIGKILL. A program
    // killed by SIGINT would therefore also read as 130.
    done.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return done;
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  int err_ = -1;
};

// Each test gets a fresh temporary folder, with a data folder holding three crawl profiles on the
// loopback site. "broken" starts at a page linking to an undefined path, "clean" at a page whose
// only link exists, and "busy" at a page linking to /slow.
class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Page("/", {"/a", "/missing"}).Page("/a").Page("/clean", {"/a"}).Page("/busy", {"/slow"});
    // The /slow handler holds its request until released_ is set or 20 seconds pass, so a run can
    // be caught midway. The predicate also covers a release that came before the wait.
    site_.Handle("/slow", [this](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      std::unique_lock lock(slowMu_);
      slowRelease_.wait_for(lock, 20s, [this] { return released_; });
      res.SetContent("<p>slow</p>", "text/html");
    });
    fs::create_directories(dataDir());
    auto store = newProfileStore(dataDir());
    ASSERT_TRUE(store);
    profiles_ = std::move(*store);
    saveProfile("broken", "/");
    saveProfile("clean", "/clean");
    saveProfile("busy", "/busy");
  }
  // Releasing in TearDown lets a held request finish before the fixture's members are destroyed,
  // instead of waiting out its 20 seconds.
  void TearDown() override { releaseSlowRequest(); }
  void releaseSlowRequest() {
    {
      std::lock_guard lock(slowMu_);
      // The flag is set under the mutex so a handler cannot check it and then miss the notify.
      released_ = true;
    }
    slowRelease_.notify_all();
  }

  std::string dataDir() const { return (temp_.Path() / "data").string(); }
  std::string reportDir() const { return (temp_.Path() / "reports").string(); }

  void saveProfile(const std::string& name, const std::string& start) {
    Profile p;
    p.ProfileName = name;
    p.Mode = kModeCrawl;
    p.Crawl.StartURLs = TextList({site_.URL(start)});
    p.Crawl.AllowHosts = TextList({TestSite::Host()});
    p.Request.TimeoutSeconds = 30;
    p.Output.CSV = true;
    // Every profile writes its reports to reportDir(), which some tests read and one blocks.
    p.Output.OutputDir = reportDir();
    // An ASSERT here only returns from this helper; SetUp goes on to the next profile.
    ASSERT_TRUE(profiles_->Save(p));
  }

  // Appends the fixture's data folder to every command. Because a repeated flag overwrites, any
  // --data-dir the test gave earlier is replaced.
  Finished cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--data-dir", dataDir()});
    return CliProcess(args).Wait();
  }
  // Like cli, but returns at once. The fixture owns the process, so one still running at the end
  // is killed by its destructor.
  CliProcess* startCli(std::vector<std::string> args) {
    args.insert(args.end(), {"--data-dir", dataDir()});
    running_.push_back(std::make_unique<CliProcess>(args));
    return running_.back().get();
  }
  // Polls every 20 ms until the site has seen a request for /slow, which shows the run is held
  // mid-crawl; fails after 20 seconds.
  void waitForSlowRequest() {
    for (auto until = std::chrono::steady_clock::now() + 20s; site_.Hits("/slow") == 0;) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the busy run never reached /slow";
      std::this_thread::sleep_for(20ms);
    }
  }
  // Reads the stored history the way the window does, and a failed list reads as no rows. The
  // tests treat rows[0] as the newest run.
  std::vector<RunHistory> history() {
    auto store = newRunHistoryStore(dataDir());
    auto rows = (*store)->List(0);
    return rows ? *rows : std::vector<RunHistory>{};
  }

  TempDir temp_;
  TestSite site_;
  std::unique_ptr<ProfileStore> profiles_;
  std::vector<std::unique_ptr<CliProcess>> running_;
  std::mutex slowMu_;
  std::condition_variable slowRelease_;
  bool released_ = false;
};

// The cases run in order on the same data folder. The first is refused because broken has no
// previous run yet; only the three cases that get as far as a crawl add history rows.
TEST_F(CliProgramTest, ExitStatusSaysWhatTheRunCameTo) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string ErrorPart;  // of the standard error, when the run could not be made
  };
  const Case cases[] = {
      {{"run", "broken", "--fail-on", "new"}, 2, "--fail-on new compares with the profile's previous run"},
      {{"run", "clean"}, 0, ""},
      {{"run", "broken"}, 1, ""},
      {{"run", "broken", "--fail-on", "never"}, 0, ""},
      {{"run", "no-such-profile"}, 2, "no profile has the id or name \"no-such-profile\""},
      {{"run", "broken", "--format", "yaml"}, 2, "unknown value for --format: yaml"},
  };
  for (const auto& c : cases) {
    Finished done = cli(c.Args);
    EXPECT_EQ(done.Status, c.Status) << c.Args[1] << "\n" << done.Err << done.Out;
    // An empty ErrorPart is found at position 0 of any text, so the cases without a message pass
    // this check.
    EXPECT_NE(done.Err.find(c.ErrorPart), std::string::npos) << done.Err;
  }
  // A --data-dir that does not exist is refused and must not be created. cli() is not used here
  // because it would append the real folder after this one.
  Finished missing = CliProcess({"run", "broken", "--data-dir", (temp_.Path() / "nowhere").string()}).Wait();
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("does not exist"), std::string::npos) << missing.Err;
  EXPECT_FALSE(fs::exists(temp_.Path() / "nowhere"));
  EXPECT_EQ(history().size(), 3u);  // the three runs that were made
}

TEST_F(CliProgramTest, TheRunIsStoredAsTheWindowStoresItAndReportedInEachFormat) {
  Finished json = cli({"run", "broken", "--format", "json"});
  ASSERT_EQ(json.Status, 1) << json.Err;
  // The JSON output is checked against what it names: the history row, each listed report file
  // inside reportDir, and the total of the stored results.
  Json out = Json::parse(json.Out);
  std::string runId = out["run_id"];
  EXPECT_EQ(out["profile_name"], "broken");
  EXPECT_EQ(out["execution_status"], "completed");
  EXPECT_TRUE(out["previous_run_id"].is_null());
  ASSERT_EQ(out["problems"].size(), 1u);
  EXPECT_EQ(out["problems"][0]["target_url"], site_.URL("/missing"));
  EXPECT_EQ(out["problems"][0]["result"], "404");
  EXPECT_EQ(out["summary"]["problem_urls_unique"], 1);

  // The history row, the stored results and the reports, as the window finds them.
  std::vector<RunHistory> rows = history();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].RunID, runId);
  EXPECT_EQ(rows[0].ExecutionStatus, "completed");
  EXPECT_EQ(rows[0].SavedFiles.size(), out["saved_files"].size());
  ASSERT_FALSE(out["saved_files"].empty());
  for (const auto& file : out["saved_files"]) {
    EXPECT_TRUE(fs::exists(file.get<std::string>())) << file;
    EXPECT_EQ(fs::path(file.get<std::string>()).parent_path(), fs::path(reportDir()));
  }
  auto results = (*newRunResultStore(dataDir()))->Get(runId, 0, 100);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->Total, out["summary"]["total_checked"].get<int64_t>());

  // Markdown groups the problems under the page they were found on. The expected text is exact, so
  // any change of layout fails here.
  Finished markdown = cli({"run", "broken", "--format", "markdown"});
  EXPECT_EQ(markdown.Status, 1);
  EXPECT_EQ(markdown.Out, "## リンクチェック結果（エラーURL）\n\n### 対象URL: " + site_.URL("/") + "\n- " +
                              site_.URL("/missing") + " → 404（アンカー: link）\n");

  Finished text = cli({"run", "broken"});
  EXPECT_EQ(text.Status, 1);
  EXPECT_NE(text.Out.find("Problems:  1 URLs (internal: 404 1, 5xx 0, timeout 0, blocked 0;"), std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("404  " + site_.URL("/missing") + "  (on " + site_.URL("/") + ")\n"), std::string::npos)
      << text.Out;
  EXPECT_EQ(text.Err.find("\r"), std::string::npos);  // no progress line off a terminal

  // By now broken has three runs. history must print the newest before the oldest, each found by
  // its run id.
  Finished runs = cli({"history", "broken"});
  EXPECT_EQ(runs.Status, 0);
  rows = history();
  ASSERT_EQ(rows.size(), 3u);
  size_t newest = runs.Out.find(rows[0].RunID);
  size_t oldest = runs.Out.find(runId);
  EXPECT_TRUE(newest != std::string::npos && oldest != std::string::npos && newest < oldest) << runs.Out;

  // Each list line must end with a tab, the name, the mode and the start URL; the id before the
  // first tab is not checked.
  Finished list = cli({"list"});
  EXPECT_EQ(list.Status, 0);
  EXPECT_NE(list.Out.find("\tbroken\tcrawl\t" + site_.URL("/") + "\n"), std::string::npos) << list.Out;
  EXPECT_NE(list.Out.find("\tclean\tcrawl\t" + site_.URL("/clean") + "\n"), std::string::npos) << list.Out;
}

// The previous run is the profile's own latest one, skipping the clean run in between. The same
// single problem then counts as not new, and the exit status is 0.
TEST_F(CliProgramTest, FailOnNewComparesWithTheProfilesPreviousRun) {
  ASSERT_EQ(cli({"run", "broken"}).Status, 1);
  ASSERT_EQ(cli({"run", "clean"}).Status, 0);  // another profile's run in between is no previous run
  Finished same = cli({"run", "broken", "--fail-on", "new", "--format", "json"});
  EXPECT_EQ(same.Status, 0) << same.Err;
  Json sameOut = Json::parse(same.Out);
  EXPECT_EQ(sameOut["new_problem_count"], 0);
  // history()[2] is the oldest of the three rows, which is the first broken run.
  EXPECT_EQ(sameOut["previous_run_id"].get<std::string>(), history()[2].RunID);
  EXPECT_EQ(sameOut["problems"][0]["new"], false);

  // The start page now also links to /gone, so the next run finds it as the only new problem, and
  // the Markdown lists only that one.
  site_.Page("/", {"/a", "/missing", "/gone"});
  Finished grown = cli({"run", "broken", "--fail-on", "new", "--format", "markdown"});
  EXPECT_EQ(grown.Status, 1) << grown.Err;
  EXPECT_NE(grown.Out.find("## リンクチェック結果（新規エラーURL）\n\n### 対象URL: " + site_.URL("/") + "\n- " +
                           site_.URL("/gone") + " → 404（アンカー: link）\n"),
            std::string::npos)
      << grown.Out;
}

TEST_F(CliProgramTest, CtrlCStopsTheRunAndStoresItAsStoppedByTheUser) {
  // The run is interrupted while its request for /slow is held. It must still print its JSON, exit
  // 130, and leave one history row marked stopped_manual.
  CliProcess* run = startCli({"run", "busy", "--format", "json"});
  waitForSlowRequest();
  run->Interrupt();
  Finished done = run->Wait();
  EXPECT_EQ(done.Status, 130) << done.Err;
  Json out = Json::parse(done.Out);
  EXPECT_EQ(out["execution_status"], "stopped_manual");
  std::vector<RunHistory> rows = history();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].RunID, out["run_id"].get<std::string>());
  EXPECT_EQ(rows[0].ExecutionStatus, "stopped_manual");
}

TEST_F(CliProgramTest, OneRunPerDataFolderAcrossPrograms) {
  // While a command-line run holds the data folder, a second command-line run and the window's
  // StartCrawl are both refused, yet the window can still duplicate a profile. Once the busy run
  // is stopped, a new run goes through.
  CliProcess* busy = startCli({"run", "busy"});
  waitForSlowRequest();

  // A second command-line run on the folder is refused ...
  Finished second = cli({"run", "clean"});
  EXPECT_EQ(second.Status, 2);
  EXPECT_NE(second.Err.find("別のプログラムがこのデータフォルダでチェックを実行中です"), std::string::npos)
      << second.Err;

  // ... and so is the window's, while its profile edits go on.
  {
    // A window App on the same data folder. Its start-up output is captured and thrown away so
    // that it does not mix into the test's output.
    App window;
    AppContext ctx;
    ctx.ResolveDataDir = [this] { return dataDir(); };
    testing::internal::CaptureStdout();
    window.Startup(ctx);
    (void)testing::internal::GetCapturedStdout();
    Json profiles = Json::parse(*window.Dispatch("GetProfiles", Json::array()))["data"];
    ASSERT_EQ(profiles.size(), 3u);
    // CONFLICT is the error code of the refused start. The DuplicateProfile that follows must
    // still be saved.
    Json refused = Json::parse(*window.Dispatch("StartCrawl", Json::array({profiles[0]["id"]})));
    EXPECT_EQ(refused["error"]["code"], "CONFLICT") << refused;
    Json saved = Json::parse(*window.Dispatch("DuplicateProfile", Json::array({profiles[0]["id"]})));
    EXPECT_TRUE(saved.contains("data")) << saved;
  }

  busy->Interrupt();
  EXPECT_EQ(busy->Wait().Status, 130);
  EXPECT_EQ(cli({"run", "clean"}).Status, 0);
  std::vector<RunHistory> rows = history();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ProfileName, "clean");
  EXPECT_EQ(rows[1].ExecutionStatus, "stopped_manual");
  // The copy the window made appears in the CLI's list, which reads the same profile store.
  EXPECT_EQ(cli({"list"}).Out.find("broken_コピー") != std::string::npos, true);
}

// A job's log may show only the Markdown: a report that could not be written must
// still be told, whatever the format.
TEST_F(CliProgramTest, AReportThatCouldNotBeWrittenIsToldInEveryFormat) {
  // A file stands where the reports folder should be, so no run can write its reports. Each format
  // must name that folder in its output or its error.
  ASSERT_TRUE(writeFileAtomically(reportDir(), "a file where the report folder belongs", 0644));
  for (const char* format : {"text", "json", "markdown"}) {
    Finished done = cli({"run", "clean", "--format", format});
    EXPECT_NE((done.Out + done.Err).find(reportDir()), std::string::npos)
        << format << ": the report error is told nowhere\n"
        << done.Out << done.Err;
  }
}

// A run whose history row could not be stored (a full disk, a data folder that cannot be
// written) is no success, whatever the format and --fail-on say. A folder where the file
// belongs stops the write as root too.
TEST_F(CliProgramTest, ARunWhoseHistoryRowCouldNotBeStoredIsNoSuccess) {
  fs::create_directory(fs::path(dataDir()) / "run_history.json");
  // Each run must exit 2 and tell the failure in both its error and its output, even with
  // --fail-on never.
  const std::vector<std::string> runs[] = {
      {"run", "clean"},
      {"run", "broken", "--format", "json", "--fail-on", "never"},
      {"run", "broken", "--format", "markdown"},
  };
  for (const auto& args : runs) {
    Finished done = cli(args);
    // Labels each failure with the profile, the last argument, and both outputs.
    std::string shown = args[1] + " " + args.back() + "\n" + done.Err + done.Out;
    EXPECT_EQ(done.Status, 2) << shown;
    EXPECT_NE(done.Err.find(" could not be stored: 実行履歴: "), std::string::npos) << shown;
    EXPECT_NE(done.Out.find("実行履歴: "), std::string::npos) << "the output does not tell it\n" << shown;
  }
  // The JSON case is run once more: its summary still counts the one problem, while problems is
  // null.
  Json out = Json::parse(cli(runs[1]).Out);
  EXPECT_EQ(out["summary"]["problem_urls_unique"], 1);  // the run's own counts are still told
  EXPECT_TRUE(out["problems"].is_null()) << out["problems"];
}

// Results that could not be stored are never read as a run without problems.
TEST_F(CliProgramTest, ResultsThatCouldNotBeStoredAreNeverTakenForNoProblems) {
  // The results folder is swapped for a file while /slow is held, and the request is then
  // released. Storing the results therefore fails only after the crawl is under way.
  CliProcess* run = startCli({"run", "busy", "--format", "markdown"});
  waitForSlowRequest();
  // The results folder becomes a file while the run is under way.
  fs::path results = fs::path(dataDir()) / "results";
  fs::rename(results, temp_.Path() / "results-aside");
  ASSERT_TRUE(writeFileAtomically(results.string(), "a file where the results folder belongs", 0644));
  releaseSlowRequest();
  Finished done = run->Wait();

  EXPECT_EQ(done.Status, 2) << done.Err;
  EXPECT_NE(done.Err.find(" could not be stored: 実行結果: "), std::string::npos) << done.Err;
  EXPECT_NE(done.Err.find("; リンク元: "), std::string::npos) << done.Err;
  EXPECT_EQ(done.Out.find("問題URLは検出されませんでした"), std::string::npos) << done.Out;
  // rfind from position 0 tests how the text starts: the Markdown must begin with exactly this
  // heading.
  EXPECT_EQ(done.Out.rfind("## 実行結果の保存エラー\n\n", 0), 0u) << done.Out;
  std::vector<RunHistory> rows = history();
  ASSERT_EQ(rows.size(), 1u);  // the history row is added all the same
  EXPECT_EQ(rows[0].ExecutionStatus, "completed");
}

// "list" writes one line of four tab-separated fields per profile, for scripts to read;
// stored text with a tab or a line break (a hand-edited file) must not add fields or lines.
TEST_F(CliProgramTest, ListGivesEachProfileOneLineOfFourFields) {
  // A tab and a line break in the id and the mode would add fields and lines if printed as they
  // are.
  Profile odd;
  odd.ID = "odd\tid";
  odd.ProfileName = "odd";
  odd.Mode = "crawl\nforged\tline";
  odd.Crawl.StartURLs = TextList({site_.URL("/")});
  ASSERT_TRUE(profiles_->Save(odd));

  Finished list = cli({"list"});
  ASSERT_EQ(list.Status, 0) << list.Err;
  // Together with the three fixture profiles that makes four lines, each with three tabs between
  // its four fields.
  EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 4) << list.Out;
  EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\t'), 4 * 3) << list.Out;
}

// Output appended to a file on a full disk ("--format markdown >> summary.md") is lost:
// that is no success.
TEST_F(CliProgramTest, OutputThatCannotBeWrittenIsNoSuccess) {
  // /dev/full accepts the open but fails every write, so each command loses its output, --help
  // included.
  const std::vector<std::string> commands[] = {{"list"}, {"run", "clean", "--format", "markdown"}, {"--help"}};
  for (std::vector<std::string> args : commands) {
    // The data folder is appended by hand because cli() offers no way to pass the output file.
    args.insert(args.end(), {"--data-dir", dataDir()});
    Finished done = CliProcess(args, "/dev/full").Wait();
    EXPECT_EQ(done.Status, 2) << args[0] << ": " << done.Err;
    EXPECT_NE(done.Err.find("the output could not be written"), std::string::npos) << args[0] << ": " << done.Err;
  }
}

}  // namespace
}  // namespace qm
