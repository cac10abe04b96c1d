/*
 * Drives CrawlEngine end to end through a RunHarness, which serves a loopback TestSite, runs crawl
 * profiles and reads back stored rows, emitted events, run history and reports. The tests cover
 * depth, de-duplication, stored references, progress events, exclusions, robots rules, external
 * and resource links, the link and page limits, blocked targets, cancellation, start URLs that
 * fail to normalise, unreachable hosts, redirects and switching reports off. Rows are compared
 * with the site's short paths.
 */
#include "engine/crawl_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unordered_map>

#include "base/file_io.h"
#include "support/run_harness.h"

namespace qm {
namespace {

using testing::Row;
using Rows = std::vector<Row>;

// The fixture's helpers build expected rows. The last Row field is whether the result is a crawl
// target, which the engine sets only for internal HTML.
class CrawlRunTest : public ::testing::Test {
 protected:
  TestSite& site_ = harness_.Site;
  testing::RunHarness harness_;

  // An internal page is an internal HTML crawl target; an external page is external HTML and never
  // a crawl target. Both are labelled ok.
  Row page(const std::string& target, const std::string& source, int64_t depth, bool internal = true) const {
    return Row{target, source, depth, internal ? kInternalHTML : kExternalHTML, kLabelOK, internal};
  }
  // Resources are never crawl targets, and the label defaults to ok.
  static Row resource(const std::string& target, const std::string& source, int64_t depth,
                      const std::string& label = kLabelOK) {
    return Row{target, source, depth, kInternalResource, label, false};
  }
};

// With MaxDepth 1 only depth-0 pages are expanded. /a is checked at depth 1 but its link /b is
// never requested. The missing target is recorded as an internal resource labelled 404.
// links_found 2 counts only the start page's links, and total_checked 3 counts every result.
TEST_F(CrawlRunTest, DepthOneExpandsOnlyTheStartPages) {
  site_.Page("/", {"/a", "/missing"}).Page("/a", {"/b"}).Page("/b", {"/c"});
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Crawl.MaxDepth = 1;
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{page("/", "", 0), page("/a", "/", 1), resource("/missing", "/", 1, kLabel404)}));
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 2);
  EXPECT_EQ(end["summary"]["total_checked"], 3);
  EXPECT_EQ(end["summary"]["errors_internal"]["not_found"], 1);
  EXPECT_EQ(site_.Hits("/b"), 0);
}

TEST_F(CrawlRunTest, AnyOtherDepthSettingCrawlsTwoLevels) {
  site_.Page("/", {"/a"}).Page("/a", {"/b"}).Page("/b", {"/c"});
  // 2, 0, 3 and -1 all yield the same two levels: /b is checked at depth 2, and its link /c is
  // never requested.
  for (int64_t depth : {2, 0, 3, -1}) {
    Profile profile = harness_.CrawlProfile({"/"});
    profile.Crawl.MaxDepth = depth;
    std::string runId = harness_.RunCrawl(profile);
    EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), page("/a", "/", 1), page("/b", "/a", 2)}))
        << "max_depth " << depth;
    EXPECT_EQ(harness_.LatestHistory().ExecutionStatus, kStatusCompleted);
  }
  EXPECT_EQ(site_.Hits("/c"), 0);
}

TEST_F(CrawlRunTest, ATargetLinkedFromSeveralPagesIsCheckedOnceFromItsFirstSource) {
  // "/a#top" ends up as the same URL as /a, and "/shared/" as the same URL as /shared. "/A"
  // differs in case and is checked on its own, as a 404. The doubled start URL and /b's link back
  // to "/" add no row. /shared keeps /a as its source, its first discoverer, and is requested
  // once.
  site_.Page("/", {"/a", "/b", "/a#top", "/A"}).Page("/a", {"/shared", "/shared/"}).Page("/b", {"/shared", "/"});
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/", "/"}));
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{page("/", "", 0), page("/a", "/", 1), page("/b", "/", 1), resource("/A", "/", 1, kLabel404),
                  resource("/shared", "/a", 2, kLabel404)}));
  EXPECT_EQ(site_.Hits("/shared"), 1);
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  // 4 + 2 + 2 are the links of the three expanded pages before de-duplication.
  EXPECT_EQ(end["summary"]["links_found"], 4 + 2 + 2) << "counted before de-duplication";
}

