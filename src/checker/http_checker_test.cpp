/*
 * Tests HTTPChecker against a LoopbackServer site with fixed routes and against RawServer peers
 * that write responses byte by byte. SiteTest records each request's client port and User-Agent,
 * so tests can count connections and check the header sent. The misbehaving servers send dropped,
 * slow, cut-off, chunked, gzip-encoded and malformed responses. The hostile pages check that
 * reading stops once the wanted links are found. Each failure is expected in the one shape checked
 * by expectTimeoutResult.
 */
#include "checker/http_checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "normalizer/percent_encoding.h"
#include "testing/environment.h"
#include "testing/gzip.h"
#include "testing/loopback_server.h"
#include "testing/raw_server.h"
#include "testing/wine.h"

namespace qm {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Links = std::vector<std::string>;

// Gives the page links "/a" and "b?x=1&amp;y=2", which the extractor returns with the entity
// decoded. Their texts are "A" and "B", and the image is the one resource link.
constexpr const char* kPage =
    R"(<html><body><a href="/a">A</a><img src="/i.png"><a href="b?x=1&amp;y=2">B</a></body></html>)";

// <a href="/ソ/表?q=検索">検索</a> in Shift_JIS, declared by a <meta>.
constexpr std::string_view kShiftJisQuery = "?q=\x8C\x9F\x8D\xF5";
// Its query bytes are those of kShiftJisQuery, which the expected link keeps unchanged.
constexpr const char* kShiftJisPage =
    "<meta charset=shift_jis><a href=\"/\x83\x5C/\x95\x5C?q=\x8C\x9F\x8D\xF5\">\x8C\x9F\x8D\xF5</a>";

// A one-second timeout and no retries, unless a test asks otherwise.
Profile profileFor(TextList allowHosts, int64_t timeoutSeconds = 1, int64_t retries = 0) {
  Profile profile;
  profile.Crawl.AllowHosts = std::move(allowHosts);
  profile.Request.TimeoutSeconds = timeoutSeconds;
  profile.Request.Retries = retries;
  return profile;
}

// Content-Length always follows the given headers, so each header passed in must already end in
// CRLF; "" adds none.
std::string rawResponse(std::string_view statusLine, std::string_view headers, std::string_view body) {
  return std::string(statusLine) + "\r\n" + std::string(headers) + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

// Every failing case in this file is judged by this one shape.
void expectTimeoutResult(const ports::CheckOutcome& outcome, const std::string& url) {
  const CheckResult& result = outcome.Result;
  EXPECT_EQ(result.Result, "timeout");
  EXPECT_EQ(result.ResultDetail, "timeout");
  EXPECT_EQ(result.StatusCode, 0);
  EXPECT_EQ(result.URLType, "");
  EXPECT_EQ(result.TargetURL, url);
  EXPECT_EQ(result.FinalURL, url);
  EXPECT_EQ(outcome.Links, ports::PageLinks{});
}

// A well-behaved site on 127.0.0.1 that remembers which client ports it served.
class SiteTest : public testing::Test {
 protected:
  // Registers every route before Start. The routes cover plain pages, any status, redirect chains
  // and the unusual Location cases the tests need.
  void SetUp() override {
    auto& http = server_;
    // Noted before the answer goes out, so that the client cannot outrun it.
    http.OnRequest([this](const LoopbackServer::Request& req) {
      std::lock_guard lock(mutex_);
      clientPorts_.insert(req.RemotePort);
      userAgents_.insert(req.Header("User-Agent"));
    });
    // kPage as plain text/html: the baseline good internal page.
    http.Get("/page",
             [](const LoopbackServer::Request&, LoopbackServer::Response& res) { res.SetContent(kPage, "text/html"); });
    // Any status from the path, with the same UTF-8 HTML page as body whatever the status.
    http.Get(R"(/status/(\d+))", [](const LoopbackServer::Request& req, LoopbackServer::Response& res) {
      res.Status = std::stoi(req.Matches[1]);
      res.SetContent(kPage, "text/html; charset=utf-8");
    });
    // /chain/<code>/<n>: n redirects with <code>, then the page.
    http.Get(R"(/chain/(\d+)/(\d+))", [](const LoopbackServer::Request& req, LoopbackServer::Response& res) {
      // For example, /chain/302/3 redirects to /chain/302/2, then 1, then 0, which serves kPage:
      // three redirects and four requests.
      int left = std::stoi(req.Matches[2]);
      if (left == 0) return res.SetContent(kPage, "text/html");
      res.Status = std::stoi(req.Matches[1]);
      res.SetHeader("Location", "/chain/" + req.Matches[1] + "/" + std::to_string(left - 1));
      // The redirect's own body holds a link that must never show up in results.
      res.SetContent("<a href=/from-redirect>moved</a>", "text/html");
    });
    // A 302 with a body but no Location, which is not followed.
    http.Get("/no-location", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.Status = 302;
      res.SetContent(kPage, "text/html");
    });
    // Status from the path, Location from the "to" query parameter, and no body.
    http.Get(R"(/redirect-to/(\d+))", [](const LoopbackServer::Request& req, LoopbackServer::Response& res) {
      res.Status = std::stoi(req.Matches[1]);
      res.SetHeader("Location", req.Param("to"));
    });
    http.Get("/dir/relative", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.Status = 301;
      // Resolved against /dir/relative, this reaches /page with the blank escaped, as the
      // relative-location test expects.
      res.SetHeader("Location", "../x/../page?q=a b");
    });
    // A non-HTML body, which is drained and never tokenised.
    http.Get("/image.png", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.SetContent(std::string(3000, '\x89'), "image/png");
    });
    http.Get("/xhtml", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.SetContent(kPage, "application/xhtml+xml");
    });
    http.Get("/sjis", [](const LoopbackServer::Request&, LoopbackServer::Response& res) {
      res.SetContent(kShiftJisPage, "text/html");
    });
    // The test with loose characters reaches this route through its escaped request.
    http.Get("/two words",
             [](const LoopbackServer::Request&, LoopbackServer::Response& res) { res.SetContent(kPage, "text/html"); });
    server_.Start();
  }

  std::string url(std::string_view path) const { return server_.URL(path); }
  std::string localhostURL(std::string_view path) const {
    return "http://localhost:" + std::to_string(server_.Port()) + std::string(path);
  }
  // Each connection comes from its own client port, so the number of distinct ports counts
  // connections.
  size_t connectionsSeen() {
    std::lock_guard lock(mutex_);
    return clientPorts_.size();
  }

  LoopbackServer server_;
  HTTPChecker checker_;
  CancelSource run_;
  // Guards clientPorts_ and userAgents_, which are filled from the server's request callback and
  // read by the tests.
  std::mutex mutex_;
  std::set<int> clientPorts_;
  std::set<std::string> userAgents_;
};

