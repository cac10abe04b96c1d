// The browser mode as other tools use it: the real quillmarsh-web program,
// started with a temporary data folder and reached over HTTP on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <utility>

#include "event_stream_listener.h"
#include "model/json.h"
#include "ports/event_emitter.h"
#include "testing/loopback_client.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

// Declaring environ lets posix_spawn hand the child this process's current environment, so
// variables removed with unsetenv before start() are also missing in the program.
extern char** environ;

namespace qm {
namespace {

namespace fs = std::filesystem;

// quillmarsh-web running as a child process, its standard output on a pipe.
class WebProgram {
 public:
  // argv holds pointers into the strings of args, so args must stay alive until posix_spawn has
  // returned; the first entry is the program path from QM_WEB_PROGRAM.
  explicit WebProgram(const std::vector<std::string>& options) {
    std::vector<std::string> args = {QM_WEB_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // If pipe fails, the constructor returns early with pid_ and stdout_ still at -1, and no child
    // is started.
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // On spawn failure pid_ is reset to -1 so the destructor neither kills nor waits; stdout_
    // still gets the read end, and ReadLine then answers empty at once because no writer is left.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed, or read would never see end of file after
    // the child exits and RestOfOutput would block forever.
    close(out[1]);
    stdout_ = out[0];
  }

  // Stop sets pid_ to -1, so the forced SIGKILL only hits a program that a test left running;
  // waitpid reaps it so no zombie remains.
  ~WebProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }

