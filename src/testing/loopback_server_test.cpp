/*
 * Tests the loopback HTTP server end to end through a real client. The fixture registers several
 * routes: one echoes a status, one echoes the body, one handler throws, one streams a whole body
 * and one cuts a stream short. A request hook records each client's remote port under a mutex. The
 * first test checks routing by method and path, percent-decoding, query parameters, header-name
 * case and error statuses. The second sends three pipelined requests on one connection to check
 * keep-alive, HEAD without a body and chunked request bodies.
 */
#include "testing/loopback_server.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/loopback_client.h"

namespace qm {
namespace {

using Request = LoopbackServer::Request;
using Response = LoopbackServer::Response;

class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook runs for every request, possibly on server threads, hence the lock; the second test
    // counts distinct ports to prove that one connection carried all requests.
    server_.OnRequest([this](const Request& request) {
      std::lock_guard lock(mutex_);
      clientPorts_.insert(request.RemotePort);
    });
    server_.Get(R"(/status/(\d+))", [](const Request& request, Response& response) {
      // Matches[1] is the captured digits, so "/status/201" answers 201; the header is looked up
      // as "x-ECHO" while clients send "X-Echo", which checks that names match regardless of case.
      response.Status = std::stoi(request.Matches[1]);
      response.SetHeader("X-Echo", request.Header("x-ECHO"));
      response.SetContent(request.Path + "|" + request.Param("q"), "text/plain");
    });
    server_.Post("/echo", [](const Request& request, Response& response) {
      response.SetContent(request.Method + " " + request.Body, request.Header("Content-Type"));
    });
    // An escaping exception must turn into a 500 answer with an empty body.
    server_.Get("/throws", [](const Request&, Response&) { throw std::runtime_error("handler failed"); });
    server_.Get("/stream", [](const Request&, Response& response) {
      // The callback gets the offset of the bytes sent so far: two-byte pieces at offsets 0, 2, 4,
      // 6 and 8 fill the announced 10 bytes exactly.
      response.Stream(10, "text/plain", [](size_t offset, std::string& piece) {
        piece = std::to_string(offset) + "-";
        return true;
      });
    });
    server_.Get("/cut", [](const Request&, Response& response) {
      // Returning false after the first piece stops the stream after 4 of 100 announced bytes, so
      // the client sees a broken answer: status 0 with the partial body.
      response.Stream(100, "text/plain", [](size_t offset, std::string& piece) {
        piece = "part";
        return offset == 0;
      });
    });
    server_.Start();
  }

  std::mutex mutex_;
  std::set<int> clientPorts_;
  LoopbackServer server_;
};

TEST_F(LoopbackServerTest, RoutesByMethodAndPathAndAnswersWhatTheHandlerSet) {
  struct Case {
    LoopbackRequest Sent;
    int Status;
    std::string Body;
  };
  for (const Case& c : {
           // "POST /status/200" and "GET /echo" expect 404, so a path known only for another
           // method is not found; "/status/x" fails the \d+ pattern.
           Case{{"GET", "/status/201?q=a%20b+c", {{"X-Echo", "echoed"}}}, 201, "/status/201|a b c"},
           Case{{"GET", "/st%61tus/404"}, 404, "/status/404|"},
           Case{{"POST", "/echo", {{"Content-Type", "application/json"}}, "{}"}, 200, "POST {}"},
           Case{{"POST", "/status/200"}, 404, ""}, Case{{"GET", "/echo"}, 404, ""}, Case{{"GET", "/status/x"}, 404, ""},
           Case{{"GET", "/throws"}, 500, ""}, Case{{"GET", "/stream"}, 200, "0-2-4-6-8-"},
           Case{{"GET", "/cut"}, 0, "part"},  // announced 100 bytes, dropped after 4
       }) {
    auto response = sendRequest(server_.Port(), c.Sent);
    EXPECT_EQ(response.Status, c.Status) << c.Sent.Target;
    EXPECT_EQ(response.Body, c.Body) << c.Sent.Target;
  }
  auto echoed = sendRequest(server_.Port(), {"GET", "/status/200", {{"X-Echo", "echoed"}}});
  EXPECT_EQ(echoed.Header("X-Echo"), "echoed");
  EXPECT_EQ(sendRequest(server_.Port(), {"POST", "/echo", {{"Content-Type", "text/x"}}}).Header("Content-Type"),
            "text/x");
  EXPECT_EQ(server_.URL("/x"), "http://127.0.0.1:" + std::to_string(server_.Port()) + "/x");
}

TEST_F(LoopbackServerTest, KeepsTheConnectionAndAnswersHeadWithoutABody) {
  LoopbackConnection connection(server_.Port());
  connection.Send(
      "HEAD /status/200 HTTP/1.1\r\nHost: x\r\n\r\nGET /stream HTTP/1.1\r\nHost: x\r\n\r\n"
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
      "3\r\nabc\r\n0\r\n\r\n");
  // Reading until close works because the last pipelined request asks for Connection: close.
  std::string answers = connection.ReadUntilClosed(std::chrono::seconds(20));
  EXPECT_TRUE(answers.starts_with("HTTP/1.1 200 OK\r\n")) << answers;
  // HEAD announces the length the GET body would have, "/status/200|" being 12 bytes, while the
  // body itself must not appear.
  EXPECT_NE(answers.find("Content-Length: 12\r\n"), std::string::npos) << answers;
  EXPECT_EQ(answers.find("/status/200|"), std::string::npos) << answers;
  // The stream's body is followed directly by the next status line, so answers come back in
  // request order with nothing in between.
  EXPECT_NE(answers.find("\r\n\r\n0-2-4-6-8-HTTP/1.1 200 OK\r\n"), std::string::npos) << answers;
  // The chunked body "3\r\nabc\r\n0" decodes to "abc".
  EXPECT_TRUE(answers.ends_with("\r\n\r\nPOST abc")) << answers;
  std::lock_guard lock(mutex_);
  EXPECT_EQ(clientPorts_.size(), 1u);
}

}  // namespace
}  // namespace qm
