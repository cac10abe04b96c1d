/*
 * Tests plainGet against a local TestSite: redirect chains, error statuses, failures before and
 * during a body, the limit to web schemes, stops by the sink, and cancellation. The helper get
 * uses the default options and collects every chunk into one string.
 */
#include "engine/plain_get.h"

#include <gtest/gtest.h>

#include "testing/test_site.h"

namespace qm {
namespace {

struct Fetched {
  PlainGetOutcome Outcome;
  std::string Body;
};

// The sink always answers true, so each body is read to its end; the status argument is ignored.
Fetched get(const std::string& url, const CancelToken& cancel = {}) {
  Fetched fetched;
  fetched.Outcome = plainGet(url, PlainGetOptions{}, cancel, [&fetched](long, std::string_view chunk) {
    fetched.Body.append(chunk);
    return true;
  });
  return fetched;
}

TEST(PlainGet, ReadsTheFinalResponseAfterRedirects) {
  TestSite site;
  // A 301 and then a 307 lead to a 203, which differs from every redirect status, so the status
  // asserted can only be that of the last response.
  site.Redirect("/a", "/b", 301).Redirect("/b", "/c", 307).File("/c", "final body", "text/plain", 203);
  Fetched fetched = get(site.URL("/a"));
  EXPECT_FALSE(fetched.Outcome.Failure.has_value());
  EXPECT_EQ(fetched.Outcome.Status, 203);
  EXPECT_EQ(fetched.Body, "final body") << "bodies of redirect responses are not handed on";
}

// A 404 is an answered request, so Failure stays empty and only the status reports it.
TEST(PlainGet, AnswersErrorStatusesWithoutFailing) {
  TestSite site;
  Fetched fetched = get(site.URL("/missing"));
  EXPECT_FALSE(fetched.Outcome.Failure.has_value());
  EXPECT_EQ(fetched.Outcome.Status, 404);
}

TEST(PlainGet, FailsBeforeAResponseWhenNothingListens) {
  // The inner block closes the site, so its port is no longer served and the connection fails
  // before any status line.
  int port;
  {
    TestSite gone;
    port = gone.Port();
  }
  Fetched fetched = get("http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(fetched.Outcome.Failure.has_value());
  EXPECT_FALSE(fetched.Outcome.FailedInBody);
  EXPECT_EQ(fetched.Outcome.Status, 0);
}

TEST(PlainGet, ABodyCutShortFailsAfterTheResponseBegan) {
  TestSite site;
  site.Handle("/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      // The provider promised 1000 bytes but stops after 10, so the failure comes after status 200
      // and keeps FailedInBody set, while the 10 bytes already reach the sink.
      if (offset > 0) return false;  // drops the connection with 990 bytes owed
      sink.write("0123456789", 10);
      return true;
    });
  });
  Fetched fetched = get(site.URL("/cut"));
  ASSERT_TRUE(fetched.Outcome.Failure.has_value());
  EXPECT_TRUE(fetched.Outcome.FailedInBody);
  EXPECT_EQ(fetched.Outcome.Status, 200);
  EXPECT_EQ(fetched.Body, "0123456789");
}

TEST(PlainGet, ReadsOnlyWebAddresses) {
  TestSite site;
  site.Redirect("/to-file", "file:///etc/hostname");
  // Both a file URL given directly and a redirect to one must fail, because only http and https
  // are allowed, for the first request as for redirects.
  for (const std::string& url : {std::string("file:///etc/hostname"), site.URL("/to-file")}) {
    Fetched fetched = get(url);
    EXPECT_TRUE(fetched.Outcome.Failure.has_value()) << url;
    EXPECT_EQ(fetched.Body.find("moved"), std::string::npos) << url;
    EXPECT_NE(fetched.Outcome.Status, 200) << url;
  }
}

TEST(PlainGet, TheSinkMayStopReadingWithoutAFailure) {
  TestSite site;
  // A body of 1 MiB is long enough that the sink's first refusal leaves most of it unread.
  site.File("/big", std::string(1 << 20, 'x'), "text/plain");
  size_t received = 0;
  PlainGetOutcome outcome =
      plainGet(site.URL("/big"), PlainGetOptions{}, CancelToken{}, [&received](long, std::string_view chunk) {
        received += chunk.size();
        // Refusing the first chunk still gives no failure and keeps status 200, since a stop by
        // the sink is not an error.
        return false;
      });
  EXPECT_FALSE(outcome.Failure.has_value());
  EXPECT_EQ(outcome.Status, 200);
  EXPECT_LT(received, size_t{1} << 20);
}

TEST(PlainGet, CancellingAbortsATransferInFlight) {
  CancelSource run;  // outlives the site, whose thread may still be writing when the test ends
  TestSite site;
  // An endless body: only an abort by the client ends this request before its time limit.
  site.Handle("/endless", [&run](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [&run](size_t, httplib::DataSink& sink) {
      // The server cancels the client's token while it is writing, so the abort happens from
      // onProgress with data still flowing.
      run.Cancel();
      return sink.write("more ", 5);
    });
  });
  Fetched fetched = get(site.URL("/endless"), run.Token());
  ASSERT_TRUE(fetched.Outcome.Failure.has_value());
  EXPECT_EQ(fetched.Outcome.Failure->Message(), "request cancelled");

  // The token is already stopped here, so plainGet fails up front and the hit count stays at 1.
  Fetched refused = get(site.URL("/endless"), run.Token());
  EXPECT_EQ(refused.Outcome.Failure->Message(), "request cancelled");
  EXPECT_EQ(site.Hits("/endless"), 1) << "a cancelled run sends no request";
}

}  // namespace
}  // namespace qm
