/*
 * Tests the bridge in layers: decoding of page messages, routing through answerCall, the app-page
 * and web-address checks, the generated scripts and Bridge itself. The scripts run in Node.js to
 * show that their values survive a real JavaScript parser. Bridge is driven from a fixture that
 * plays the UI thread: it counts wake calls under its own mutex and collects scripts until it has
 * enough or 30 seconds pass without a wake.
 */
#include "platform/bridge_core.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>

#include "base/file_io.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

// On a parse failure the test is marked failed and a null Json comes back, so later comparisons
// fail instead of crashing.
Json parsed(std::string_view text) {
  auto json = parseJson(text);
  EXPECT_TRUE(json) << text;
  return json ? *json : Json();
}

TEST(DecodePageMessageTest, ReadsReadyNoticesAndCalls) {
  auto ready = decodePageMessage(R"({"ready":true})");
  ASSERT_TRUE(ready);
  EXPECT_TRUE(std::holds_alternative<PageReady>(*ready));

  // The id compares as the number 7, and args stays the same list.
  auto call = decodePageMessage(R"({"id":7,"method":"GetRunResult","args":["r1",0,5000]})");
  ASSERT_TRUE(call);
  auto* decoded = std::get_if<PageCall>(&*call);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->ID, 7);
  EXPECT_EQ(decoded->Method, "GetRunResult");
  EXPECT_EQ(decoded->Args, parsed(R"(["r1",0,5000])"));

  // A call without args decodes with an empty array.
  auto noArgs = decodePageMessage(R"({"id":8,"method":"GetProfiles"})");
  ASSERT_TRUE(noArgs);
  EXPECT_EQ(std::get<PageCall>(*noArgs).Args, Json::array());
}

TEST(DecodePageMessageTest, AnswersCallsWhoseMethodOrArgumentsAreUnusable) {
  // The method is not text, the method is missing, or args is an object. Each of these still has
  // numeric id 3, so it decodes as a PageBadCall that can be answered.
  for (std::string_view text : {R"({"id":3,"method":5,"args":[]})", R"({"id":3,"args":[]})",
                                R"({"id":3,"method":"GetProfile","args":{"id":"x"}})"}) {
    auto message = decodePageMessage(text);
    ASSERT_TRUE(message) << text;
    auto* bad = std::get_if<PageBadCall>(&*message);
    ASSERT_NE(bad, nullptr) << text;
    EXPECT_EQ(bad->ID, 3) << text;
  }
}

TEST(DecodePageMessageTest, RefusesMessagesThatCannotBeAnswered) {
  // Empty text, non-JSON, a list, a bare string, a false ready notice, a call with no id and a
  // call whose id is text must all fail to decode.
  for (std::string_view text : {"", "not json", "[1,2]", R"("text")", R"({"ready":false})",
                                R"({"method":"GetProfiles","args":[]})", R"({"id":"7","method":"GetProfiles"})"}) {
    EXPECT_FALSE(decodePageMessage(text)) << text;
  }
}

TEST(AnswerCallTest, RoutesMethodAndArgumentsAndKeepsTheEnvelope) {
  std::string seenMethod;
  Json seenArgs;
  // The dispatcher records what it received, and the envelope is compared as parsed JSON, so its
  // spacing does not matter.
  CommandDispatcher dispatch = [&](std::string_view method, const Json& args) -> std::optional<std::string> {
    seenMethod = method;
    seenArgs = args;
    return R"({"data":{"run_id":"abc"}})";
  };
  Json envelope = answerCall(dispatch, "StartCrawl", parsed(R"(["p1"])"));
  EXPECT_EQ(seenMethod, "StartCrawl");
  EXPECT_EQ(seenArgs, parsed(R"(["p1"])"));
  EXPECT_EQ(envelope, parsed(R"({"data":{"run_id":"abc"}})"));
}