  // The next line of standard output; empty when the program ended or stayed silent for a minute.
  std::string ReadLine() {
    // Several lines can arrive in one chunk; everything after the first newline stays in buffered_
    // for the next call. The poll timeout of 60'000 ms is the minute named above.
    while (buffered_.find('\n') == std::string::npos) {
      pollfd ready{stdout_, POLLIN, 0};
      if (poll(&ready, 1, 60'000) <= 0) return "";
      char chunk[512];
      ssize_t got = read(stdout_, chunk, sizeof chunk);
      // A read of 0 means the child closed its standard output, normally because it exited.
      if (got <= 0) return "";
      buffered_.append(chunk, static_cast<size_t>(got));
    }
    size_t end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
  }

  // Sends `signal` and answers the exit status (-1 when it did not exit normally).
  int Stop(int signal) {
    // Blocks until the child is gone. A child ended by the signal itself is not WIFEXITED and
    // yields -1, so a result of 0 shows the program caught the signal and exited with status 0.
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Everything written to standard output after the lines already read.
  std::string RestOfOutput() {
    // Meant for after Stop: read returns 0 only once the write end is closed, so while the child
    // runs this call would block.
    std::string rest = buffered_;
    char chunk[512];
    ssize_t got;
    while ((got = read(stdout_, chunk, sizeof chunk)) > 0) rest.append(chunk, static_cast<size_t>(got));
    return rest;
  }

 private:
  // -1 means there is no child left to kill or wait for.
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string buffered_;
};

// A started program with its address read from the start-up lines.
class WebModeTest : public ::testing::Test {
 protected:
  // The options are taken by value, so appending --data-dir leaves the caller's list unchanged.
  // emplace destroys any earlier program first; in the signal loop that one is already stopped, so
  // its destructor only closes the pipe. A failed ASSERT here returns only from start, not from
  // the test.
  void start(std::vector<std::string> options = {}) {
    // The data folder name contains a space, so it has to come back unchanged in the appDir line.
    options.insert(options.end(), {"--data-dir", dataDir_.string()});
    program_.emplace(options);
    ASSERT_EQ(program_->ReadLine(), "[info] appDir: " + dataDir_.string());
    std::string urlLine = program_->ReadLine();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(urlLine, match,
                                 std::regex(R"(\[info\] url: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))")))
        << urlLine;
    // match[1] is the port and match[2] the 32-hex-digit token that every /api/call request needs.
    port_ = std::stoi(match[1]);
    token_ = match[2];
  }

  LoopbackResponse get(const std::string& target, HeaderList headers = {}) {
    return sendRequest(port_, {"GET", target, std::move(headers)});
  }

  // The headers are passed explicitly so a test can leave out the token header; the target is
  // always /api/call.
  LoopbackResponse post(const std::string& body, HeaderList headers) {
    headers.emplace_back("Content-Type", "application/json");
    return sendRequest(port_, {"POST", "/api/call", std::move(headers), body});
  }

  // The body is {"method": ..., "args": [...]}, and the token from the start-up line goes in
  // X-Quillmarsh-Token.
  LoopbackResponse call(const std::string& method, const Json& args) {
    return post(writeJson(Json{{"method", method}, {"args", args}}, JsonStyle::Compact),
                {{"X-Quillmarsh-Token", token_}});
  }

  // Checks use EXPECT, so a failing command does not stop the test; it yields a null Json, and
  // later look-ups in the test then fail as checks instead of throwing.
  Json callData(const std::string& method, const Json& args) {
    auto response = call(method, args);
    EXPECT_EQ(response.Status, 200) << method;
    auto envelope = parseJson(response.Body);
    EXPECT_TRUE(envelope && !envelope->contains("error")) << method << ": " << response.Body;
    return envelope && envelope->contains("data") ? (*envelope)["data"] : Json();
  }

  TempDir temp_;
  fs::path dataDir_ = temp_.Path() / "data dir";
  std::optional<WebProgram> program_;
  int port_ = 0;
  std::string token_;
};

TEST_F(WebModeTest, ServesThePageAndTheCommandsAndEndsOnEitherSignal) {
  // The whole scenario runs once per signal, each time with a fresh program on the same data
  // folder.
  for (int signal : {SIGTERM, SIGINT}) {
    start();
    auto page = get("/");
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.Body.find("<title>Quillmarsh</title>"), std::string::npos);

    // An unknown run id still gets HTTP 200; the failure is carried as an error envelope with code
    // NOT_FOUND and the fixed Japanese message.
    auto envelope = call("GetRunResult", Json::array({"no-such-run", 0, 5000}));
    EXPECT_EQ(envelope.Status, 200);
    EXPECT_EQ(envelope.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(parseJson(envelope.Body),
              (Json{{"error", {{"code", "NOT_FOUND"}, {"message", "指定された実行IDが見つかりません"}}}}));

    // Rejections are plain HTTP statuses: 404 for an unknown command, 400 for a body that is not
    // JSON, and 403 both without the token and for a Host header naming another host on the right
    // port.
    EXPECT_EQ(call("NoSuchCommand", Json::array()).Status, 404);
    EXPECT_EQ(post("{", {{"X-Quillmarsh-Token", token_}}).Status, 400);
    EXPECT_EQ(post(R"({"method":"GetProfiles","args":[]})", {}).Status, 403);
    EXPECT_EQ(get("/", {{"Host", "attacker.example:" + std::to_string(port_)}}).Status, 403);

    EXPECT_EQ(program_->Stop(signal), 0);
    // After the two start-up lines the program must print nothing else, including on shutdown.
    EXPECT_EQ(program_->RestOfOutput(), "");
  }
}

TEST_F(WebModeTest, WithoutADisplayTheFolderDialogAsksForThePath) {
  // Both variables stay unset for the rest of this test process; the child inherits the reduced
  // environment through environ.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  start();
  auto response = call("SelectOutputFolder", Json::array());
  EXPECT_EQ(
      parseJson(response.Body),
      (Json{
          {"error",
           {{"code", "INTERNAL"},
            {"message",
             "フォルダ選択ダイアログを表示できません（ディスプレイがありません）。出力先のパスを直接入力してください。"}}}}));
  EXPECT_EQ(program_->Stop(SIGTERM), 0);
}

// Enough once an event other than progress came: the run's end event.
bool runEnded(const std::vector<StreamEvent>& events) {
  // A listener stops collecting once any event name counts as a run end according to
  // ports::isRunEndEvent.
  return std::ranges::any_of(events, [](const StreamEvent& event) { return ports::isRunEndEvent(event.Name); });
}

// A small site on 127.0.0.1: the start page links to a good page, a missing
// page, a picture and `morePages` further pages.
void serveSite(LoopbackServer& site, int morePages = 0) {
  // No handler is registered for /missing, so the crawl meets one failing link besides the good
  // page and the picture.
  std::string start = R"(<html><body><a href="/good">good</a> <a href="/missing">missing</a> <img src="/logo.png">)";
  for (int i = 0; i < morePages; ++i) start += "<a href=\"/good?page=" + std::to_string(i) + "\">more</a>";
  start += "</body></html>";
  // start is captured by value because the handler outlives this function's local string.
  site.Get("/", [start](const LoopbackServer::Request&, LoopbackServer::Response& res) {
    res.SetContent(start, "text/html");
  });
  site.Get("/good", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
    res.SetContent("<html><body>fine</body></html>", "text/html");
  });
  site.Get("/logo.png",
           [](const LoopbackServer::Request&, LoopbackServer::Response& res) { res.SetContent("PNG", "image/png"); });
  site.Start();
}

Json crawlProfile(const std::string& startUrl, const std::string& outputDir, double interval) {
  return Json{
      {"profile_name", "ループバック"},
      {"memo", ""},
      {"mode", "crawl"},
      {"crawl", {{"start_urls", {startUrl}}, {"allow_hosts", {"127.0.0.1"}}, {"max_depth", 2}, {"max_pages", 100}}},
      {"sitemap", {{"sitemap_url", ""}, {"max_pages", 0}}},
      {"exclude",
       {{"paths", Json::array()},
        {"extensions", Json::array()},
        {"remove_query_keys", Json::array()},
        {"keep_query_keys", Json::array()}}},
      {"check",
       {{"external_links", true},
        {"non_html_resources", true},
        {"respect_robots", false},
        {"stop_on_blocked", false},
        {"max_links_per_page", 500}}},
      {"request", {{"interval_seconds", interval}, {"concurrency", 1}, {"timeout_seconds", 10}, {"retries", 0}}},
      {"output",
       {{"csv", true},
        {"markdown", false},
        {"output_dir", outputDir},
        {"aggregate_problems", true},
        {"include_details", true}}},
  };
}

TEST_F(WebModeTest, ARunsEventsArriveInOrderAndEndWithOneEndEvent) {
  LoopbackServer site;
  serveSite(site);
  start();
  Json profile =
      callData("SaveProfile", Json::array({crawlProfile(site.URL("/"), (temp_.Path() / "out").string(), 0)}));
  ASSERT_TRUE(profile.contains("id"));

  // Both listeners are listening before StartCrawl, so neither can miss early events; both must
  // then receive the identical sequence.
  EventStreamListener first(port_, token_, runEnded);
  EventStreamListener second(port_, token_, runEnded);
  ASSERT_TRUE(first.WaitUntilListening());
  ASSERT_TRUE(second.WaitUntilListening());
  std::string runId = callData("StartCrawl", Json::array({profile["id"]})).value("run_id", "");
  ASSERT_FALSE(runId.empty());

  auto events = first.WaitForEnd();
  EXPECT_EQ(second.WaitForEnd(), events);
  ASSERT_FALSE(events.empty());
  std::vector<std::string> checked;
  int lastCount = 0;
  std::string fetching;  // each check is announced before its request
  // The last event is left out here because it is the end event, checked below. Each run:checking
  // must be answered by a run:progress for the same URL before the next check is announced.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    const auto& [name, payload] = events[i];
    EXPECT_EQ(payload["run_id"], runId);
    if (name == "run:checking") {
      EXPECT_TRUE(fetching.empty()) << "two checks announced at once";
      fetching = payload["url"];
      continue;
    }
    ASSERT_EQ(name, "run:progress");
    EXPECT_EQ(payload["current_url"], std::exchange(fetching, ""));
    EXPECT_EQ(payload["result"]["target_url"], payload["current_url"]);
    int count = payload["pages_checked"].get<int>() + payload["resources_checked"].get<int>();
    // The combined page and resource count grows by exactly one per progress event, for example 1,
    // 2, 3, 4.
    EXPECT_EQ(count, lastCount + 1) << "progress events out of order";
    lastCount = count;
    checked.push_back(payload["current_url"].get<std::string>());
  }
  const auto& [endName, endPayload] = events.back();
  EXPECT_EQ(endName, "run:complete");
  EXPECT_EQ(endPayload["run_id"], runId);
  EXPECT_EQ(endPayload["execution_status"], "completed");
  EXPECT_EQ(checked.front(), site.URL("/"));
  // With no extra pages there are four checks: the start page, /good, /missing and /logo.png.
  EXPECT_EQ(checked.size(), 4u);