// Every (page, link text) pair that links to a URL is stored with the run, and the
// result carries the text of the first; the problem report counts them all.
TEST_F(CrawlRunTest, EveryReferenceIsStoredWithItsLinkText) {
  // The link text is the anchor's whitespace-collapsed text, nested elements included ("  Gone
  // <b>page</b>" gives "Gone page"). An image-only link takes the alt text with its entity
  // decoded, and an empty link takes its title.
  site_.HTML("/", R"(<a href=/a>Alpha</a><a href=/b>Beta</a><a href="/missing">  Gone <b>page</b></a>)")
      .HTML(
          "/a",
          R"(<a href=/missing>Missing</a><p><a href=/missing>Missing</a><a href=/missing><img alt="Logo &amp; name"></a>)")
      .HTML("/b", R"(<a href=/missing>Gone page</a><a href=/ title="Home page"></a>)");
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/"}));
  harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");

  // Keyed by short path. The start page has empty anchor text because it was not reached through a
  // link; /b's later link to it does not change that.
  std::map<std::string, std::string> anchors;
  for (const CheckResult& result : harness_.StoredResults(runId))
    anchors[harness_.Shorten(result.TargetURL)] = result.AnchorText;
  EXPECT_EQ(anchors, (std::map<std::string, std::string>{
                         {"/", ""}, {"/a", "Alpha"}, {"/b", "Beta"}, {"/missing", "Gone page"}}));

  // References come in discovery order: the start page's, then /a's in document order, then /b's.
  // /a's two identical "Missing" links are one pair, so the total is 4.
  Result<ReferencePage> missing = harness_.ResultStore.GetReferences(runId, site_.URL("/missing"), 0, 100);
  ASSERT_TRUE(missing) << missing.error().Message();
  EXPECT_EQ(missing->Total, 4);
  EXPECT_EQ(missing->References, (std::vector<LinkReference>{{site_.URL("/"), "Gone page"},
                                                             {site_.URL("/a"), "Missing"},
                                                             {site_.URL("/a"), "Logo & name"},
                                                             {site_.URL("/b"), "Gone page"}}));
  Result<ReferencePage> start = harness_.ResultStore.GetReferences(runId, site_.URL("/"), 0, 100);
  ASSERT_TRUE(start);
  // A start URL gets references too, once a page links back to it, here through the title
  // attribute.
  EXPECT_EQ(start->References, (std::vector<LinkReference>{{site_.URL("/b"), "Home page"}}));
  // Offset 1 and limit 2 take the middle two references, while Total still counts all 4.
  Result<ReferencePage> second = harness_.ResultStore.GetReferences(runId, site_.URL("/missing"), 1, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Total, 4);
  EXPECT_EQ(second->References,
            (std::vector<LinkReference>{{site_.URL("/a"), "Missing"}, {site_.URL("/a"), "Logo & name"}}));

  Result<std::string> report = readWholeFile(harness_.LatestHistory().SavedFiles[0]);
  ASSERT_TRUE(report);
  // The CSV row for the missing URL holds 404 twice and then the reference count 4.
  EXPECT_NE(report->find(site_.URL("/missing") + ",404,404,4,"), std::string::npos) << *report;
}

// A URL keeps its first 100 references and the true count of all of them.
TEST_F(CrawlRunTest, ReferencesAreCappedWithTheirTrueCount) {
  // Every one of the 150 links has its own text, so each forms a distinct pair and the cap alone
  // limits the stored list. GetLinkTotals still reports the full count.
  std::string html;
  for (int i = 0; i < 150; ++i) html += "<a href=/x>link " + std::to_string(i) + "</a>";
  site_.HTML("/", html).Page("/x");
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/"}));
  Result<ReferencePage> x = harness_.ResultStore.GetReferences(runId, site_.URL("/x"), 0, 1000);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->Total, 150);
  ASSERT_EQ(x->References.size(), kMaxReferencesPerURL);
  EXPECT_EQ(x->References.front().LinkText, "link 0");
  EXPECT_EQ(x->References.back().LinkText, "link 99");
  Result<LinkTotals> totals = harness_.ResultStore.GetLinkTotals(runId);
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->ReferenceCounts, (std::unordered_map<std::string, int64_t>{{site_.URL("/x"), 150}}));
}

