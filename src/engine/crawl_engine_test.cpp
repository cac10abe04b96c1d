#include "engine/crawl_engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/run_harness.h"

namespace qm {
namespace {

using testing::Row;
using Rows = std::vector<Row>;

TEST(CrawlEngineIsExcluded, PathPrefixesURLPrefixesAndExtensions) {
  ExcludeConfig exclude;
  exclude.Paths = TextList{"", "admin", "/blog", "https://h/private", "/caf\xC3\xA9"};
  exclude.Extensions = TextList{"", ".PDF", "zip"};
  const std::pair<const char*, bool> cases[] = {
      {"http://h/admin", true},           {"http://h/administrator/x", true},
      {"http://h/blogger", true},         {"http://h/blog/2020", true},
      {"http://h/Blog", false},           {"http://h/x/blog", false},
      {"http://h/?p=/blog", false},       {"https://h/private/a", true},
      {"https://h/privateer", true},      {"http://h/private/a", false},
      {"https://H/private", false},       {"http://h/caf%C3%A9/menu", true},
      {"http://h/files/a.pdf", true},     {"http://h/files/A.Pdf", true},
      {"http://h/files/a.pdf?x=1", true}, {"http://h/download?file=a.pdf", false},
      {"http://h/archive.zip", true},     {"http://h/gzip", true},
      {"http://h/page.html", false},      {"http://h/", false},
  };
  for (const auto& [url, excluded] : cases) {
    EXPECT_EQ(CrawlEngine::isExcluded(url, exclude), excluded) << url;
  }
  ExcludeConfig escaped;
  escaped.Paths = TextList{"/a%20b"};
  EXPECT_TRUE(CrawlEngine::isExcluded("http://h/a%20b/c", escaped)) << "escaped form";
  escaped.Paths = TextList{"/a b"};
  EXPECT_TRUE(CrawlEngine::isExcluded("http://h/a%20b/c", escaped)) << "decoded form";
}

TEST(CrawlEngineIsInternalHost, HostNameWithoutPortInAnyCase) {
  TextList hosts{"Example.COM", "127.0.0.1", "with.port:8080", "[::1]"};
  const std::pair<const char*, bool> cases[] = {
      {"http://example.com/a", true}, {"https://EXAMPLE.com:8443/", true}, {"http://www.example.com/", false},
      {"http://127.0.0.1:9/x", true}, {"http://with.port:8080/", false},   {"http://[::1]/", false},
      {"not a url %zz", false},
  };
  for (const auto& [url, internal] : cases) {
    EXPECT_EQ(CrawlEngine::isInternalHost(url, hosts), internal) << url;
  }
  EXPECT_TRUE(CrawlEngine::isInternalHost("http://[::1]:80/", TextList{"::1"}));
  EXPECT_FALSE(CrawlEngine::isInternalHost("http://example.com/", TextList{}));
}

class CrawlRunTest : public ::testing::Test {
 protected:
  TestSite& site = harness.site;
  testing::RunHarness harness;

  Row page(const std::string& target, const std::string& source, int64_t depth, bool internal = true) const {
    return Row{target, source, depth, internal ? kInternalHTML : kExternalHTML, kLabelOK, internal};
  }
  static Row resource(const std::string& target, const std::string& source, int64_t depth,
                      const std::string& label = kLabelOK) {
    return Row{target, source, depth, kInternalResource, label, false};
  }
};

TEST_F(CrawlRunTest, DepthOneExpandsOnlyTheStartPages) {
  site.page("/", {"/a", "/missing"}).page("/a", {"/b"}).page("/b", {"/c"});
  Profile profile = harness.crawlProfile({"/"});
  profile.Crawl.MaxDepth = 1;
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{page("/", "", 0), page("/a", "/", 1), resource("/missing", "/", 1, kLabel404)}));
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 2);
  EXPECT_EQ(end["summary"]["total_checked"], 3);
  EXPECT_EQ(end["summary"]["errors_internal"]["not_found"], 1);
  EXPECT_EQ(site.hits("/b"), 0);
}