  Json page = callData("GetRunResult", Json::array({runId, 0, 5000}));
  // The stored result must list as many entries as progress events arrived.
  EXPECT_EQ(page["total"], checked.size());
  EXPECT_EQ(program_->Stop(SIGTERM), 0);
}

TEST_F(WebModeTest, ASignalStopsTheRunAndItsLastEventStillArrives) {
  LoopbackServer site;
  serveSite(site, 60);
  start();
  // A pause of a second before each of more than sixty requests keeps the run
  // going until the signal; the pause is not cut short, the stop follows it.
  Json profile =
      callData("SaveProfile", Json::array({crawlProfile(site.URL("/"), (temp_.Path() / "out").string(), 1)}));
  EventStreamListener stream(port_, token_, runEnded);
  ASSERT_TRUE(stream.WaitUntilListening());
  std::string runId = callData("StartCrawl", Json::array({profile["id"]})).value("run_id", "");
  ASSERT_FALSE(runId.empty());

  // Stop waits until the program has exited, so every event it sent before exiting has been sent
  // by the time WaitForEnd is called.
  EXPECT_EQ(program_->Stop(SIGTERM), 0);
  auto events = stream.WaitForEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Name, "run:stopped");
  EXPECT_EQ(events.back().Payload["run_id"], runId);
  EXPECT_EQ(events.back().Payload["execution_status"], "stopped_manual");
  // The finishing step wrote the run's results before the program ended.
  EXPECT_TRUE(fs::exists(dataDir_ / "results" / (runId + ".json")));
}

}  // namespace
}  // namespace qm
