/*
 * Tests the loopback HTTP server over real sockets. The fixture starts a fresh server for each
 * test on any free port, with a fixed token, a dispatcher that records every call it receives and
 * an event hub for streams. Tests send requests through the loopback helpers and check status
 * lines, headers, bodies and the recorded calls. Raw sockets cover what the helpers cannot: heads
 * sent in pieces, heads that are never finished, pipelined requests and oversized bodies. At the
 * end, the server's destructor stops it before the hub and the call log are destroyed.
 */
#include "platform/web_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "event_stream_listener.h"
#include "platform/embedded_files.h"
#include "testing/loopback_client.h"

namespace qm {
namespace {

// 32 lower-case hex digits, the same shape newAccessToken produces, so the token tests can vary
// only the last digit or the length.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

// The first line of what the server answers to `bytes` sent as they are.
std::string rawStatusLine(int port, const std::string& bytes) {
  // Sends the bytes with nothing added, so a test can send a head with no Host header or with an
  // older HTTP version.
  LoopbackConnection connection(port);
  connection.Send(bytes);
  std::string response = connection.ReadUntilClosed(std::chrono::seconds(30));
  // If no line break arrives, the whole reply comes back, or an empty string if nothing arrived.
  return response.substr(0, response.find("\r\n"));
}

// A short deadline for request heads, so that the slow-client tests end soon.
WebServerLimits shortHeadDeadline() {
  WebServerLimits limits;
  // At one byte per 100 ms, the trickle test is cut off after about 20 bytes, well within its 20 s
  // wait, while the other limits keep their defaults.
  limits.HeadDeadline = std::chrono::seconds(2);
  return limits;
}

class WebServerTest : public ::testing::Test {
 protected:
  // Port 0 in the config lets the system choose the port, so tests read it back through Port().
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  // Runs on the server's worker threads, so the log is locked. Each call is logged before its
  // outcome, so "Missing" and "Throws" also count. "Missing" makes runCall answer 404. The
  // throw-test expects "Throws" to come back as a 200 envelope with an INTERNAL code.
  std::optional<std::string> dispatch(std::string_view method, const Json& args) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(method, args);
    if (method == "Missing") return std::nullopt;
    if (method == "Throws") throw std::runtime_error("the store is gone");
    return R"({"data":{"results":[],"total":0,"limit":5000,"has_more":false}})";
  }

  LoopbackResponse get(const std::string& target, HeaderList headers = {}) {
    return sendRequest(server_.Port(), {"GET", target, std::move(headers)});
  }

  // The default list carries the right token. Passing any list replaces it, which is how the token
  // tests send none, an empty token or a wrong one.
  LoopbackResponse post(const std::string& body, HeaderList headers = {{"X-Quillmarsh-Token", kToken}}) {
    headers.emplace_back("Content-Type", "application/json");
    return sendRequest(server_.Port(), {"POST", "/api/call", std::move(headers), body});
  }

  size_t callCount() {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }

  // For raw heads, which must name the server exactly as onHead compares it.
  std::string hostHeader() const { return "Host: 127.0.0.1:" + std::to_string(server_.Port()) + "\r\n"; }

  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> calls_;
  EventHub events_;
  // Declared after the hub, the mutex and the log, so it is destroyed first. Its destructor's Stop
  // joins the I/O thread and stops the workers while everything they use still exists.
  WebServer server_{{.Port = 0,
                     .Token = kToken,
                     .Dispatch = [this](std::string_view method, const Json& args) { return dispatch(method, args); },
                     .Events = &events_},
                    shortHeadDeadline()};
};

TEST_F(WebServerTest, ServesTheEmbeddedPageWithoutTheToken) {
  auto page = get("/");
  EXPECT_EQ(page.Status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.Body, findEmbeddedFile("/")->Bytes);

  for (const auto& file : embeddedFiles()) {
    auto response = get("/" + std::string(file.Path));
    EXPECT_EQ(response.Status, 200) << file.Path;
    EXPECT_EQ(response.Header("Content-Type"), contentTypeFor(file.Path)) << file.Path;
    EXPECT_EQ(response.Body, file.Bytes) << file.Path;
  }
  // Not among the embedded files, so the lookup fails and the answer is 404.
  EXPECT_EQ(get("/assets/missing.js").Status, 404);
  EXPECT_EQ(server_.PageURL(), "http://127.0.0.1:" + std::to_string(server_.Port()) + "/?token=" + kToken);
}

// The page loads its script and style sheet from the server itself and talks
// only to it; nothing else may run in it, frame it or learn where it came from.
TEST_F(WebServerTest, ThePageAndItsFilesCarryTheSecurityHeaders) {
  std::vector<std::string> targets = {"/"};
  for (const auto& file : embeddedFiles()) targets.push_back("/" + std::string(file.Path));
  for (const std::string& target : targets) {
    auto response = get(target);
    EXPECT_EQ(response.Status, 200) << target;
    EXPECT_EQ(response.Header("Content-Security-Policy"),
              "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
              "frame-ancestors 'none'; base-uri 'none'; form-action 'none'")
        << target;
    EXPECT_EQ(response.Header("X-Content-Type-Options"), "nosniff") << target;
    EXPECT_EQ(response.Header("Referrer-Policy"), "no-referrer") << target;
  }
}

TEST_F(WebServerTest, AnswersACommandWithItsEnvelope) {
  // The arguments must reach the dispatcher as the same JSON array, with string and numbers
  // intact.
  auto response = post(R"({"method":"GetRunResult","args":["run-1",0,5000]})");
  EXPECT_EQ(response.Status, 200);
  EXPECT_EQ(response.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(response.Body, R"({"data":{"results":[],"total":0,"limit":5000,"has_more":false}})");
  std::lock_guard lock(mutex_);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].first, "GetRunResult");
  EXPECT_EQ(calls_[0].second, Json::array({"run-1", 0, 5000}));
}

