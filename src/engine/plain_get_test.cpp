#include "engine/plain_get.h"

#include <gtest/gtest.h>

#include "testing/test_site.h"

namespace qm {
namespace {

struct Fetched {
  PlainGetOutcome outcome;
  std::string body;
};

Fetched get(const std::string& url, const CancelToken& cancel = {}) {
  Fetched fetched;
  fetched.outcome = plainGet(url, PlainGetOptions{}, cancel, [&fetched](long, std::string_view chunk) {
    fetched.body.append(chunk);
    return true;
  });
  return fetched;
}

TEST(PlainGet, ReadsTheFinalResponseAfterRedirects) {
  TestSite site;
  site.redirect("/a", "/b", 301).redirect("/b", "/c", 307).file("/c", "final body", "text/plain", 203);
  Fetched fetched = get(site.url("/a"));
  EXPECT_FALSE(fetched.outcome.failure.has_value());
  EXPECT_EQ(fetched.outcome.status, 203);
  EXPECT_EQ(fetched.body, "final body") << "bodies of redirect responses are not handed on";
}

TEST(PlainGet, AnswersErrorStatusesWithoutFailing) {
  TestSite site;
  Fetched fetched = get(site.url("/missing"));
  EXPECT_FALSE(fetched.outcome.failure.has_value());
  EXPECT_EQ(fetched.outcome.status, 404);
}

TEST(PlainGet, FailsBeforeAResponseWhenNothingListens) {
  int port;
  {
    TestSite gone;
    port = gone.port();
  }
  Fetched fetched = get("http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(fetched.outcome.failure.has_value());
  EXPECT_FALSE(fetched.outcome.failedInBody);
  EXPECT_EQ(fetched.outcome.status, 0);
}

TEST(PlainGet, ABodyCutShortFailsAfterTheResponseBegan) {
  TestSite site;
  site.handle("/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drops the connection with 990 bytes owed
      sink.write("0123456789", 10);
      return true;
    });
  });
  Fetched fetched = get(site.url("/cut"));
  ASSERT_TRUE(fetched.outcome.failure.has_value());
  EXPECT_TRUE(fetched.outcome.failedInBody);
  EXPECT_EQ(fetched.outcome.status, 200);
  EXPECT_EQ(fetched.body, "0123456789");
}

TEST(PlainGet, ReadsOnlyWebAddresses) {
  TestSite site;
  site.redirect("/to-file", "file:///etc/hostname");
  for (const std::string& url : {std::string("file:///etc/hostname"), site.url("/to-file")}) {
    Fetched fetched = get(url);
    EXPECT_TRUE(fetched.outcome.failure.has_value()) << url;
    EXPECT_EQ(fetched.body.find("moved"), std::string::npos) << url;
    EXPECT_NE(fetched.outcome.status, 200) << url;
  }
}

TEST(PlainGet, TheSinkMayStopReadingWithoutAFailure) {
  TestSite site;
  site.file("/big", std::string(1 << 20, 'x'), "text/plain");
  size_t received = 0;
  PlainGetOutcome outcome =
      plainGet(site.url("/big"), PlainGetOptions{}, CancelToken{}, [&received](long, std::string_view chunk) {
        received += chunk.size();
        return false;
      });
  EXPECT_FALSE(outcome.failure.has_value());
  EXPECT_EQ(outcome.status, 200);
  EXPECT_LT(received, size_t{1} << 20);
}

TEST(PlainGet, CancellingAbortsATransferInFlight) {
  CancelSource run;  // outlives the site, whose thread may still be writing when the test ends
  TestSite site;
  // An endless body: only an abort by the client ends this request before its time limit.
  site.handle("/endless", [&run](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [&run](size_t, httplib::DataSink& sink) {
      run.cancel();
      return sink.write("more ", 5);
    });
  });
  Fetched fetched = get(site.url("/endless"), run.token());
  ASSERT_TRUE(fetched.outcome.failure.has_value());
  EXPECT_EQ(fetched.outcome.failure->message(), "request cancelled");

  Fetched refused = get(site.url("/endless"), run.token());
  EXPECT_EQ(refused.outcome.failure->message(), "request cancelled");
  EXPECT_EQ(site.hits("/endless"), 1) << "a cancelled run sends no request";
}

}  // namespace
}  // namespace qm