TEST(AnswerCallTest, UnknownCommandsAndUnreadableAnswersBecomeInternalErrors) {
  // A dispatcher returning nullopt yields the unknown-command message that names the method.
  CommandDispatcher unknown = [](std::string_view, const Json&) -> std::optional<std::string> { return std::nullopt; };
  Json envelope = answerCall(unknown, "Nope", Json::array());
  EXPECT_EQ(envelope["error"]["code"], "INTERNAL");
  EXPECT_EQ(envelope["error"]["message"], "コマンド「Nope」はありません");

  // Text that is not JSON becomes an INTERNAL error rather than reaching the page.
  CommandDispatcher broken = [](std::string_view, const Json&) -> std::optional<std::string> { return "{oops"; };
  EXPECT_EQ(answerCall(broken, "GetProfiles", Json::array())["error"]["code"], "INTERNAL");
}

TEST(PageUriTest, TellsTheAppsPagesAndWebAddresses) {
  struct Case {
    std::string_view URI;
    bool AppPage;
    bool Web;
  };
  for (const Case& c : {Case{"app://localhost/", true, false}, Case{"app://localhost/assets/index.js", true, false},
                        Case{"app://localhost", false, false}, Case{"app://localhost.evil/", false, false},
                        Case{"app://other/", false, false}, Case{"https://example.com/", false, true},
                        Case{"HTTP://example.com/", false, true}, Case{"file:///etc/passwd", false, false},
                        Case{"javascript:alert(1)", false, false}, Case{"httpx://a", false, false}}) {
    EXPECT_EQ(isAppPageUri(c.URI), c.AppPage) << c.URI;
    EXPECT_EQ(isWebAddress(c.URI), c.Web) << c.URI;
  }
}

// Runs `scripts` in Node.js after installing a page-side entry point that
// records what it receives, and answers the records as JSON.
std::optional<Json> runInJavaScript(const std::vector<std::string>& scripts) {
  TempDir dir;
  // A stub window.__quillmarsh records each call's arguments in order, and the script prints them
  // as JSON when it ends.
  std::string program =
      "const received = [];\n"
      "globalThis.window = { __quillmarsh: {\n"
      "  resolve: (id, envelope) => received.push(['resolve', id, envelope]),\n"
      "  emit: (name, payload) => received.push(['emit', name, payload]) } };\n";
  for (const auto& script : scripts) program += script + "\n";
  program += "process.stdout.write(JSON.stringify(received));\n";
  std::string path = (dir.Path() / "page.js").string();
  if (!writeFileAtomically(path, program, 0644)) return std::nullopt;
  // The recorded values travel back through node's standard output.
  FILE* node = popen(("node " + path).c_str(), "r");
  if (!node) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof buffer, node)) output.append(buffer, got);
  // A non-zero exit, for example a script that broke the JavaScript syntax, gives nullopt and
  // fails the test.
  if (pclose(node) != 0) return std::nullopt;
  auto json = parseJson(output);
  return json ? std::optional(*json) : std::nullopt;
}

TEST(PageScriptTest, ValuesArriveIntactInARealJavaScriptEngine) {
  // Without node on the machine the test is skipped rather than failed.
  if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  // Quotes, backslashes, line and paragraph separators, a closing script tag,
  // control characters and text outside the basic plane.
  const std::string tricky =
      "He said \"hi\" \\ '</script><script>alert(1)</script>' \xE2\x80\xA8 next \xE2\x80\xA9 end\n\t\x01 "
      "\xF0\x9F\x90\xA6 リンク & <b>";
  // The envelope mixes text, a number, a boolean and null, so each JSON type makes the round trip.
  Json envelope = {{"data", {{"message", tricky}, {"count", 12000}, {"flag", true}, {"none", nullptr}}}};
  Json payload = {{"run_id", tricky}, {"current_url", "https://example.com/?a=1&b=</script>"}};

  // The tricky text is also used as an event name, which checks the encoding of the name as well
  // as the payload.
  auto received = runInJavaScript(
      {resolveScript(41, envelope), emitScript("run:progress", payload), emitScript(tricky, Json::object())});
  ASSERT_TRUE(received);
  // Equality with the original values shows that nothing changed between encoding and JavaScript.
  Json expected = Json::array({Json::array({"resolve", 41, envelope}), Json::array({"emit", "run:progress", payload}),
                               Json::array({"emit", tricky, Json::object()})});
  EXPECT_EQ(*received, expected);
}