// A browser offers compression; the answers still go out as they are.
TEST_F(WebServerTest, AnswersAreNotCompressedEvenWhenTheBrowserOffersIt) {
  HeaderList offer = {{"X-Quillmarsh-Token", kToken}, {"Accept-Encoding", "gzip, deflate, br"}};
  auto envelope = post(R"({"method":"GetRunResult","args":["run-1",0,5000]})", offer);
  EXPECT_EQ(envelope.Status, 200);
  EXPECT_FALSE(envelope.Header("Content-Encoding"));
  for (const auto& file : embeddedFiles()) {
    auto response = get("/" + std::string(file.Path), offer);
    EXPECT_FALSE(response.Header("Content-Encoding")) << file.Path;
    EXPECT_EQ(response.Body, file.Bytes) << file.Path;
  }
}

// JSON nested `depth` deep in all: an object holding the arguments' arrays.
std::string nestedCall(int depth) {
  // The object counts as one level and each bracket pair as one more. For example, nestedCall(3)
  // is an object holding [[]], 3 deep, so 64 sits at kJsonDepthLimit and 65 is one over.
  return R"({"method":"GetProfile","args":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST_F(WebServerTest, RefusesCallsItCannotServe) {
  struct Case {
    std::string Body;
    int Status;
  };
  // Only three bodies reach the dispatcher: "Missing" (then 404), depth 64, and the string full of
  // brackets. The others are refused with 400 before dispatch. Depth 100000 is stopped by
  // nestsWithin before any parsing.
  for (const Case& c :
       {Case{R"({"method":"Missing","args":[]})", 404}, Case{"not json", 400}, Case{R"(["GetProfiles"])", 400},
        Case{R"({"args":[]})", 400}, Case{R"({"method":"GetProfile","args":"x"})", 400}, Case{nestedCall(64), 200},
        Case{nestedCall(65), 400}, Case{nestedCall(100'000), 400},
        // Brackets inside a string are text, not nesting.
        Case{R"({"method":"GetProfile","args":[")" + std::string(100'000, '[') + R"("]})", 200}}) {
    auto response = post(c.Body);
    EXPECT_EQ(response.Status, c.Status) << c.Body.substr(0, 80);
  }
  EXPECT_EQ(callCount(), 3u);
}

// A command that fails by throwing is answered as a failure; the server serves on.
TEST_F(WebServerTest, ACommandThatThrowsIsAnsweredAsAFailureAndTheServerServesOn) {
  // The thrown message must not appear in the answer, only the generic code.
  auto failed = post(R"({"method":"Throws","args":[]})");
  EXPECT_EQ(failed.Status, 200);
  EXPECT_TRUE(failed.Body.starts_with(R"({"error":{"code":"INTERNAL")")) << failed.Body;
  EXPECT_EQ(failed.Body.find("the store is gone"), std::string::npos) << failed.Body;
  // A second call on a new request shows that the throw did not stop the workers.
  EXPECT_EQ(post(R"({"method":"GetProfiles","args":[]})").Status, 200);
}

TEST_F(WebServerTest, OtherMethodsAndPathsAreNotFound) {
  // The path matches the API but the method does not, and "/api/" paths never fall back to
  // embedded files, so the answer is 404. POST "/" finds the page but is not a GET, so it is also
  // 404.
  EXPECT_EQ(get("/api/call").Status, 404);
  EXPECT_EQ(get("/api/other").Status, 404);
  for (std::string method : {"PUT", "DELETE", "BREW", "POST"}) {
    EXPECT_EQ(sendRequest(server_.Port(), {method, "/", {}, "{}"}).Status, 404) << method;
  }
  EXPECT_EQ(callCount(), 0u);
}

TEST_F(WebServerTest, TheApiNeedsTheToken) {
  const std::string body = R"({"method":"GetProfiles","args":[]})";
  // No header and an empty header both give an empty token. The third token differs only in its
  // last byte, and the fourth is one byte too long, which the length check in sameSecret refuses.
  for (const auto& headers : {HeaderList{}, HeaderList{{"X-Quillmarsh-Token", ""}},
                              HeaderList{{"X-Quillmarsh-Token", "0123456789abcdef0123456789abcdeX"}},
                              HeaderList{{"X-Quillmarsh-Token", std::string(kToken) + "0"}}}) {
    EXPECT_EQ(post(body, headers).Status, 403);
  }
  EXPECT_EQ(callCount(), 0u);
  // With no token parameter, queryValue returns an empty string, which never matches the real
  // token.
  EXPECT_EQ(get("/api/events").Status, 403);
  EXPECT_EQ(get("/api/events?token=wrong").Status, 403);
}

TEST_F(WebServerTest, RefusesRequestsForAnyOtherHost) {
  const std::string port = std::to_string(server_.Port());
  // Each host is refused by the exact string comparison in onHead: another name, no port, the
  // wrong port, a suffix after the port, and another loopback address.
  for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "127.0.0.1", "127.0.0.1:1",
                                                          "localhost:" + port + ".evil", "127.0.0.2:" + port}) {
    HeaderList headers{{"Host", host}, {"X-Quillmarsh-Token", kToken}};
    EXPECT_EQ(get("/", headers).Status, 403) << host;
    EXPECT_EQ(post(R"({"method":"GetProfiles","args":[]})", headers).Status, 403) << host;
    EXPECT_EQ(get("/api/events?token=" + std::string(kToken), headers).Status, 403) << host;
  }
  EXPECT_EQ(callCount(), 0u);
  // An HTTP/1.0 head without Host. substr(8) skips the version, which the answer copies from the
  // request.
  EXPECT_EQ(rawStatusLine(server_.Port(), "GET / HTTP/1.0\r\n\r\n").substr(8), " 403 Forbidden");
  EXPECT_EQ(get("/", {{"Host", "localhost:" + port}}).Status, 200);
}