TEST_F(CrawlRunTest, AnyOtherDepthSettingCrawlsTwoLevels) {
  site.page("/", {"/a"}).page("/a", {"/b"}).page("/b", {"/c"});
  for (int64_t depth : {2, 0, 3, -1}) {
    Profile profile = harness.crawlProfile({"/"});
    profile.Crawl.MaxDepth = depth;
    std::string runId = harness.runCrawl(profile);
    EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), page("/a", "/", 1), page("/b", "/a", 2)}))
        << "max_depth " << depth;
    EXPECT_EQ(harness.latestHistory().ExecutionStatus, kStatusCompleted);
  }
  EXPECT_EQ(site.hits("/c"), 0);
}

TEST_F(CrawlRunTest, ATargetLinkedFromSeveralPagesIsCheckedOnceFromItsFirstSource) {
  site.page("/", {"/a", "/b", "/a#top", "/A"}).page("/a", {"/shared", "/shared/"}).page("/b", {"/shared", "/"});
  std::string runId = harness.runCrawl(harness.crawlProfile({"/", "/"}));
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{page("/", "", 0), page("/a", "/", 1), page("/b", "/", 1), resource("/A", "/", 1, kLabel404),
                  resource("/shared", "/a", 2, kLabel404)}));
  EXPECT_EQ(site.hits("/shared"), 1);
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 4 + 2 + 2) << "counted before de-duplication";
}

TEST_F(CrawlRunTest, ProgressCountsLinksOfPagesAlreadyExpanded) {
  site.page("/", {"/a", "/b", "mailto:x@h", "ftp://h/file", "http://[bad"}).page("/a").page("/b");
  std::string runId = harness.runCrawl(harness.crawlProfile({"/"}));
  std::vector<testing::RecordingEmitter::Event> events = harness.emitter.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].payload.dump(), Json({{"run_id", runId},
                                            {"pages_checked", 1},
                                            {"resources_checked", 0},
                                            {"links_found", 0},
                                            {"problem_urls", 0},
                                            {"current_url", site.url("/")}})
                                          .dump());
  // mailto: never reaches the engine; the two that do not normalise still count.
  EXPECT_EQ(events[1].payload["links_found"], 4);
  EXPECT_EQ(events[2].payload["pages_checked"], 3);
}

TEST_F(CrawlRunTest, ExclusionsSkipTargetsWithoutResultOrRequest) {
  site.page("/", {"/admin", "/administrator/x", "/files/a.pdf", "/ok", "/private/x", "/privateer"});
  site.page("/ok");
  Profile profile = harness.crawlProfile({"/", "/blog/start"});
  profile.Exclude.Paths = TextList{"admin", site.url("/private"), "/blog"};
  profile.Exclude.Extensions = TextList{".PDF"};
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), page("/ok", "/", 1)}));
  EXPECT_EQ(site.requests(), (std::vector<std::string>{"/", "/ok"}));
  harness.expectFinished(runId, kStatusCompleted, "run:complete");
}

TEST_F(CrawlRunTest, RobotsRulesOfTheStartHostsApplyWhenRespected) {
  site.robots("User-agent: *\nDisallow: /private\nCrawl-delay: 2\n");
  site.page("/", {"/private/x", "/privateer", "/public"}).page("/public");
  Profile profile = harness.crawlProfile({"/"});
  profile.Check.RespectRobots = true;
  profile.Request.IntervalSeconds = 0.5;
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), page("/public", "/", 1)}));
  EXPECT_EQ(site.requests(), (std::vector<std::string>{"/robots.txt", "/", "/public"}));
  EXPECT_EQ(harness.rateLimiter.waits, (std::vector<double>{0.5, 0.5})) << "the crawl-delay does not count";

  profile.Check.RespectRobots = false;
  runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId).size(), 4u);
  EXPECT_EQ(site.hits("/robots.txt"), 1) << "read only when respected";
}

TEST_F(CrawlRunTest, RulesOfHostsReadByEarlierRunsStillApply) {
  TestSite other;
  other.robots("User-agent: *\nDisallow: /\n");
  site.robots("User-agent: *\nDisallow: /nothing\n");
  site.page("/", {other.url("/x")});
  Profile first = harness.crawlProfile({});
  first.Crawl.StartURLs = TextList{other.url("/")};
  first.Check.RespectRobots = true;
  harness.runCrawl(first);

  Profile second = harness.crawlProfile({"/"});
  second.Check.RespectRobots = true;
  std::string runId = harness.runCrawl(second);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0)}));
  EXPECT_EQ(other.hits("/x"), 0);
}