// Stands in for the UI thread: wakeups are counted and scripts collected.
class BridgeTest : public ::testing::Test {
 protected:
  // The count is raised under the lock, and waiters are notified after it is released.
  void wake() {
    {
      std::lock_guard lock(mutex_);
      ++wakeups_;
    }
    changed_.notify_all();
  }

  // Takes scripts as the UI thread would, until `count` have come.
  std::vector<std::string> collect(Bridge& bridge, size_t count) {
    std::vector<std::string> scripts;
    while (scripts.size() < count) {
      {
        std::unique_lock lock(mutex_);
        // After 30 seconds with no wake, the loop ends with fewer scripts than asked for, so the
        // test fails instead of hanging.
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return wakeups_ > 0; })) break;
        // Resetting the count means the next wait needs a fresh wake.
        wakeups_ = 0;
      }
      // One wake may bring several scripts, and a single take may bring all of them.
      for (auto& script : bridge.TakeScripts()) scripts.push_back(std::move(script));
    }
    return scripts;
  }

  // Builds call text in the form the page posts.
  static std::string call(int id, std::string_view method, const Json& args) {
    return writeJson(Json{{"id", id}, {"method", method}, {"args", args}}, JsonStyle::Compact);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int wakeups_ = 0;
};

TEST_F(BridgeTest, EveryCallIsAnsweredUnderItsOwnId) {
  // The dispatcher echoes the method and args, and returns nullopt for "Missing", which has to
  // become the unknown-command error.
  CommandDispatcher echo = [](std::string_view method, const Json& args) -> std::optional<std::string> {
    if (method == "Missing") return std::nullopt;
    return writeJson(Json{{"data", {{"method", method}, {"args", args}}}}, JsonStyle::Compact);
  };
  Bridge bridge(echo, [this] { wake(); });
  bridge.OnPageMessage(call(1, "GetProfile", Json::array({"a"})));
  bridge.OnPageMessage(call(2, "GetProfile", Json::array({"b"})));
  bridge.OnPageMessage(call(3, "Missing", Json::array()));

  auto scripts = collect(bridge, 3);
  std::sort(scripts.begin(), scripts.end());  // the workers may finish in any order
  std::vector<std::string> expected = {
      resolveScript(1, Json{{"data", {{"method", "GetProfile"}, {"args", {"a"}}}}}),
      resolveScript(2, Json{{"data", {{"method", "GetProfile"}, {"args", {"b"}}}}}),
      resolveScript(3, internalErrorEnvelope("コマンド「Missing」はありません")),
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(scripts, expected);
}

TEST_F(BridgeTest, AnUnusableCallIsAnsweredWithAnError) {
  // Args given as text makes the call unusable, so it is answered with an error even though the
  // dispatcher would have succeeded.
  Bridge bridge([](std::string_view, const Json&) -> std::optional<std::string> { return "{}"; }, [this] { wake(); });
  bridge.OnPageMessage(R"({"id":9,"method":"GetProfile","args":"x"})");
  auto scripts = collect(bridge, 1);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], resolveScript(9, internalErrorEnvelope("呼び出しが不正です: args is not a list")));
}

// A command that throws is answered with an INTERNAL error; the window stays up.
TEST_F(BridgeTest, ACommandThatThrowsIsAnsweredWithAnInternalError) {
  Bridge bridge([](std::string_view, const Json&) -> std::optional<std::string> { throw std::runtime_error("boom"); },
                [this] { wake(); });
  bridge.OnPageMessage(call(4, "GetProfiles", Json::array()));
  auto scripts = collect(bridge, 1);
  ASSERT_EQ(scripts.size(), 1u);
  // The answer must be an INTERNAL envelope under id 4 that leaves out the exception's own text.
  EXPECT_TRUE(scripts[0].starts_with("window.__quillmarsh.resolve(4,{\"error\":{\"code\":\"INTERNAL\"")) << scripts[0];
  EXPECT_EQ(scripts[0].find("boom"), std::string::npos) << scripts[0];
}