TEST_F(CrawlRunTest, ProgressCountsLinksOfPagesAlreadyExpanded) {
  site_.Page("/", {"/a", "/b", "mailto:x@h", "ftp://h/file", "http://[bad"}).Page("/a").Page("/b");
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/"}));
  std::vector<testing::RecordingEmitter::Event> events = harness_.Emitter.Events();
  // Three pages give one announcement and one result event each, plus the end event: seven.
  ASSERT_EQ(events.size(), 7u);
  // Each check is announced before its request, then counted with its result.
  EXPECT_EQ(events[0].Name, "run:checking");
  EXPECT_EQ(events[0].Payload, Json({{"run_id", runId}, {"url", site_.URL("/")}}));
  // The payload's counters already include this result, and it carries the result's target,
  // source, label and detail. Links are 0 because the page is expanded only after its result is
  // recorded.
  EXPECT_EQ(events[1].Payload.dump(),
            Json({{"run_id", runId},
                  {"pages_checked", 1},
                  {"resources_checked", 0},
                  {"links_found", 0},
                  {"problem_urls", 0},
                  {"current_url", site_.URL("/")},
                  {"result",
                   {{"target_url", site_.URL("/")}, {"source_url", ""}, {"result", "ok"}, {"result_detail", "200"}}}})
                .dump());
  std::erase_if(events, [](const auto& event) { return event.Name == "run:checking"; });
  // mailto: never reaches the engine; the two that do not normalise still count.
  EXPECT_EQ(events[1].Payload["links_found"], 4);
  // After the checking events are removed, events[1] is the progress event for /a and events[2]
  // the one for /b.
  EXPECT_EQ(events[2].Payload["pages_checked"], 3);
}

TEST_F(CrawlRunTest, ExclusionsSkipTargetsWithoutResultOrRequest) {
  // The "admin" entry excludes /admin and /administrator/x alike. The full-URL entry excludes
  // /private/x and /privateer, "/blog" excludes the start URL /blog/start, and ".PDF" matches
  // a.pdf despite the case. The request list proves that excluded targets cost no request.
  site_.Page("/", {"/admin", "/administrator/x", "/files/a.pdf", "/ok", "/private/x", "/privateer"});
  site_.Page("/ok");
  Profile profile = harness_.CrawlProfile({"/", "/blog/start"});
  profile.Exclude.Paths = TextList{"admin", site_.URL("/private"), "/blog"};
  profile.Exclude.Extensions = TextList{".PDF"};
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), page("/ok", "/", 1)}));
  EXPECT_EQ(site_.Requests(), (std::vector<std::string>{"/", "/ok"}));
  harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
}

TEST_F(CrawlRunTest, RobotsRulesOfTheStartHostsApplyWhenRespected) {
  // "Disallow: /private" keeps out /private/x and /privateer alike. robots.txt is requested first,
  // before the start page. Each of the two checks waits the profile interval, and the robots fetch
  // gets no wait.
  site_.Robots("User-agent: *\nDisallow: /private\nCrawl-delay: 2\n");
  site_.Page("/", {"/private/x", "/privateer", "/public"}).Page("/public");
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Check.RespectRobots = true;
  profile.Request.IntervalSeconds = 0.5;
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), page("/public", "/", 1)}));
  EXPECT_EQ(site_.Requests(), (std::vector<std::string>{"/robots.txt", "/", "/public"}));
  EXPECT_EQ(harness_.RateLimiter.Waits, (std::vector<double>{0.5, 0.5})) << "the crawl-delay does not count";

  profile.Check.RespectRobots = false;
  runId = harness_.RunCrawl(profile);
  // Without robots rules all four targets are checked: /, /private/x, /privateer and /public.
  EXPECT_EQ(harness_.StoredRows(runId).size(), 4u);
  EXPECT_EQ(site_.Hits("/robots.txt"), 1) << "read only when respected";
}