// The whole CheckResult is compared, so any field set wrongly fails here. The User-Agent set holds
// one value only if every request sent the same header.
TEST_F(SiteTest, GoodInternalPageListsItsLinks) {
  auto result = checker_.Get(run_.Token(), url("/page"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  CheckResult expected;
  expected.TargetURL = url("/page");
  expected.FinalURL = url("/page");
  expected.URLType = "internal_html";
  expected.StatusCode = 200;
  expected.Result = "ok";
  expected.ResultDetail = "200";
  EXPECT_EQ(result->Result, expected);
  EXPECT_EQ(result->Links, (ports::PageLinks{.Links = {"/a", "b?x=1&y=2"},
                                             .ResourceLinks = {"/i.png"},
                                             .LinkTexts = {"A", "B"},
                                             .ResourceLinkTexts = {"img src"}}));
  EXPECT_EQ(result->RedirectStatus, 0);
  std::lock_guard lock(mutex_);
  EXPECT_EQ(userAgents_, std::set<std::string>{"Quillmarsh/1.0"});
}

// The path as UTF-8, the query as written: what a browser requests.
TEST_F(SiteTest, LinksOfAShiftJisPageAreRequestedAsBrowsersDo) {
  auto result = checker_.Get(run_.Token(), url("/sjis"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Links.Links, Links{"/ソ/表" + std::string(kShiftJisQuery)});
  // The link text is decoded to UTF-8 even though the link's query keeps the page's bytes.
  EXPECT_EQ(result->Links.LinkTexts, Links{"検索"});
}

TEST_F(SiteTest, StatusCodesGiveLabelsAndOnlyOkPagesGiveLinks) {
  struct Case {
    int Status;
    const char* Result;
    const char* Detail;
  };
  const Case cases[] = {
      {401, "ok", "401"},
      {400, "ok", "400"},
      {403, "blocked", "blocked (403)"},
      {429, "blocked", "blocked (429)"},
      {404, "404", "404"},
      {410, "404", "410"},
      {500, "5xx", "500"},
      {503, "5xx", "503"},
  };
  for (const Case& c : cases) {
    std::string target = url("/status/" + std::to_string(c.Status));
    auto result = checker_.Get(run_.Token(), target, profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Result.StatusCode, c.Status);
    EXPECT_EQ(result->Result.Result, c.Result);
    EXPECT_EQ(result->Result.ResultDetail, c.Detail);
    EXPECT_EQ(result->Result.URLType, "internal_html");
    EXPECT_EQ(result->Result.FinalURL, target);
    // The status alone decides the label, and 401 and 400 count as ok. Only ok pages yield links,
    // although every body here is the same HTML page.
    Links expectedLinks = result->Result.Result == std::string("ok") ? Links{"/a", "b?x=1&y=2"} : Links{};
    EXPECT_EQ(result->Links.Links, expectedLinks) << c.Status;
  }
}

TEST_F(SiteTest, ResourcesAndExternalTargetsAreTypedAndNotTokenised) {
  struct Case {
    const char* Path;
    TextList AllowHosts;
    const char* Type;
  };
  // XHTML counts as a resource, not HTML. An allowHosts entry that carries the port does not match
  // the host, so that page is external.
  const Case cases[] = {
      {"/image.png", {"127.0.0.1"}, "internal_resource"},
      {"/xhtml", {"127.0.0.1"}, "internal_resource"},
      {"/image.png", {}, "external_resource"},
      {"/page", {}, "external_html"},
      {"/page", {"127.0.0.1:" + std::to_string(server_.Port())}, "external_html"},
  };
  for (const Case& c : cases) {
    auto result = checker_.Get(run_.Token(), url(c.Path), profileFor(c.AllowHosts), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Result.Result, "ok");
    EXPECT_EQ(result->Result.URLType, c.Type) << c.Path;
    // Links are checked only for resources, which are never tokenised.
    if (!isHTML(result->Result.URLType)) {
      EXPECT_TRUE(result->Links.Links.empty() && result->Links.ResourceLinks.empty()) << c.Path;
    }
  }
}

TEST_F(SiteTest, FourRedirectsAreFollowedAndTheFifthIsTheResult) {
  for (int code : {301, 302, 303, 307, 308}) {
    std::string prefix = "/chain/" + std::to_string(code) + "/";
    // Four redirects take five requests, the last of which gets the page. The check ends "ok", and
    // RedirectStatus holds the first redirect's code.
    auto four = checker_.Get(run_.Token(), url(prefix + "4"), profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(four.has_value());
    EXPECT_EQ(four->Result.Result, "ok") << code;
    EXPECT_EQ(four->Result.StatusCode, 200);
    // FinalURL is the last URL requested, the chain with no redirects left.
    EXPECT_EQ(four->Result.FinalURL, url(prefix + "0"));
    EXPECT_EQ(four->RedirectStatus, code);
    EXPECT_EQ(four->Links.Links, (Links{"/a", "b?x=1&y=2"}));

    // With 5 or 7 redirects, the fifth request is itself answered by a redirect, which is not
    // followed and becomes the result.
    for (int length : {5, 7}) {
      auto capped = checker_.Get(run_.Token(), url(prefix + std::to_string(length)), profileFor({"127.0.0.1"}),
                                 ports::kEveryLink);
      ASSERT_TRUE(capped.has_value());
      EXPECT_EQ(capped->Result.Result, "5xx");
      EXPECT_EQ(capped->Result.ResultDetail, "redirect_limit (" + std::to_string(code) + ")");
      EXPECT_EQ(capped->Result.StatusCode, code);
      // The fifth request was for the chain with length - 4 redirects left.
      EXPECT_EQ(capped->Result.FinalURL, url(prefix + std::to_string(length - 4)));
      EXPECT_EQ(capped->Result.URLType, "internal_html");
      EXPECT_TRUE(capped->Links.Links.empty());
    }
  }
}

TEST_F(SiteTest, RedirectsThatAreNotFollowedAreTheResult) {
  struct Case {
    std::string Path;
    int Status;
  };
  // 300, 304 and 305 are not among the followed codes, and a 302 without Location has nowhere to
  // go. Each is reported as reached, at the target URL.
  const Case cases[] = {
      {"/redirect-to/304?to=/page", 304},
      {"/redirect-to/300?to=/page", 300},
      {"/redirect-to/305?to=/page", 305},
      {"/no-location", 302},
  };
  for (const Case& c : cases) {
    auto result = checker_.Get(run_.Token(), url(c.Path), profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Result.StatusCode, c.Status);
    EXPECT_EQ(result->Result.Result, "5xx");
    EXPECT_EQ(result->Result.ResultDetail, "redirect_limit (" + std::to_string(c.Status) + ")");
    EXPECT_EQ(result->Result.FinalURL, url(c.Path));
  }
}

TEST_F(SiteTest, RelativeLocationIsResolvedAgainstTheRequestURL) {
  auto result = checker_.Get(run_.Token(), url("/dir/relative"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(result->Result.FinalURL, url("/page?q=a%20b"));
}

TEST_F(SiteTest, InternalIsJudgedOnTheURLReachedAfterRedirects) {
  std::string away = localhostURL("/redirect-to/302?to=" + url("/page"));
  auto leaving = checker_.Get(run_.Token(), away, profileFor({"localhost"}), ports::kEveryLink);
  ASSERT_TRUE(leaving.has_value());
  EXPECT_EQ(leaving->Result.FinalURL, url("/page"));
  EXPECT_EQ(leaving->Result.URLType, "external_html");
  // The external page still gives its links, since kEveryLink asks for links on external pages
  // too.
  EXPECT_EQ(leaving->Links.Links, (Links{"/a", "b?x=1&y=2"}));

  auto arriving = checker_.Get(run_.Token(), away, profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(arriving.has_value());
  EXPECT_EQ(arriving->Result.URLType, "internal_html");
}

TEST_F(SiteTest, RedirectToAnUnusableLocationIsATimeout) {
  // An address that cannot be parsed and an ftp one both fail every attempt, which comes out as a
  // timeout at the target URL.
  for (std::string location : {"http://[::1", "ftp://127.0.0.1/file"}) {
    std::string query;
    appendFormEncoded(query, location);
    std::string target = url("/redirect-to/302?to=" + query);
    auto result = checker_.Get(run_.Token(), target, profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    expectTimeoutResult(*result, target);
  }
}

// A Location that names the request's own scheme before a relative reference
// ("http:/page") is relative, as browsers read it: the redirect leads to the page.
TEST_F(SiteTest, LocationWithTheSchemeBeforeARelativeReferenceIsFollowed) {
  struct Case {
    const char* Location;
    const char* Reached;
    const char* Label;
  };
  // "http:page" is resolved against /redirect-to/302 and reaches /redirect-to/page, which matches
  // no route and so gives 404.
  for (Case c : {Case{"http:/page", "/page", "ok"}, Case{"http:page", "/redirect-to/page", "404"}}) {
    std::string query;
    appendFormEncoded(query, c.Location);
    auto result =
        checker_.Get(run_.Token(), url("/redirect-to/302?to=" + query), profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    // "http:/page" keeps the request's host and takes the path as written.
    EXPECT_EQ(result->Result.Result, c.Label) << c.Location;
    EXPECT_EQ(result->Result.FinalURL, url(c.Reached)) << c.Location;
  }
}

TEST_F(SiteTest, URLThatCannotBeRequestedIsATimeout) {
  for (const std::string& target :
       {std::string("http://[::1"), "ftp://127.0.0.1:" + std::to_string(server_.Port()) + "/"}) {
    auto result = checker_.Get(run_.Token(), target, profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    expectTimeoutResult(*result, target);
  }
  // Neither target reaches the server, so no connection was opened.
  EXPECT_EQ(connectionsSeen(), 0u);
}

TEST_F(SiteTest, TheLargestRetrySettingStillSendsTheRequest) {
  // retries + 1 cannot be formed here, so the count stays at the maximum and the first success
  // ends the loop.
  auto result = checker_.Get(run_.Token(), url("/page"), profileFor({"127.0.0.1"}, 1, INT64_MAX), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(result->Result.StatusCode, 200);
}

// Sitemaps list addresses as written, blanks and all; they are sent escaped, as a browser would.
TEST_F(SiteTest, ListedURLWithLooseCharactersIsRequestedEscaped) {
  auto result = checker_.Get(run_.Token(), url("/two words?q=a b"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(result->Result.StatusCode, 200);
  EXPECT_EQ(result->Result.TargetURL, url("/two words?q=a b"));
  // TargetURL keeps the address as listed, while FinalURL is the escaped one actually requested.
  EXPECT_EQ(result->Result.FinalURL, url("/two%20words?q=a%20b"));
  EXPECT_EQ(result->Result.URLType, "internal_html");
  EXPECT_EQ(result->Links.Links, (Links{"/a", "b?x=1&y=2"}));
}

TEST_F(SiteTest, ChecksOneAfterAnotherReuseOneConnection) {
  // From several threads in turn, as runs follow one another, and through redirect chains.
  for (int round = 0; round < 3; ++round) {
    std::thread([&] {
      for (int i = 0; i < 5; ++i) {
        auto result = checker_.Get(run_.Token(), url("/chain/302/3"), profileFor({"127.0.0.1"}), ports::kEveryLink);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->Result.Result, "ok");
      }
    }).join();
  }
  // Fifteen checks of four requests each (three redirects and the page) all went over one
  // connection.
  EXPECT_EQ(connectionsSeen(), 1u);
}

TEST_F(SiteTest, ConcurrentChecksAreSafe) {
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        auto result = checker_.Get(run_.Token(), url(i % 2 ? "/page" : "/chain/301/2"), profileFor({"127.0.0.1"}),
                                   ports::kEveryLink);
        if (result && result->Result.Result == "ok" && result->Links.Links == Links{"/a", "b?x=1&y=2"}) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads of ten checks each: all 40 must be ok and carry kPage's links.
  EXPECT_EQ(good, 40);
}

TEST_F(SiteTest, ProxyEnvironmentIsIgnored) {
  // The proxy reads a request head and never answers, so a check sent through it could not come
  // out "ok".
  RawServer proxy([](RawConnection& connection) { connection.ReadRequestHead(); });
  auto result = [&] {
    ScopedEnvironmentVariable http("http_proxy", proxy.URL());
    ScopedEnvironmentVariable https("HTTPS_PROXY", proxy.URL());
    ScopedEnvironmentVariable all("ALL_PROXY", proxy.URL());
    return checker_.Get(run_.Token(), url("/page"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  }();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(proxy.AcceptedConnections(), 0);
}

TEST_F(SiteTest, CancelledRunSendsNoRequest) {
  // The run is cancelled before the check, so Get returns at its first stop_requested check
  // despite three retries.
  run_.Cancel();
  auto result = checker_.Get(run_.Token(), url("/page"), profileFor({"127.0.0.1"}, 1, 3), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  expectTimeoutResult(*result, url("/page"));
  EXPECT_EQ(connectionsSeen(), 0u);
}

// Servers that misbehave, written byte by byte.

TEST(MisbehavingServerTest, EveryAttemptFailingGivesTimeoutAfterAllRetries) {
  RawServer hangsUp([](RawConnection& connection) { connection.ReadRequestHead(); });
  HTTPChecker checker;
  CancelSource run;
  // Two retries means three attempts, each on a new connection because the server hangs up.
  auto result = checker.Get(run.Token(), hangsUp.URL("/x"), profileFor({"127.0.0.1"}, 1, 2), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  expectTimeoutResult(*result, hangsUp.URL("/x"));
  EXPECT_EQ(hangsUp.AcceptedConnections(), 3);

  // A negative retry setting still makes one attempt, which is the fourth connection.
  auto negative = checker.Get(run.Token(), hangsUp.URL("/x"), profileFor({"127.0.0.1"}, 1, -4), ports::kEveryLink);
  ASSERT_TRUE(negative.has_value());
  EXPECT_EQ(hangsUp.AcceptedConnections(), 4);
}

TEST(MisbehavingServerTest, RefusedConnectionIsATimeout) {
  std::string closedURL;
  {
    // The server is destroyed at the end of this block, before the check is made.
    RawServer gone([](RawConnection&) {});
    closedURL = gone.URL("/x");
  }
  HTTPChecker checker;
  CancelSource run;
  // Two retries, every one of them failing, still end in the timeout shape.
  auto result = checker.Get(run.Token(), closedURL, profileFor({"127.0.0.1"}, 1, 2), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  expectTimeoutResult(*result, closedURL);
}

TEST(MisbehavingServerTest, RetryFollowsAFailedAttemptAndItsResponseCounts) {
  std::atomic<int> seen = 0;
  RawServer flaky([&](RawConnection& connection) {
    // The first connection is dropped; the second is answered.
    connection.ReadRequestHead();
    if (seen++ == 0) return;
    connection.Send(rawResponse("HTTP/1.1 200 OK", "Content-Type: text/html\r\nConnection: close\r\n", kPage));
  });
  HTTPChecker checker;
  CancelSource run;
  auto result = checker.Get(run.Token(), flaky.URL("/"), profileFor({"127.0.0.1"}, 1, 1), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(result->Links.Links, (Links{"/a", "b?x=1&y=2"}));
  // Two connections: the dropped one and the retry that was answered.
  EXPECT_EQ(flaky.AcceptedConnections(), 2);
}

TEST(MisbehavingServerTest, ServerTooSlowForTheDeadlineIsATimeout) {
  RawServer slow([](RawConnection& connection) {
    connection.ReadRequestHead();
    // The 5-second pause outlasts the 1-second timeout, and with no retries that single failure is
    // the result.
    connection.Pause(seconds(5));
  });
  HTTPChecker checker;
  CancelSource run;
  auto result = checker.Get(run.Token(), slow.URL("/"), profileFor({"127.0.0.1"}, 1, 0), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  expectTimeoutResult(*result, slow.URL("/"));
}

TEST(MisbehavingServerTest, BodyCutOffKeepsItsLabelAndTheLinksFoundSoFar) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n";
  const std::string firstPart = R"(<a href="/early">x</a><img src="/e.png">)";
  struct Case {
    const char* Name;
    bool Stall;  // else the connection is dropped
  };
  // The server sends the head and the start of a 5000-byte body, then either stalls past the
  // deadline or drops the connection. Both cases keep the 200 and the links already read.
  for (Case c : {Case{"deadline", true}, Case{"dropped", false}}) {
    RawServer cutting([&](RawConnection& connection) {
      connection.ReadRequestHead();
      connection.Send(head + firstPart);
      if (c.Stall) connection.Pause(seconds(5));
    });
    HTTPChecker checker;
    CancelSource run;
    auto result = checker.Get(run.Token(), cutting.URL("/page"), profileFor({"127.0.0.1"}, 1, 3), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Result.Result, "ok") << c.Name;
    EXPECT_EQ(result->Result.URLType, "internal_html");
    EXPECT_EQ(result->Links.Links, Links{"/early"}) << c.Name;
    EXPECT_EQ(result->Links.ResourceLinks, Links{"/e.png"}) << c.Name;
    // A response arrived, so there is no retry.
    EXPECT_EQ(cutting.AcceptedConnections(), 1);
  }
}

TEST(MisbehavingServerTest, CancellingDuringABodyAbortsTheTransfer) {
  std::promise<void> bodyStarted;
  RawServer stalling([&](RawConnection& connection) {
    connection.ReadRequestHead();
    // The body is announced as 5000 bytes but stops after an unclosed tag.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n<a href=/x>");
    bodyStarted.set_value();
    connection.Pause(seconds(10));
  });
  HTTPChecker checker;
  CancelSource run;
  // Waits on the future, so the cancellation lands only after the server has sent the start of the
  // body.
  std::jthread canceller([&, started = bodyStarted.get_future()] {
    started.wait();
    run.Cancel();
  });
  // The ten-second deadline would give "ok" with the link; cancellation gives a timeout.
  auto result = checker.Get(run.Token(), stalling.URL("/"), profileFor({"127.0.0.1"}, 0, 2), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  expectTimeoutResult(*result, stalling.URL("/"));
  // One connection: after the cancellation, Get returns instead of making another attempt.
  EXPECT_EQ(stalling.AcceptedConnections(), 1);
}

TEST(MisbehavingServerTest, WithoutContentTypeThePathDecides) {
  // Answers every request on the connection, with no Content-Type header at all.
  RawServer bare([](RawConnection& connection) {
    while (!connection.ReadRequestHead().empty()) connection.Send(rawResponse("HTTP/1.1 200 OK", "", kPage));
  });
  HTTPChecker checker;
  CancelSource run;
  struct Case {
    const char* Path;
    const char* Type;
    size_t Links;
  };
  // Without a Content-Type, a path with no extension, an upper-case .HTM and one whose only dot is
  // in a directory name count as HTML, while .pdf is a resource.
  for (Case c : {Case{"/", "internal_html", 2}, Case{"/docs/INDEX.HTM", "internal_html", 2},
                 Case{"/v2.0/item", "internal_html", 2}, Case{"/report.pdf", "internal_resource", 0}}) {
    auto result = checker.Get(run.Token(), bare.URL(c.Path), profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Result.URLType, c.Type) << c.Path;
    EXPECT_EQ(result->Links.Links.size(), c.Links) << c.Path;
  }
}

TEST(MisbehavingServerTest, ChunkedPageIsTokenisedAcrossChunks) {
  RawServer chunking([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Tags are cut between chunks; the links must not depend on where.
    for (std::string_view part :
         {"<p><a hr", "ef=\"/one\">1</a><scr", "ipt src=\"/s.js\"></script>", "<a href='/two'>"}) {
      char size[24];
      // Each chunk's size in hex, as chunked transfer coding requires.
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      connection.Send(std::string(size) + std::string(part) + "\r\n");
    }
    connection.Send("0\r\n\r\n");
  });
  HTTPChecker checker;
  CancelSource run;
  auto result = checker.Get(run.Token(), chunking.URL("/"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(result->Links.Links, (Links{"/one", "/two"}));
  EXPECT_EQ(result->Links.ResourceLinks, Links{"/s.js"});
}

TEST(MisbehavingServerTest, InterimResponsesAndTrailersDoNotReplaceTheFinalHead) {
  if (runningUnderWine()) GTEST_SKIP() << "Wine's WinHTTP takes a 103 response for the final one; Windows' does not";
  RawServer hinting([](RawConnection& connection) {
    connection.ReadRequestHead();
    // The interim 103 head and the trailer both name image types, and a later header in the final
    // head does too, yet the link must still be read from the body.
    connection.Send(
        "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\nContent-Type: image/png\r\n\r\n"
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n"
        "Connection: close\r\n\r\n"
        "11\r\n<a href=\"/late\">\r\n0\r\nContent-Type: image/gif\r\n\r\n");
  });
  HTTPChecker checker;
  CancelSource run;
  // The path ends in .png, yet the final head's HTML type makes the result internal_html.
  auto result = checker.Get(run.Token(), hinting.URL("/x.png"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.StatusCode, 200);
  // The first Content-Type of the final head decides.
  EXPECT_EQ(result->Result.URLType, "internal_html");
  EXPECT_EQ(result->Links.Links, Links{"/late"});
}

TEST(MisbehavingServerTest, GzipBodyIsAskedForAndDecoded) {
  std::string compressed = gzipped(kPage);
  std::string acceptEncoding;
  RawServer zipping([&](RawConnection& connection) {
    std::string head = connection.ReadRequestHead();
    size_t at = head.find("Accept-Encoding: ");
    // Keeps the Accept-Encoding value; 17 is the length of "Accept-Encoding: ".
    if (at != std::string::npos) acceptEncoding = head.substr(at + 17, head.find("\r\n", at) - at - 17);
    connection.Send(
        rawResponse("HTTP/1.1 200 OK", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", compressed));
  });
  HTTPChecker checker;
  CancelSource run;
  auto result = checker.Get(run.Token(), zipping.URL("/"), profileFor({"127.0.0.1"}), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Links.Links, (Links{"/a", "b?x=1&y=2"}));
  zipping.Stop();
  EXPECT_EQ(acceptEncoding, "gzip");
}

// A status line in lower case keeps the status it carries; one that carries no
// status is no response, never "ok".
TEST(MisbehavingServerTest, StatusLinesThatAreReadKeepTheirCode) {
  struct Case {
    std::string StatusLine;
    int64_t Status;
    const char* Label;
  };
  // The first status line is read despite its lower case. The second carries no number, so no
  // response is taken and the check ends as a timeout.
  for (const Case& c : {Case{"http/1.1 404 Not Found", 404, "404"}, Case{"http/1.1 abc", 0, "timeout"}}) {
    RawServer odd([&](RawConnection& connection) {
      connection.ReadRequestHead();
      connection.Send(rawResponse(c.StatusLine, "Content-Type: text/html\r\nConnection: close\r\n", "gone"));
    });
    HTTPChecker checker;
    CancelSource run;
    auto result = checker.Get(run.Token(), odd.URL("/"), profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Result.StatusCode, c.Status) << c.StatusLine;
    EXPECT_EQ(result->Result.Result, c.Label) << c.StatusLine;
  }
}

// A redirect's body is of no use: its Location is followed as soon as its head is in,
// so a body that never ends does not use up the check's time.
TEST(MisbehavingServerTest, ARedirectWhoseBodyStallsIsFollowedAtOnce) {
  RawServer stallingRedirect([](RawConnection& connection) {
    if (connection.ReadRequestHead().starts_with("GET /old ")) {
      // The 301 announces 1000 bytes, sends five and stalls for ten seconds, longer than the
      // two-second timeout. Only a redirect followed as soon as its head arrives can end "ok".
      connection.Send("HTTP/1.1 301 Moved\r\nLocation: /new\r\nContent-Length: 1000\r\n\r\nmoved");
      connection.Pause(seconds(10));
      return;
    }
    connection.Send(rawResponse("HTTP/1.1 200 OK", "Content-Type: text/html\r\nConnection: close\r\n", kPage));
  });
  HTTPChecker checker;
  CancelSource run;
  auto result = checker.Get(run.Token(), stallingRedirect.URL("/old"), profileFor({"127.0.0.1"}, 2), ports::kEveryLink);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  EXPECT_EQ(result->Result.StatusCode, 200);
  EXPECT_EQ(result->Result.FinalURL, stallingRedirect.URL("/new"));
  EXPECT_EQ(result->RedirectStatus, 301);
}

// A response followed by more bytes than it announced leaves a connection that
// holds no next response: the next check of the site must not be read from it.
TEST(MisbehavingServerTest, BytesBeyondAResponseDoNotSpoilTheNextCheck) {
  struct Case {
    const char* Name;
    std::string Head;
    std::string Stray;  // sent a moment after the head
  };
  // A 204 has no body and the 404 announces 2 bytes, so the stray bytes arrive after a complete
  // response.
  const Case cases[] = {
      {"a 204 with a body", "HTTP/1.1 204 No Content\r\n\r\n", "stray body"},
      {"a body longer than its length", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", "t found"},
  };
  for (const Case& c : cases) {
    RawServer sloppy([&c](RawConnection& connection) {
      // Keeps answering on one connection until the client closes it, so the second check may try
      // to reuse it.
      for (std::string head = connection.ReadRequestHead(); !head.empty(); head = connection.ReadRequestHead()) {
        if (!head.starts_with("GET /sloppy ")) {
          connection.Send(rawResponse("HTTP/1.1 200 OK", "Content-Type: text/html\r\n", kPage));
          continue;
        }
        connection.Send(c.Head);
        // The pause lets the client take the response before the stray bytes arrive.
        connection.Pause(milliseconds(50));
        connection.Send(c.Stray);
      }
    });
    HTTPChecker checker;
    CancelSource run;
    ASSERT_TRUE(checker.Get(run.Token(), sloppy.URL("/sloppy"), profileFor({"127.0.0.1"}), ports::kEveryLink));
    std::this_thread::sleep_for(milliseconds(200));  // the stray bytes are in before the next check
    // Must get kPage's own 200, not the stray bytes read as its response.
    auto next = checker.Get(run.Token(), sloppy.URL("/page"), profileFor({"127.0.0.1"}), ports::kEveryLink);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Result.Result, "ok") << c.Name;
    EXPECT_EQ(next->Result.StatusCode, 200) << c.Name;
  }
}

// A page of a gigabyte of links, made piece by piece as it is sent; remembers how far it got.
class PageOfLinks {
 public:
  // One gibibyte, far more than any test may read.
  static constexpr size_t kSize = size_t{1} << 30;

  PageOfLinks() {
    server_.Get("/links", [this](const LoopbackServer::Request&, LoopbackServer::Response& response) {
      // Each piece is at least 64 KiB of links numbered from the byte offset, cut to what remains
      // of kSize. sent_ keeps the offset of the latest piece asked for.
      response.Stream(kSize, "text/html", [this](size_t offset, std::string& piece) {
        sent_ = offset;
        piece.clear();
        for (size_t i = offset; piece.size() < (1 << 16); ++i) {
          piece += "<a href=\"/p" + std::to_string(i) + "\"><img src=\"/i" + std::to_string(i) + ".png\"></a>\n";
        }
        piece.resize(std::min(piece.size(), kSize - offset));
        return true;
      });
    });
    server_.Start();
  }

  [[nodiscard]] std::string URL() const { return server_.URL("/links"); }
  [[nodiscard]] size_t Sent() const { return sent_; }

 private:
  LoopbackServer server_;
  std::atomic<size_t> sent_ = 0;
};

TEST(HostilePageTest, OnlyTheLinksWantedAreCollectedAndTheRestOfThePageIsNotRead) {
  struct Case {
    const char* Name;
    ports::LinkWants Wants;
    TextList AllowHosts;
    size_t Links;
    size_t ResourceLinks;
  };
  const TextList here{"127.0.0.1"};
  const TextList elsewhere{"example.org"};
  for (const Case& c : {
           // Each case wants fewer links than the page offers, so reading must stop early: after
           // collecting them, when none are wanted, or when an external page is only drained.
           Case{"both lists capped", {.Links = 3, .ResourceLinks = 2}, here, 3, 2},
           Case{"page links only", {.Links = 4, .ResourceLinks = 0}, here, 4, 0},
           Case{"none wanted", {}, here, 0, 0},
           Case{"external page", {.Links = 5, .ResourceLinks = 5}, elsewhere, 0, 0},
           Case{"external page wanted", {.Links = 1, .ResourceLinks = 1, .OnExternalPages = true}, elsewhere, 1, 1},
       }) {
    // A new server and checker for each case, so Sent counts only this case's reading.
    PageOfLinks page;
    HTTPChecker checker;
    CancelSource run;
    auto result = checker.Get(run.Token(), page.URL(), profileFor(c.AllowHosts, 30), c.Wants);
    ASSERT_TRUE(result.has_value()) << c.Name;
    EXPECT_EQ(result->Result.Result, "ok") << c.Name;
    EXPECT_EQ(result->Links.Links.size(), c.Links) << c.Name;
    EXPECT_EQ(result->Links.ResourceLinks.size(), c.ResourceLinks) << c.Name;
    if (c.Links > 0) {
      // Links come in page order, so the first one is the page's first link.
      EXPECT_EQ(result->Links.Links.front(), "/p0") << c.Name;
    }
    // What the socket buffers took in before the reading stopped, not the gigabyte.
    EXPECT_LT(page.Sent(), size_t{32} << 20) << c.Name;
  }
}

TEST(HostilePageTest, AGzipBombYieldsNoMoreLinksThanWanted) {
  std::string links;
  // About 16 MiB of links repeating a thousand paths, which gzip makes far smaller.
  for (int i = 0; links.size() < (size_t{16} << 20); ++i) links += "<a href=\"/p" + std::to_string(i % 1000) + "\">";
  std::string compressed = gzipped(links);
  RawServer zipping([&](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Send(
        rawResponse("HTTP/1.1 200 OK", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", compressed));
  });
  HTTPChecker checker;
  CancelSource run;
  // 500 of each kind are wanted, while the decoded body holds far more page links.
  auto result = checker.Get(run.Token(), zipping.URL("/"), profileFor({"127.0.0.1"}),
                            ports::LinkWants{.Links = 500, .ResourceLinks = 500});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Result.Result, "ok");
  // Exactly 500, because the extractor is full at that point and the sink stops reading the rest
  // of the body.
  EXPECT_EQ(result->Links.Links.size(), 500u);
}

}  // namespace
}  // namespace qm
