/*
 * Checks the Client that makeClient returns against servers on this machine: a TestSite with files
 * and redirects, RawServers that write responses by hand, and LoopbackServers with POST handlers.
 * Most tests send through the fixture's client_ with the fixture's get, which records every head
 * the handler is told and the body its sink took. They then compare the Exchange's outcome, head
 * and failure text, and sometimes what the server saw or how many connections it accepted.
 * Redirects, schemes, error statuses, headers sent, broken exchanges, sinks that stop, unreadable
 * status lines, cancellation, connection reuse and POST are each covered by one test.
 */
#include "http/client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "http/client_test_fixture.h"
#include "testing/gzip.h"
#include "testing/loopback_server.h"
#include "testing/raw_server.h"
#include "testing/test_site.h"

namespace qm::http {
namespace {

using std::chrono::seconds;

// Without FollowRedirects the 301 is the final response: its head is told once, the Exchange keeps
// the same head, the redirect's own body is read, and /b is never requested.
TEST_F(ClientTest, ManualRedirectsHandEachResponseToTheCaller) {
  site_.Redirect("/a", "/b?x", 301).File("/b", "final", "text/plain", 203);
  Fetched first = get(*client_, manual(site_.URL("/a")));
  EXPECT_EQ(first.Exchange.Ended, Outcome::Completed);
  ASSERT_EQ(first.Heads.size(), 1u);
  EXPECT_EQ(first.Heads[0],
            (ResponseHead{.Status = 301, .ContentType = "text/html", .Location = "/b?x", .FinalURL = site_.URL("/a")}));
  EXPECT_EQ(first.Exchange.Head, first.Heads[0]);
  EXPECT_EQ(first.Body, "<a href=\"/b?x\">moved</a>");
  EXPECT_EQ(site_.Hits("/b"), 0);
}

TEST_F(ClientTest, FollowedRedirectsEndOnTheFinalResponse) {
  site_.Redirect("/a", "/b", 301).Redirect("/b", "/c", 307).File("/c", "final body", "text/plain", 203);
  Fetched fetched = get(*client_, following(site_.URL("/a")));
  EXPECT_EQ(fetched.Exchange.Ended, Outcome::Completed);
  ASSERT_EQ(fetched.Heads.size(), 1u) << "redirect heads are not handed on";
  EXPECT_EQ(fetched.Heads[0].Status, 203);
  EXPECT_EQ(fetched.Heads[0].FinalURL, site_.URL("/c"));
  EXPECT_EQ(fetched.Body, "final body") << "nor are the bodies of redirects";

  // With a cap of 1, the chain /a to /b to /c needs two redirects, one more than allowed, so no
  // head is told and the exchange ends as NoResponse with a reason.
  Fetched capped = get(*client_, following(site_.URL("/a"), 1));
  EXPECT_EQ(capped.Exchange.Ended, Outcome::NoResponse) << "one redirect more than allowed fails";
  EXPECT_FALSE(capped.Exchange.Head.has_value());
  EXPECT_FALSE(capped.Exchange.Failure.empty());
  EXPECT_TRUE(capped.Heads.empty());
}

// Asked for directly, whether redirects are followed or not, or reached through a redirect, a
// "file:" address ends as NoResponse with no body read.
TEST_F(ClientTest, ReadsOnlyWebAddresses) {
  site_.Redirect("/to-file", "file:///etc/hostname");
  for (const Request& request :
       {following("file:///etc/hostname"), manual("file:///etc/hostname"), following(site_.URL("/to-file"))}) {
    Fetched fetched = get(*client_, request);
    EXPECT_EQ(fetched.Exchange.Ended, Outcome::NoResponse) << request.URL;
    EXPECT_TRUE(fetched.Body.empty()) << request.URL;
  }
}

TEST_F(ClientTest, ErrorStatusesAreResponsesAndTheSinkMayStopReading) {
  site_.File("/missing", "not here", "text/plain", 404);
  site_.File("/big", std::string(1 << 20, 'x'), "application/octet-stream");
  Fetched missing = get(*client_, manual(site_.URL("/missing")));
  EXPECT_EQ(missing.Exchange.Ended, Outcome::Completed);
  ASSERT_TRUE(missing.Exchange.Head.has_value());
  EXPECT_EQ(missing.Exchange.Head->Status, 404);
  EXPECT_EQ(missing.Body, "not here");

  // With keepReading false the sink answers false after the first chunk, so less than the 1 MiB
  // body arrives, and the exchange still counts as Completed with no failure.
  Fetched stopped = get(*client_, manual(site_.URL("/big")), {}, false);
  EXPECT_EQ(stopped.Exchange.Ended, Outcome::Completed);
  EXPECT_TRUE(stopped.Exchange.Failure.empty());
  EXPECT_LT(stopped.Body.size(), size_t{1} << 20);
}

TEST_F(ClientTest, HeadersSentAreTheRequestsOwn) {
  std::string compressed = gzipped("zipped");
  std::mutex mutex;
  std::string lastHead;
  RawServer server([&](RawConnection& connection) {
    // Serves every request on one connection until ReadRequestHead returns an empty head.
    while (true) {
      std::string head = connection.ReadRequestHead();
      if (head.empty()) return;
      bool gzip = headerValue(head, "Accept-Encoding") == "gzip";
      {
        // The server's thread writes lastHead while the test reads it, so both sides hold the
        // mutex.
        std::lock_guard lock(mutex);
        lastHead = head;
      }
      connection.Send(gzip ? rawResponse("HTTP/1.1 200 OK", "Content-Encoding: gzip\r\n", compressed)
                           : rawResponse("HTTP/1.1 200 OK", "", "plain"));
    }
  });
  struct Case {
    const char* UserAgent;
    bool Gzip;
    const char* SentUserAgent;
    const char* SentEncoding;
    const char* Body;
  };
  for (Case c : {Case{"Quillmarsh/1.0", true, "Quillmarsh/1.0", "gzip", "zipped"},
                 Case{"", false, "<none>", "<none>", "plain"}}) {
    Request request = manual(server.URL("/"));
    request.UserAgent = c.UserAgent;
    request.AcceptGzip = c.Gzip;
    Fetched fetched = get(*client_, request);
    EXPECT_EQ(fetched.Body, c.Body);
    std::lock_guard lock(mutex);
    EXPECT_EQ(headerValue(lastHead, "User-Agent"), c.SentUserAgent);
    EXPECT_EQ(headerValue(lastHead, "Accept-Encoding"), c.SentEncoding);
  }
}

TEST_F(ClientTest, OutcomesOfExchangesThatBreakOff) {
  RawServer hangsUp([](RawConnection& connection) { connection.ReadRequestHead(); });
  RawServer stalls([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Pause(seconds(10));
  });
  auto cutting = [](bool stall) {
    return [stall](RawConnection& connection) {
      connection.ReadRequestHead();
      // Announces 5000 bytes but sends only "first part", so the head is in before the body breaks
      // off.
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nfirst part");
      if (stall) connection.Pause(seconds(10));
    };
  };
  RawServer dropsBody(cutting(false));
  RawServer stallsInBody(cutting(true));
  struct Case {
    std::string URL;
    Outcome Ended;
    const char* Body;
  };
  const Case cases[] = {
      {refusedURL(), Outcome::NoResponse, ""},
      {hangsUp.URL("/"), Outcome::NoResponse, ""},
      {stalls.URL("/"), Outcome::NoResponse, ""},  // the deadline, before any head
      {dropsBody.URL("/"), Outcome::BodyFailed, "first part"},
      {stallsInBody.URL("/"), Outcome::BodyFailed, "first part"},  // the deadline, in the body
  };
  for (const Case& c : cases) {
    Request request = manual(c.URL);
    // One second is short enough for the stalling servers to run into the deadline well before
    // their ten-second pauses end.
    request.Timeout = seconds(1);
    Fetched fetched = get(*client_, request);
    EXPECT_EQ(fetched.Exchange.Ended, c.Ended) << c.URL;
    EXPECT_FALSE(fetched.Exchange.Failure.empty()) << c.URL;
    // A head is kept only when the exchange got as far as the body, which is the BodyFailed cases.
    EXPECT_EQ(fetched.Exchange.Head.has_value(), c.Ended == Outcome::BodyFailed) << c.URL;
    EXPECT_EQ(fetched.Body, c.Body) << c.URL;
  }
}

// A sink that wants no body ends the exchange at the head, also when the body never comes.
TEST_F(ClientTest, ASinkThatWantsNoBodyEndsTheExchangeAtTheHead) {
  RawServer stalling([](RawConnection& connection) {
    connection.ReadRequestHead();
    // Announces a 1000-byte body that never comes, so only stopping at the head can finish before
    // the two-second deadline.
    connection.Send("HTTP/1.1 301 Moved\r\nLocation: /new\r\nContent-Length: 1000\r\n\r\n");
    connection.Pause(seconds(10));
  });
  // Waiting for the body would end the exchange at the deadline, a broken body.
  Request request = manual(stalling.URL("/old"));
  request.Timeout = seconds(2);
  Exchange exchange = client_->Get(request, {}, [](const ResponseHead&) { return stopReading(); });
  EXPECT_EQ(exchange.Ended, Outcome::Completed);
  ASSERT_TRUE(exchange.Head.has_value());
  EXPECT_EQ(exchange.Head->Location, "/new");
}

// A status line that cannot be read is no response, whatever the library made of it.
TEST_F(ClientTest, AStatusLineThatCannotBeReadIsNoResponse) {
  RawServer odd([](RawConnection& connection) {
    connection.ReadRequestHead();
    // A lowercase protocol and a status code that is not a number. The head is dropped, so nothing
    // is told, no body is read and Post fails as well.
    connection.Send(rawResponse("http/1.1 abc", "Content-Type: text/html\r\nConnection: close\r\n", "page"));
  });
  Fetched fetched = get(*client_, manual(odd.URL("/")));
  EXPECT_EQ(fetched.Exchange.Ended, Outcome::NoResponse);
  EXPECT_FALSE(fetched.Exchange.Head.has_value());
  EXPECT_TRUE(fetched.Heads.empty());
  EXPECT_EQ(fetched.Body, "");
  EXPECT_FALSE(client_->Post(manual(odd.URL("/")), "text/plain", "x").has_value());
}

TEST_F(ClientTest, CancellingAbortsATransferInFlightAndPreventsTheNext) {
  RawServer stalling([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nsome");
    connection.Pause(seconds(20));
  });
  // Cancelled from another thread once the first bytes of the body are in, while the client waits for more.
  std::promise<void> bodyStarted;
  CancelSource run;
  // The canceller waits until the first body bytes arrive, then cancels from its own thread while
  // Get is still waiting for the other 4996 bytes.
  std::jthread canceller([&, started = bodyStarted.get_future()] {
    started.wait();
    run.Cancel();
  });
  std::string body;
  // Without the abort the body would break off after twenty seconds, a failure and not a cancellation.
  Request request = manual(stalling.URL("/"));
  request.Timeout = seconds(30);
  bool told = false;
  auto bodyIn = [&] {
    // std::exchange makes only the first call fulfil the promise; a second set_value would throw.
    if (!std::exchange(told, true)) bodyStarted.set_value();
  };
  Exchange cancelled = client_->Get(request, run.Token(), [&](const ResponseHead&) -> BodySink {
    return [&](std::string_view chunk) {
      body.append(chunk);
      bodyIn();
      return true;
    };
  });
  // When no body came, this call releases the canceller, so the jthread's join at scope end does
  // not hang.
  bodyIn();  // lets the canceller end also when no body came
  EXPECT_EQ(cancelled.Ended, Outcome::Cancelled);
  EXPECT_EQ(cancelled.Failure, "request cancelled");
  EXPECT_TRUE(cancelled.Head.has_value()) << "the head had come";
  EXPECT_EQ(body, "some");

  // The token is still cancelled, so Get returns before connecting, and the stalling server's
  // connection count stays at 1.
  Fetched refused = get(*client_, request, run.Token());
  EXPECT_EQ(refused.Exchange.Ended, Outcome::Cancelled);
  EXPECT_FALSE(refused.Exchange.Head.has_value());
  EXPECT_EQ(stalling.AcceptedConnections(), 1) << "a cancelled token sends nothing";
}

TEST_F(ClientTest, RequestsOneAfterAnotherReuseOneConnection) {
  PortNotingServer server;
  std::unique_ptr<Client> client = makeClient();
  // Three threads run one after another, each sending three GETs, so no two requests overlap and
  // all nine can reuse the connection kept in the client.
  for (int round = 0; round < 3; ++round) {
    std::thread([&] {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(get(*client, manual(server.URL())).Body, "ok");
    }).join();
  }
  // Connections counts distinct client ports, so one port means all nine requests travelled over
  // the same connection.
  EXPECT_EQ(server.Connections(), 1u) << "one client, one connection";
}

TEST_F(ClientTest, PostSendsItsBodyAndAnswersTheFinalStatus) {
  std::mutex mutex;
  std::vector<std::string> seen;  // method, path, content type, body
  LoopbackServer service;
  service.Post("/feedback", [&](const LoopbackServer::Request& request, LoopbackServer::Response& response) {
    std::lock_guard lock(mutex);
    // Records what the handler received under the mutex, and answers with the status named in the
    // query, so the test can check both the request and the status Post returns.
    seen = {request.Method, request.Path, request.Header("Content-Type"), request.Body};
    response.Status = std::stoi(request.Param("status"));
    response.SetContent("ignored", "text/plain");
  });
  service.Post("/moved", [](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    response.Status = 307;
    response.SetHeader("Location", "/feedback?status=200");
  });
  service.Start();
  std::unique_ptr<Client> client = makeClient();
  EXPECT_EQ(client->Post(following(service.URL("/feedback?status=201")), "application/json", R"({"a":1})").value(),
            201);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"POST", "/feedback", "application/json", R"({"a":1})"}));
  }
  // The 307 is followed with its method and body kept, so /feedback records the second upload and
  // its status 200 is what Post returns.
  EXPECT_EQ(client->Post(following(service.URL("/moved")), "text/plain", "again").value(), 200);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"POST", "/feedback", "text/plain", "again"})) << "307 keeps the POST";
  }
  // Nothing listens at refusedURL, so no response arrives and Post answers an error instead of a
  // status.
  EXPECT_FALSE(client->Post(following(refusedURL()), "application/json", "{}").has_value());
}

}  // namespace
}  // namespace qm::http