TEST_F(CrawlRunTest, RulesOfHostsReadByEarlierRunsStillApply) {
  // The first run reads the other site's rules, which disallow everything, so its start page is
  // left unchecked. The second run fetches only its own origin's rules, yet the test expects the
  // other site's rules to still hold, so its /x is never requested.
  TestSite other;
  other.Robots("User-agent: *\nDisallow: /\n");
  site_.Robots("User-agent: *\nDisallow: /nothing\n");
  site_.Page("/", {other.URL("/x")});
  Profile first = harness_.CrawlProfile({});
  first.Crawl.StartURLs = TextList{other.URL("/")};
  first.Check.RespectRobots = true;
  harness_.RunCrawl(first);

  Profile second = harness_.CrawlProfile({"/"});
  second.Check.RespectRobots = true;
  std::string runId = harness_.RunCrawl(second);
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0)}));
  EXPECT_EQ(other.Hits("/x"), 0);
}

TEST_F(CrawlRunTest, ExternalTargetsAreCheckedOnlyWhenAskedAndNeverExpanded) {
  // "localhost" reaches the same loopback site under a host name that is not allowed.
  std::string external = "http://localhost:" + std::to_string(site_.Port()) + "/ext";
  // Without ExternalLinks the external link is dropped before any request. With it, the external
  // page is checked at depth 1 as external HTML, in link order before /a, but is never expanded.
  site_.Page("/", {external, "/a"}).Page("/a").Page("/ext", {"/from-external"});
  Profile profile = harness_.CrawlProfile({"/"});
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), page("/a", "/", 1)}));

  profile.Check.ExternalLinks = true;
  runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), page(external, "/", 1, false), page("/a", "/", 1)}));
  EXPECT_EQ(site_.Hits("/from-external"), 0);
}

TEST_F(CrawlRunTest, NoAllowedHostsMakeTheStartPageExternal) {
  site_.Page("/", {"/a"});
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Crawl.AllowHosts = TextList{};
  profile.Check.ExternalLinks = true;
  std::string runId = harness_.RunCrawl(profile);
  // With an empty allow list even the start host is external: the start page is checked as
  // external HTML and nothing is expanded.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0, false)}));
}

TEST_F(CrawlRunTest, ResourceLinksAreCheckedWhenAskedAndPageLinksAlways) {
  site_.HTML("/",
             "<a href='/doc.pdf'>doc</a><img src='/logo.png'><script src='/app.js'></script>"
             "<link rel='canonical' href='/canon'>");
  site_.File("/doc.pdf", "%PDF-1.4", "application/pdf");
  site_.File("/logo.png", "png", "image/png");
  site_.File("/app.js", "1", "text/javascript");
  site_.Page("/canon", {"/deep"}).Page("/deep");
  Profile profile = harness_.CrawlProfile({"/"});
  std::string runId = harness_.RunCrawl(profile);
  // Without NonHTMLResources only anchor links are taken, so /doc.pdf is checked and the img,
  // script and link tags are not. With the option, all three are taken, and /canon is HTML and
  // expands to /deep at depth 2. links_found 2 is /doc.pdf and /deep.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), resource("/doc.pdf", "/", 1)}));

  profile.Check.NonHTMLResources = true;
  runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{page("/", "", 0), resource("/doc.pdf", "/", 1), resource("/logo.png", "/", 1),
                  resource("/app.js", "/", 1), page("/canon", "/", 1), page("/deep", "/canon", 2)}));
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 2) << "resource links are not counted";
  EXPECT_EQ(end["summary"]["resources_checked"], 3);
}