TEST_F(CrawlRunTest, ExternalTargetsAreCheckedOnlyWhenAskedAndNeverExpanded) {
  // "localhost" reaches the same loopback site under a host name that is not allowed.
  std::string external = "http://localhost:" + std::to_string(site.port()) + "/ext";
  site.page("/", {external, "/a"}).page("/a").page("/ext", {"/from-external"});
  Profile profile = harness.crawlProfile({"/"});
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), page("/a", "/", 1)}));

  profile.Check.ExternalLinks = true;
  runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), page(external, "/", 1, false), page("/a", "/", 1)}));
  EXPECT_EQ(site.hits("/from-external"), 0);
}

TEST_F(CrawlRunTest, NoAllowedHostsMakeTheStartPageExternal) {
  site.page("/", {"/a"});
  Profile profile = harness.crawlProfile({"/"});
  profile.Crawl.AllowHosts = TextList{};
  profile.Check.ExternalLinks = true;
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0, false)}));
}

TEST_F(CrawlRunTest, ResourceLinksAreCheckedWhenAskedAndPageLinksAlways) {
  site.html("/",
            "<a href='/doc.pdf'>doc</a><img src='/logo.png'><script src='/app.js'></script>"
            "<link rel='canonical' href='/canon'>");
  site.file("/doc.pdf", "%PDF-1.4", "application/pdf");
  site.file("/logo.png", "png", "image/png");
  site.file("/app.js", "1", "text/javascript");
  site.page("/canon", {"/deep"}).page("/deep");
  Profile profile = harness.crawlProfile({"/"});
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), resource("/doc.pdf", "/", 1)}));

  profile.Check.NonHTMLResources = true;
  runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{page("/", "", 0), resource("/doc.pdf", "/", 1), resource("/logo.png", "/", 1),
                  resource("/app.js", "/", 1), page("/canon", "/", 1), page("/deep", "/canon", 2)}));
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 2) << "resource links are not counted";
  EXPECT_EQ(end["summary"]["resources_checked"], 3);
}

TEST_F(CrawlRunTest, TheLinkLimitAppliesToEachListOfAPage) {
  std::vector<std::string> links;
  std::vector<std::string> images;
  for (int i = 0; i < 8; ++i) links.push_back("/l" + std::to_string(i));
  for (int i = 0; i < 7; ++i) images.push_back("/i" + std::to_string(i));
  site.page("/", links, images);
  Profile profile = harness.crawlProfile({"/"});
  profile.Check.MaxLinksPerPage = 5;
  profile.Check.NonHTMLResources = true;
  std::string runId = harness.runCrawl(profile);
  Rows expected{page("/", "", 0)};
  for (int i = 0; i < 5; ++i) expected.push_back(resource("/l" + std::to_string(i), "/", 1, kLabel404));
  for (int i = 0; i < 5; ++i) expected.push_back(resource("/i" + std::to_string(i), "/", 1, kLabel404));
  EXPECT_EQ(harness.storedRows(runId), expected);
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 5);
}

TEST_F(CrawlRunTest, ThePageLimitCountsEveryResult) {
  site.page("/", {"/a", "/b", "/c", "/d"});
  Profile profile = harness.crawlProfile({"/"});
  profile.Crawl.MaxPages = 3;
  profile.Sitemap.MaxPages = 100;  // not the crawl's bound
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId).size(), 3u);
  Json end = harness.expectFinished(runId, kStatusLimitReached, "run:complete");
  EXPECT_EQ(end["summary"]["total_checked"], 3);
  EXPECT_EQ(site.hits("/c"), 0);
}

TEST_F(CrawlRunTest, ThePageLimitIsReachedAlsoWhenTheLastCheckEmptiesTheQueue) {
  site.page("/", {"/a", "/b"}).page("/a").page("/b");
  Profile profile = harness.crawlProfile({"/"});
  profile.Crawl.MaxPages = 3;
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId).size(), 3u);
  harness.expectFinished(runId, kStatusLimitReached, "run:complete");

  profile.Crawl.MaxPages = 4;
  runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.latestHistory().ExecutionStatus, kStatusCompleted);
}