TEST_F(BridgeTest, EventsWaitForTheReadyPageAndKeepTheirOrder) {
  Bridge bridge([](std::string_view, const Json&) { return std::optional<std::string>("{}"); }, [this] { wake(); });
  bridge.Emit("run:progress", {{"n", 1}});
  bridge.Emit("run:progress", {{"n", 2}});
  // Before the ready notice, both events are held and nothing is waiting to be taken.
  EXPECT_TRUE(bridge.TakeScripts().empty());

  bridge.OnPageMessage(R"({"ready":true})");
  // An event emitted after ready is queued behind the two released ones.
  bridge.Emit("run:complete", {{"n", 3}});
  EXPECT_EQ(collect(bridge, 3),
            (std::vector<std::string>{emitScript("run:progress", {{"n", 1}}), emitScript("run:progress", {{"n", 2}}),
                                      emitScript("run:complete", {{"n", 3}})}));
}

TEST_F(BridgeTest, EventsNotYetRunGoToTheReloadedPage) {
  Bridge bridge([](std::string_view, const Json&) { return std::optional<std::string>("{}"); }, [this] { wake(); });
  bridge.OnPageMessage(R"({"ready":true})");
  // This event reaches the outbox but is never taken, so the reset moves it back to the held
  // events, ahead of n=2.
  bridge.Emit("run:progress", {{"n", 1}});
  bridge.OnPageReset();
  bridge.Emit("run:progress", {{"n", 2}});
  EXPECT_TRUE(bridge.TakeScripts().empty());

  bridge.OnPageMessage(R"({"ready":true})");
  EXPECT_EQ(collect(bridge, 2),
            (std::vector<std::string>{emitScript("run:progress", {{"n", 1}}), emitScript("run:progress", {{"n", 2}})}));
}

TEST_F(BridgeTest, AnswersForAPageThatReloadedAreDropped) {
  // release keeps the slow command blocked, and entered reports that it has started, so the reset
  // falls while the old call is still running.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  Bridge bridge(
      [&](std::string_view method, const Json&) -> std::optional<std::string> {
        if (method == "Slow") {
          entered.set_value();
          released.wait();
        }
        return R"({"data":1})";
      },
      [this] { wake(); });
  bridge.OnPageMessage(call(1, "Slow", Json::array()));
  entered.get_future().wait();
  bridge.OnPageReset();
  release.set_value();
  // The new page reuses id 1, so a stale answer would be indistinguishable if it got through.
  bridge.OnPageMessage(call(1, "Fast", Json::array()));

  // Only the new page's call 1 is answered; the old one is gone.
  auto scripts = collect(bridge, 1);
  // Stop waits for the slow call, so anything it queued would appear in the following TakeScripts.
  // The expectation shows it was dropped.
  bridge.Stop();
  for (auto& script : bridge.TakeScripts()) scripts.push_back(script);
  EXPECT_EQ(scripts, std::vector<std::string>{resolveScript(1, Json{{"data", 1}})});
}

TEST_F(BridgeTest, StopWaitsForRunningCallsAndRefusesNewOnes) {
  std::atomic<int> ran = 0;
  Bridge bridge(
      [&](std::string_view, const Json&) -> std::optional<std::string> {
        ++ran;
        return "{}";
      },
      [this] { wake(); });
  bridge.OnPageMessage(call(1, "A", Json::array()));
  // The first call has finished and been answered before Stop is called.
  collect(bridge, 1);
  bridge.Stop();
  // After Stop this call never runs, and nothing is queued for it.
  bridge.OnPageMessage(call(2, "B", Json::array()));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(bridge.TakeScripts().empty());
}

}  // namespace
}  // namespace qm