// MaxLinksPerPage caps the anchor list and the image list separately: 5 of 8 links and 5 of 7
// images. links_found counts only the capped anchor list. Every target is unknown to the site and
// comes back as a 404 resource.
TEST_F(CrawlRunTest, TheLinkLimitAppliesToEachListOfAPage) {
  std::vector<std::string> links;
  std::vector<std::string> images;
  for (int i = 0; i < 8; ++i) links.push_back("/l" + std::to_string(i));
  for (int i = 0; i < 7; ++i) images.push_back("/i" + std::to_string(i));
  site_.Page("/", links, images);
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Check.MaxLinksPerPage = 5;
  profile.Check.NonHTMLResources = true;
  std::string runId = harness_.RunCrawl(profile);
  Rows expected{page("/", "", 0)};
  for (int i = 0; i < 5; ++i) expected.push_back(resource("/l" + std::to_string(i), "/", 1, kLabel404));
  for (int i = 0; i < 5; ++i) expected.push_back(resource("/i" + std::to_string(i), "/", 1, kLabel404));
  EXPECT_EQ(harness_.StoredRows(runId), expected);
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 5);
}

TEST_F(CrawlRunTest, ThePageLimitCountsEveryResult) {
  // Three results, /, /a and /b, reach the limit, so /c is never requested and the status is limit
  // reached.
  site_.Page("/", {"/a", "/b", "/c", "/d"});
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Crawl.MaxPages = 3;
  profile.Sitemap.MaxPages = 100;  // not the crawl's bound
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId).size(), 3u);
  Json end = harness_.ExpectFinished(runId, kStatusLimitReached, "run:complete");
  EXPECT_EQ(end["summary"]["total_checked"], 3);
  EXPECT_EQ(site_.Hits("/c"), 0);
}

TEST_F(CrawlRunTest, ThePageLimitIsReachedAlsoWhenTheLastCheckEmptiesTheQueue) {
  // The limit test follows each check and comes before the empty-queue test, so the third result
  // ends the run as limit reached even though the queue is then empty. With a limit of 4 the queue
  // empties first and the run completes.
  site_.Page("/", {"/a", "/b"}).Page("/a").Page("/b");
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Crawl.MaxPages = 3;
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId).size(), 3u);
  harness_.ExpectFinished(runId, kStatusLimitReached, "run:complete");

  profile.Crawl.MaxPages = 4;
  runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.LatestHistory().ExecutionStatus, kStatusCompleted);
}

TEST_F(CrawlRunTest, ABlockedStartPageStopsTheRunWhenAsked) {
  // A 403 start page is labelled blocked but stays an internal HTML crawl target. With
  // StopOnBlocked the run ends as stopped-blocked, naming the status and URL in stop_reason and in
  // blocked_url.
  site_.File("/", TestSite::PageHTML({"/a"}), "text/html", 403);
  site_.Page("/a");
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Check.StopOnBlocked = true;
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{Row{"/", "", 0, kInternalHTML, kLabelBlocked, true}}));
  Json end = harness_.ExpectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "blocked (403) at " + site_.URL("/"));
  EXPECT_EQ(end["blocked_url"], site_.URL("/"));
  EXPECT_EQ(end["summary"]["errors_internal"]["blocked"], 1);

  profile.Check.StopOnBlocked = false;
  runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId).size(), 1u) << "a blocked page is not expanded";
  EXPECT_EQ(harness_.LatestHistory().ExecutionStatus, kStatusCompleted);
}

TEST_F(CrawlRunTest, ABlockedLinkTargetStopsTheRunAfterItWasRecorded) {
  // A 429 is blocked too. Its row is stored before the run stops, as an internal resource, and the
  // next queued target is never requested.
  site_.Page("/", {"/busy", "/after"}).Status("/busy", 429).Page("/after");
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Check.StopOnBlocked = true;
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{page("/", "", 0), Row{"/busy", "/", 1, kInternalResource, kLabelBlocked, false}}));
  Json end = harness_.ExpectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "blocked (429) at " + site_.URL("/busy"));
  EXPECT_EQ(site_.Hits("/after"), 0);
}

