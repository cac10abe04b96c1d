#include "platform/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "event_stream_listener.h"
#include "platform/embedded_files.h"

namespace qm {
namespace {

constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

// Sends `request` as it is over a fresh connection and answers the status line.
std::string rawStatusLine(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "";
  }
  (void)!write(fd, request.data(), request.size());
  std::string response;
  char buffer[1024];
  ssize_t got;
  while (response.find("\r\n") == std::string::npos && (got = read(fd, buffer, sizeof buffer)) > 0) {
    response.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return response.substr(0, response.find("\r\n"));
}

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    client_.emplace("127.0.0.1", server_.Port());
  }

  std::optional<std::string> dispatch(std::string_view method, const Json& args) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(method, args);
    if (method == "Missing") return std::nullopt;
    return R"({"data":{"results":[],"total":0,"limit":5000,"has_more":false}})";
  }

  httplib::Result post(const std::string& body, httplib::Headers headers = {{"X-Quillmarsh-Token", kToken}}) {
    return client_->Post("/api/call", headers, body, "application/json");
  }

  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> calls_;
  EventHub events_;
  WebServer server_{{.Port = 0,
                     .Token = kToken,
                     .Dispatch = [this](std::string_view method, const Json& args) { return dispatch(method, args); },
                     .Events = &events_}};
  std::optional<httplib::Client> client_;
};

TEST_F(WebServerTest, ServesTheEmbeddedPageWithoutTheToken) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->body, findEmbeddedFile("/")->Bytes);

  for (const auto& file : embeddedFiles()) {
    auto response = client_->Get(("/" + std::string(file.Path)).c_str());
    ASSERT_TRUE(response) << file.Path;
    EXPECT_EQ(response->status, 200) << file.Path;
    EXPECT_EQ(response->get_header_value("Content-Type"), contentTypeFor(file.Path)) << file.Path;
    EXPECT_EQ(response->body, file.Bytes) << file.Path;
  }
  EXPECT_EQ(client_->Get("/assets/missing.js")->status, 404);
  EXPECT_EQ(server_.PageURL(), "http://127.0.0.1:" + std::to_string(server_.Port()) + "/?token=" + kToken);
}

TEST_F(WebServerTest, AnswersACommandWithItsEnvelope) {
  auto response = post(R"({"method":"GetRunResult","args":["run-1",0,5000]})");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(response->body, R"({"data":{"results":[],"total":0,"limit":5000,"has_more":false}})");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].first, "GetRunResult");
  EXPECT_EQ(calls_[0].second, Json::array({"run-1", 0, 5000}));
}

// The library would brotli-compress these at its slowest setting, which costs
// seconds for a page of results; the answers go out as they are.
TEST_F(WebServerTest, AnswersAreNotCompressedEvenWhenTheBrowserOffersIt) {
  httplib::Headers offer = {{"X-Quillmarsh-Token", kToken}, {"Accept-Encoding", "gzip, deflate, br"}};
  auto envelope = post(R"({"method":"GetRunResult","args":["run-1",0,5000]})", offer);
  ASSERT_TRUE(envelope);
  EXPECT_FALSE(envelope->has_header("Content-Encoding"));
  for (const auto& file : embeddedFiles()) {
    auto response = client_->Get(("/" + std::string(file.Path)).c_str(), offer);
    ASSERT_TRUE(response) << file.Path;
    EXPECT_FALSE(response->has_header("Content-Encoding")) << file.Path;
    EXPECT_EQ(response->body, file.Bytes) << file.Path;
  }
}

TEST_F(WebServerTest, RefusesCallsItCannotServe) {
  struct Case {
    std::string Body;
    int Status;
  };
  for (const Case& c :
       {Case{R"({"method":"Missing","args":[]})", 404}, Case{"not json", 400}, Case{R"(["GetProfiles"])", 400},
        Case{R"({"args":[]})", 400}, Case{R"({"method":"GetProfile","args":"x"})", 400}}) {
    auto response = post(c.Body);
    ASSERT_TRUE(response) << c.Body;
    EXPECT_EQ(response->status, c.Status) << c.Body;
  }
}

TEST_F(WebServerTest, TheApiNeedsTheToken) {
  const std::string body = R"({"method":"GetProfiles","args":[]})";
  for (const auto& headers : {httplib::Headers{}, httplib::Headers{{"X-Quillmarsh-Token", ""}},
                              httplib::Headers{{"X-Quillmarsh-Token", "0123456789abcdef0123456789abcdeX"}},
                              httplib::Headers{{"X-Quillmarsh-Token", std::string(kToken) + "0"}}}) {
    auto response = post(body, headers);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
  }
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(client_->Get("/api/events")->status, 403);
  EXPECT_EQ(client_->Get("/api/events?token=wrong")->status, 403);
}

TEST_F(WebServerTest, RefusesRequestsForAnyOtherHost) {
  const std::string port = std::to_string(server_.Port());
  for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "127.0.0.1", "127.0.0.1:1",
                                                          "localhost:" + port + ".evil", "127.0.0.2:" + port}) {
    httplib::Headers headers{{"Host", host}, {"X-Quillmarsh-Token", kToken}};
    EXPECT_EQ(client_->Get("/", headers)->status, 403) << host;
    EXPECT_EQ(post(R"({"method":"GetProfiles","args":[]})", headers)->status, 403) << host;
    EXPECT_EQ(client_->Get(("/api/events?token=" + std::string(kToken)).c_str(), headers)->status, 403) << host;
  }
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(rawStatusLine(server_.Port(), "GET / HTTP/1.0\r\n\r\n").substr(8), " 403 Forbidden");
  EXPECT_EQ(client_->Get("/", {{"Host", "localhost:" + port}})->status, 200);
}

TEST_F(WebServerTest, EveryListenerGetsEveryEventInOrderAndLeavingListenersAreDropped) {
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
  EventStreamListener listener(server_.Port(), kToken, afterEvents(100));
  ASSERT_TRUE(listener.WaitUntilListening());
  Json payload = {{"run_id", "r"}, {"execution_status", "stopped_manual"}};
  events_.Emit("run:stopped", payload);
  server_.Stop();
  EXPECT_EQ(listener.WaitForEnd(), (std::vector<StreamEvent>{{"run:stopped", payload}}));
  EXPECT_EQ(listener.Status(), 200);
}

TEST(AccessTokenTest, IsFreshHexOf128Bits) {
  auto first = newAccessToken();
  auto second = newAccessToken();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 32u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*first, *second);
}

TEST(ServerSentEventTest, OneEventIsOneDataLine) {
  EXPECT_EQ(serverSentEvent("run:progress", {{"text", "a\nb\r\nc"}}),
            "event: run:progress\ndata: {\"text\":\"a\\nb\\r\\nc\"}\n\n");
  EXPECT_EQ(serverSentEvent("run:\nprogress", Json::object()), "event: run:progress\ndata: {}\n\n");
}

}  // namespace
}  // namespace qm