// A refused request is answered from its head alone: the body it announces is
// never waited for, and the connection closes after the answer.
TEST_F(WebServerTest, RefusesFromTheHeadBeforeAnyBodyIsRead) {
  // One byte over the default BodyLimit of 4 MiB, so the Content-Length check refuses it before
  // any body is read.
  const std::string tooLong = "Content-Length: " + std::to_string(4 * 1024 * 1024 + 1) + "\r\n";
  struct Case {
    std::string Head;
    std::string StatusLine;
  };
  for (const Case& c : {
           // None of these heads sends its announced body. The server answers, shuts its sending
           // side and drains until kLingerLimit closes the socket, which is what ReadUntilClosed
           // waits for.
           Case{"POST /api/call HTTP/1.1\r\n" + hostHeader() + "Content-Length: 100000000\r\n\r\n",
                "HTTP/1.1 403 Forbidden"},
           Case{"POST /api/call HTTP/1.1\r\nHost: evil.example\r\nX-Quillmarsh-Token: " + std::string(kToken) +
                    "\r\nContent-Length: 100000000\r\n\r\n",
                "HTTP/1.1 403 Forbidden"},
           Case{"POST /api/call HTTP/1.1\r\n" + hostHeader() + "X-Quillmarsh-Token: " + std::string(kToken) + "\r\n" +
                    tooLong + "\r\n",
                "HTTP/1.1 413 Payload Too Large"},
       }) {
    LoopbackConnection connection(server_.Port());
    ASSERT_TRUE(connection.Send(c.Head));
    std::string answer = connection.ReadUntilClosed(std::chrono::seconds(20));
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.StatusLine) << c.Head;
  }
  EXPECT_EQ(callCount(), 0u);
}