TEST_F(CrawlRunTest, AStopDuringARequestDiscardsItsResult) {
  CancelSource run;
  site_.Page("/", {"/a", "/slow", "/b"}).Page("/a").Page("/b");
  // The handler cancels the run while /slow's request is in flight. /slow's result is dropped, the
  // queued /b is never requested and the end event has no blocked_url.
  site_.Handle("/slow", [&run](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    run.Cancel();
    response.SetContent(TestSite::PageHTML({}), "text/html");
  });
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/"}), run.Token());
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), page("/a", "/", 1)}));
  Json end = harness_.ExpectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "手動停止");
  EXPECT_FALSE(end.contains("blocked_url"));
  EXPECT_EQ(site_.Hits("/b"), 0);
}

// The run is cancelled before it starts, so not even robots.txt is requested: there are no rows
// and no requests, and the run ends as stopped manually.
TEST_F(CrawlRunTest, ARunCancelledBeforeItStartsChecksNothing) {
  site_.Robots("User-agent: *\nDisallow: /x\n").Page("/");
  CancelSource run;
  run.Cancel();
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Check.RespectRobots = true;
  std::string runId = harness_.RunCrawl(profile, run.Token());
  EXPECT_TRUE(harness_.StoredRows(runId).empty());
  harness_.ExpectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_TRUE(site_.Requests().empty());
}

// A host without a scheme and an ftp URL both fail to normalise, so nothing is checked and no wait
// happens. The summary's start_url still shows the first entry as written.
TEST_F(CrawlRunTest, StartURLsThatDoNotNormaliseAreDropped) {
  Profile profile = harness_.CrawlProfile({});
  profile.Crawl.StartURLs = TextList{"example.com", "ftp://127.0.0.1/"};
  std::string runId = harness_.RunCrawl(profile);
  EXPECT_TRUE(harness_.StoredRows(runId).empty());
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["start_url"], "example.com");
  EXPECT_TRUE(harness_.RateLimiter.Waits.empty());
}

TEST_F(CrawlRunTest, UnreachableTargetsBecomeTimeoutResults) {
  // The port of a TestSite that has already been destroyed serves nothing.
  int port;
  {
    TestSite gone;
    port = gone.Port();
  }
  std::string unreachable = "http://127.0.0.1:" + std::to_string(port) + "/x";
  site_.Page("/", {unreachable});
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/"}));
  // The failed connection becomes a timeout result with an empty URL type and no crawl-target
  // flag, counted under the external errors.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/", "", 0), Row{unreachable, "/", 1, "", kLabelTimeout, false}}));
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["errors_external"]["timeout"], 1);
}

// A page reached through a redirect is read as the page it was redirected to: its relative
// links lead where a browser takes them, and the linking page is the address checked.
TEST_F(CrawlRunTest, RelativeLinksOfARedirectedPageResolveAgainstItsFinalAddress) {
  // "intro" resolves against /docs/ to /docs/intro. Resolving against /docs would give /intro,
  // which is never hit. The checked row keeps /docs as its target, and the child keeps /docs as
  // its source.
  site_.Redirect("/docs", "/docs/", 301).Page("/docs/", {"intro"}).Page("/docs/intro");
  std::string runId = harness_.RunCrawl(harness_.CrawlProfile({"/docs"}));
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{page("/docs", "", 0), page("/docs/intro", "/docs", 1)}));
  EXPECT_EQ(site_.Hits("/intro"), 0);
}

// With CSV off the end event lists no files, the history leaves SavedFiles unset and the report
// directory is never created.
TEST_F(CrawlRunTest, ReportsAreLeftOutWhenSwitchedOff) {
  site_.Page("/");
  Profile profile = harness_.CrawlProfile({"/"});
  profile.Output.CSV = false;
  std::string runId = harness_.RunCrawl(profile);
  Json end = harness_.ExpectEvents(runId, "run:complete");
  EXPECT_EQ(end["saved_files"], Json::array());
  EXPECT_FALSE(harness_.LatestHistory().SavedFiles.IsSet());
  EXPECT_FALSE(std::filesystem::exists(harness_.ReportDir()));
}

}  // namespace
}  // namespace qm