TEST_F(CrawlRunTest, ABlockedStartPageStopsTheRunWhenAsked) {
  site.file("/", TestSite::pageHtml({"/a"}), "text/html", 403);
  site.page("/a");
  Profile profile = harness.crawlProfile({"/"});
  profile.Check.StopOnBlocked = true;
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{Row{"/", "", 0, kInternalHTML, kLabelBlocked, true}}));
  Json end = harness.expectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "blocked (403) at " + site.url("/"));
  EXPECT_EQ(end["blocked_url"], site.url("/"));
  EXPECT_EQ(end["summary"]["errors_internal"]["blocked"], 1);

  profile.Check.StopOnBlocked = false;
  runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId).size(), 1u) << "a blocked page is not expanded";
  EXPECT_EQ(harness.latestHistory().ExecutionStatus, kStatusCompleted);
}

TEST_F(CrawlRunTest, ABlockedLinkTargetStopsTheRunAfterItWasRecorded) {
  site.page("/", {"/busy", "/after"}).status("/busy", 429).page("/after");
  Profile profile = harness.crawlProfile({"/"});
  profile.Check.StopOnBlocked = true;
  std::string runId = harness.runCrawl(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{page("/", "", 0), Row{"/busy", "/", 1, kInternalResource, kLabelBlocked, false}}));
  Json end = harness.expectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "blocked (429) at " + site.url("/busy"));
  EXPECT_EQ(site.hits("/after"), 0);
}

TEST_F(CrawlRunTest, AStopDuringARequestDiscardsItsResult) {
  CancelSource run;
  site.page("/", {"/a", "/slow", "/b"}).page("/a").page("/b");
  site.handle("/slow", [&run](const httplib::Request&, httplib::Response& response) {
    run.cancel();
    response.set_content(TestSite::pageHtml({}), "text/html");
  });
  std::string runId = harness.runCrawl(harness.crawlProfile({"/"}), run.token());
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), page("/a", "/", 1)}));
  Json end = harness.expectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "手動停止");
  EXPECT_FALSE(end.contains("blocked_url"));
  EXPECT_EQ(site.hits("/b"), 0);
}

TEST_F(CrawlRunTest, ARunCancelledBeforeItStartsChecksNothing) {
  site.robots("User-agent: *\nDisallow: /x\n").page("/");
  CancelSource run;
  run.cancel();
  Profile profile = harness.crawlProfile({"/"});
  profile.Check.RespectRobots = true;
  std::string runId = harness.runCrawl(profile, run.token());
  EXPECT_TRUE(harness.storedRows(runId).empty());
  harness.expectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_TRUE(site.requests().empty());
}

TEST_F(CrawlRunTest, StartURLsThatDoNotNormaliseAreDropped) {
  Profile profile = harness.crawlProfile({});
  profile.Crawl.StartURLs = TextList{"example.com", "ftp://127.0.0.1/"};
  std::string runId = harness.runCrawl(profile);
  EXPECT_TRUE(harness.storedRows(runId).empty());
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["start_url"], "example.com");
  EXPECT_TRUE(harness.rateLimiter.waits.empty());
}

TEST_F(CrawlRunTest, UnreachableTargetsBecomeTimeoutResults) {
  int port;
  {
    TestSite gone;
    port = gone.port();
  }
  std::string unreachable = "http://127.0.0.1:" + std::to_string(port) + "/x";
  site.page("/", {unreachable});
  std::string runId = harness.runCrawl(harness.crawlProfile({"/"}));
  EXPECT_EQ(harness.storedRows(runId), (Rows{page("/", "", 0), Row{unreachable, "/", 1, "", kLabelTimeout, false}}));
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["errors_external"]["timeout"], 1);
}

TEST_F(CrawlRunTest, ReportsAreLeftOutWhenSwitchedOff) {
  site.page("/");
  Profile profile = harness.crawlProfile({"/"});
  profile.Output.CSV = false;
  std::string runId = harness.runCrawl(profile);
  Json end = harness.expectEvents(runId, "run:complete");
  EXPECT_EQ(end["saved_files"], Json::array());
  EXPECT_FALSE(harness.latestHistory().SavedFiles.isSet());
  EXPECT_FALSE(std::filesystem::exists(harness.reportDir()));
}

}  // namespace
}  // namespace qm