TEST_F(WebServerTest, ABodyOverTheLimitIsRefusedWhileItArrives) {
  // Chunked, so that its size shows only as it comes.
  LoopbackConnection connection(server_.Port());
  ASSERT_TRUE(connection.Send("POST /api/call HTTP/1.1\r\n" + hostHeader() +
                              "X-Quillmarsh-Token: " + std::string(kToken) + "\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // A chunk size of hex 100000 is 1 MiB, so five chunks make 5 MiB. The parser's body limit trips
  // during the fifth chunk, and Send fails once the server closes.
  const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  for (int i = 0; i < 5 && connection.Send(chunk); ++i) {}
  std::string answer = connection.ReadUntilClosed(std::chrono::seconds(20));
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 413 Payload Too Large");
  EXPECT_EQ(callCount(), 0u);
}

// A chunked body whose chunk line or trailer never ends is held to the body's limit
// too: once twice the limit has come, the call is refused as too large, where the
// server used to buffer it until the body's deadline.
TEST_F(WebServerTest, AnEndlessChunkLineOrTrailerIsNotBufferedPastTheBodyLimit) {
  const std::string head = "POST /api/call HTTP/1.1\r\n" + hostHeader() + "X-Quillmarsh-Token: " + std::string(kToken) +
                           "\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string piece(1 << 20, 'a');
  // "1;" opens a chunk extension and "0\r\nX-Trailer: " opens a trailer, and neither line ever
  // ends. The buffer cap of BodyLimit plus 64 KiB stops both with a buffer overflow, answered as
  // 413.
  for (const std::string& opening : {std::string("1;"), std::string("0\r\nX-Trailer: ")}) {
    LoopbackConnection connection(server_.Port());
    ASSERT_TRUE(connection.Send(head + opening));
    // Sends up to 8 MiB in 1 MiB pieces, stopping early once the server has closed.
    for (size_t sent = 0; sent < 2 * WebServerLimits{}.BodyLimit && connection.Send(piece); sent += piece.size()) {}
    std::string answer = connection.ReadUntilClosed(std::chrono::seconds(20));
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 413 Payload Too Large") << opening.substr(0, 2);
  }
  EXPECT_EQ(callCount(), 0u);
}

TEST_F(WebServerTest, ARequestHeadHasADeadlineAndASizeLimit) {
  // One byte at a time, never finishing the head: cut off at the deadline, however steady the trickle.
  LoopbackConnection slow(server_.Port());
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    // 100000 bytes with no blank line never completes a head. The 2 s deadline fires long before
    // the 16 KiB head limit would be reached.
    const std::string head = "GET / HTTP/1.1\r\n" + hostHeader() + std::string(100'000, 'x');
    for (size_t i = 0; i < head.size() && !done && slow.Send(head.substr(i, 1)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_TRUE(slow.ClosedWithin(std::chrono::seconds(20)));
  done = true;
  trickle.join();

  LoopbackConnection huge(server_.Port());
  // The 64 KiB header is far over HeadLimit, so the header-limit error is answered with 431 rather
  // than a silent close.
  huge.Send("GET / HTTP/1.1\r\n" + hostHeader() + "X-Filler: " + std::string(64 * 1024, 'x') + "\r\n\r\n");
  std::string answer = huge.ReadUntilClosed(std::chrono::seconds(20));
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 431 Request Header Fields Too Large");
}

TEST_F(WebServerTest, KeepsAConnectionForTheNextRequest) {
  LoopbackConnection connection(server_.Port());
  // Two pipelined requests. The 404 keeps the connection open because HTTP/1.1 defaults to
  // keep-alive and the head had no body. The second asks to close, so the server closes after the
  // page and ReadUntilClosed returns.
  connection.Send("GET /assets/missing.js HTTP/1.1\r\n" + hostHeader() + "\r\nGET / HTTP/1.1\r\n" + hostHeader() +
                  "Connection: close\r\n\r\n");
  std::string answers = connection.ReadUntilClosed(std::chrono::seconds(20));
  EXPECT_TRUE(answers.starts_with("HTTP/1.1 404 Not Found\r\n")) << answers.substr(0, 100);
  EXPECT_NE(answers.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  EXPECT_NE(answers.find("<title>"), std::string::npos);
}

// Open event streams and clients that never finish their request hold no
// thread that commands need: a command is still answered while 32 of them wait.
TEST_F(WebServerTest, CommandsAreAnsweredWhileManyStreamsAndSlowClientsWait) {
  std::vector<std::unique_ptr<EventStreamListener>> streams;
  // Sixteen open streams, which take no worker, plus sixteen half-sent heads, held until the 2 s
  // deadline, make 32 waiting connections.
  for (int i = 0; i < 16; ++i) {
    streams.push_back(std::make_unique<EventStreamListener>(server_.Port(), kToken, afterEvents(1)));
  }
  for (auto& stream : streams) ASSERT_TRUE(stream->WaitUntilListening());
  std::vector<std::unique_ptr<LoopbackConnection>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<LoopbackConnection>(server_.Port()));
    ASSERT_TRUE(slow.back()->Send("POST /api/call HTTP/1.1\r\nHo"));
  }

  auto began = std::chrono::steady_clock::now();
  auto response = post(R"({"method":"GetProfiles","args":[]})");
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  EXPECT_EQ(response.Status, 200);
  // The time is only recorded; the test asserts no bound on it.
  RecordProperty("answer_ms", static_cast<int>(took.count()));

  // Each listener was built to end after one event, so this single emit ends all sixteen.
  events_.Emit("run:progress", Json::object());
  for (auto& stream : streams) EXPECT_EQ(stream->WaitForEnd().size(), 1u);
}

TEST_F(WebServerTest, EveryListenerGetsEveryEventInOrderAndLeavingListenersAreDropped) {
  // The payloads hold characters that must survive the stream: a query string with markup and a
  // line break inside a value.
  std::vector<Json> payloads = {{{"run_id", "r"}, {"pages_checked", 1}, {"current_url", "http://a/?q=<x>&y"}},
                                {{"run_id", "r"}, {"pages_checked", 2}, {"current_url", "line\nbreak"}},
                                {{"run_id", "r"}, {"execution_status", "completed"}}};
  std::vector<StreamEvent> expected = {
      {"run:progress", payloads[0]}, {"run:progress", payloads[1]}, {"run:complete", payloads[2]}};
  {
    EventStreamListener plain(server_.Port(), kToken, afterEvents(expected.size()));
    // A browser asks for compressed answers; the stream must still arrive event by event.
    EventStreamListener browserLike(server_.Port(), kToken, afterEvents(expected.size()),
                                    {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(plain.WaitUntilListening());
    ASSERT_TRUE(browserLike.WaitUntilListening());
    // Each stream registers with the hub in startStream before its first byte is sent, so both are
    // counted once WaitUntilListening returns.
    EXPECT_EQ(events_.ListenerCount(), 2u);

    for (const auto& event : expected) events_.Emit(event.Name, event.Payload);
    EXPECT_EQ(plain.WaitForEnd(), expected);
    EXPECT_EQ(browserLike.WaitForEnd(), expected);
  }
  // Both clients hung up; the server notices when it next writes to them.
  for (int i = 0; i < 500 && events_.ListenerCount() > 0; ++i) {
    events_.Emit("run:progress", payloads[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(events_.ListenerCount(), 0u);
}

TEST_F(WebServerTest, StoppingDeliversTheLastEventsAndEndsTheStream) {
  // A limit of 100 events means the listener ends only because the server closes the stream.
  EventStreamListener listener(server_.Port(), kToken, afterEvents(100));
  ASSERT_TRUE(listener.WaitUntilListening());
  Json payload = {{"run_id", "r"}, {"execution_status", "stopped_manual"}};
  events_.Emit("run:stopped", payload);
  // Stop closes the hub first. The stream then writes the pending event, sends the final empty
  // chunk, and Stop waits up to kLastEventsLimit for it.
  server_.Stop();
  EXPECT_EQ(listener.WaitForEnd(), (std::vector<StreamEvent>{{"run:stopped", payload}}));
  // The stream's 200 head went out before Stop, so the status is still 200.
  EXPECT_EQ(listener.Status(), 200);
}

TEST(AccessTokenTest, IsFreshHexOf128Bits) {
  std::string first = newAccessToken();
  std::string second = newAccessToken();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two draws of 128 random bits match with odds of 2^-128, so this checks that the bytes are
  // fresh.
  EXPECT_NE(first, second);
}

TEST(ServerSentEventTest, OneEventIsOneDataLine) {
  // The JSON escaping keeps the payload's line breaks out of the frame, so it stays one data line.
  // The second check shows that a line break in the event name is dropped.
  EXPECT_EQ(serverSentEvent("run:progress", {{"text", "a\nb\r\nc"}}),
            "event: run:progress\ndata: {\"text\":\"a\\nb\\r\\nc\"}\n\n");
  EXPECT_EQ(serverSentEvent("run:\nprogress", Json::object()), "event: run:progress\ndata: {}\n\n");
}

}  // namespace
}  // namespace qm
