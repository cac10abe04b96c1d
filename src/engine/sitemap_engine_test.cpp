/*
 * Runs whole sitemap runs against a local test site through the run harness and checks what each
 * run leaves behind: the stored rows, how often the site saw each path, the recorded pauses and
 * the end event. Each test serves sitemaps and pages, runs one or more sitemap runs, then compares
 * rows built by listed() and linked(). Together the expected row lists pin the engine's order: one
 * listed page, then the new link targets found on it, then the next listed page.
 */
#include "engine/sitemap_engine.h"

#include <gtest/gtest.h>

#include "support/run_harness.h"

namespace qm {
namespace {

using testing::Row;
using Rows = std::vector<Row>;

class SitemapRunTest : public ::testing::Test {
 protected:
  TestSite& site_ = harness_.Site;
  testing::RunHarness harness_;

  // A page the sitemap lists, and a link target found on `source`.
  static Row listed(const std::string& target, const std::string& type = kInternalHTML,
                    const std::string& label = kLabelOK) {
    // A listed page has no linking page, so its source is empty, and it is always a crawl target;
    // depth stays 0 because the sitemap engine never follows links.
    return Row{target, "", 0, type, label, true};
  }
  static Row linked(const std::string& target, const std::string& source, const std::string& type = kInternalHTML,
                    const std::string& label = kLabelOK) {
    // A link target keeps the listed page as its source and is never a crawl target, since its own
    // links are not read.
    return Row{target, source, 0, type, label, false};
  }
  // Sitemaps list absolute addresses, so paths are turned into full URLs on the test site before
  // they go into a sitemap.
  std::vector<std::string> urls(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    for (const std::string& path : paths) out.push_back(site_.URL(path));
    return out;
  }
};

TEST_F(SitemapRunTest, ChecksEachListedPageAndThenItsLinks) {
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/gone", "/logo.png", "/p2"}));
  site_.HTML("/p1", TestSite::PageHTML({"/a", "/missing", "/a"}, {"/i.png"}));
  site_.Page("/a", {"/never-followed"});
  site_.File("/logo.png", "png", "image/png");
  site_.Page("/p2", {"/a", "/p1", "/b"}).Page("/b");
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  std::string runId = harness_.RunSitemap(profile);
  // Trace: /p1 yields /a and /missing, and the second /a is already visited; /i.png is skipped
  // because resource links are off. /gone and /logo.png are not HTML, so no links are read from
  // them. /p2 links /a and /p1, both already visited, so only /b is new: seven rows in all.
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{listed("/p1"), linked("/a", "/p1"), linked("/missing", "/p1", kInternalResource, kLabel404),
                  listed("/gone", kInternalResource, kLabel404), listed("/logo.png", kInternalResource), listed("/p2"),
                  linked("/b", "/p2")}));
  EXPECT_EQ(site_.Hits("/never-followed"), 0);
  EXPECT_EQ(site_.Hits("/i.png"), 0) << "resource links only when asked";
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  // Six is the three page links on /p1 plus the three on /p2, duplicates included; the image link
  // on /p1 adds nothing.
  EXPECT_EQ(end["summary"]["links_found"], 6);
  EXPECT_EQ(end["summary"]["start_url"], site_.URL("/sitemap.xml"));
  // One check per stored row and one pause before each check gives seven; reading a plain sitemap
  // with no children adds no pause.
  EXPECT_EQ(harness_.RateLimiter.Waits.size(), 7u) << "a pause before every check";

  // A link target checked once has every page that links to it as a reference;
  // a listed page linked from another page has that page.
  Result<ReferencePage> a = harness_.ResultStore.GetReferences(runId, site_.URL("/a"), 0, 10);
  ASSERT_TRUE(a);
  // /p1 links /a twice but appears once; /p2 appears as well even though /a was not checked again
  // from it.
  EXPECT_EQ(a->References, (std::vector<LinkReference>{{site_.URL("/p1"), "link"}, {site_.URL("/p2"), "link"}}));
  Result<ReferencePage> p1 = harness_.ResultStore.GetReferences(runId, site_.URL("/p1"), 0, 10);
  ASSERT_TRUE(p1);
  // The only reference to /p1 is the link on /p2; being listed in the sitemap adds none.
  EXPECT_EQ(p1->Total, 1);
  EXPECT_EQ(harness_.StoredResults(runId).at(1).AnchorText, "link");
  EXPECT_EQ(harness_.StoredResults(runId).at(0).AnchorText, "") << "a listed page has no link of its own";
}

TEST_F(SitemapRunTest, ListedPagesAreCheckedAsListedEvenTwice) {
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/a", "/p1", "/p1/"}));
  site_.Page("/p1", {"/a"}).Page("/a", {"/p1"});
  site_.Page("/p1/");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"));
  // Listed addresses bypass the visited set: /a and /p1 are checked again when listed, and /p1/
  // stays apart from /p1. The second /p1 adds no link row because /a was visited by then.
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{listed("/p1"), linked("/a", "/p1"), listed("/a"), listed("/p1"), listed("/p1/")}));
  EXPECT_EQ(harness_.LatestHistory().PagesChecked, 5);
}

TEST_F(SitemapRunTest, ExclusionsAndRobotsDoNotApply) {
  site_.Robots("User-agent: *\nDisallow: /\n");
  site_.Sitemap("/sitemap.xml", urls({"/admin/page"}));
  site_.Page("/admin/page", {"/admin/other.pdf"});
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  profile.Check.RespectRobots = true;
  profile.Exclude.Paths = TextList{"/admin"};
  profile.Exclude.Extensions = TextList{".pdf"};
  std::string runId = harness_.RunSitemap(profile);
  // The page and its .pdf link are both checked although robots.txt disallows everything and both
  // match the exclusions, and robots.txt is never requested.
  EXPECT_EQ(harness_.StoredRows(runId).size(), 2u);
  EXPECT_EQ(site_.Hits("/robots.txt"), 0);
}

TEST_F(SitemapRunTest, ResourceLinksWhenAskedWithoutCountingThem) {
  site_.Sitemap("/sitemap.xml", urls({"/p"}));
  site_.HTML("/p", TestSite::PageHTML({"/a"}, {"/i.png", "/i.png"}));
  site_.Page("/a");
  site_.File("/i.png", "png", "image/png");
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  profile.Check.NonHTMLResources = true;
  std::string runId = harness_.RunSitemap(profile);
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{listed("/p"), linked("/a", "/p"), linked("/i.png", "/p", kInternalResource)}));
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  // Only the page link /a is counted as found; the two image links are not.
  EXPECT_EQ(end["summary"]["links_found"], 1);
}

TEST_F(SitemapRunTest, ATargetLinkedFromSeveralPagesIsCheckedOnceFromTheFirst) {
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site_.Page("/p1", {"/shared"}).Page("/p2", {"/shared#x", "/shared"}).Page("/shared");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"));
  // "/shared#x" and "/shared" count as one target, so /p2 only adds references, and the target is
  // fetched once.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed("/p1"), linked("/shared", "/p1"), listed("/p2")}));
  EXPECT_EQ(site_.Hits("/shared"), 1);
}

TEST_F(SitemapRunTest, PagesOnOtherHostsHaveTheirLinksChecked) {
  std::string externalPage = "http://localhost:" + std::to_string(site_.Port()) + "/ext";
  std::string externalLink = "http://localhost:" + std::to_string(site_.Port()) + "/elsewhere";
  site_.Sitemap("/sitemap.xml", {externalPage});
  site_.Page("/ext", {"/internal", externalLink}).Page("/internal").Page("/elsewhere");
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  std::string runId = harness_.RunSitemap(profile);
  // Relative links resolve against the listed page, so "/internal" is on localhost too.
  std::string internalOnExternal = "http://localhost:" + std::to_string(site_.Port()) + "/internal";
  // The test site's host is the only allowed one, so the page on "localhost" is external; its
  // links are read but skipped, external links being off.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed(externalPage, kExternalHTML)}));

  // Host matching ignores case: "LocalHost" makes the listed page and both its links internal, so
  // both links are checked.
  profile.Crawl.AllowHosts = TextList{"LocalHost"};
  runId = harness_.RunSitemap(profile);
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{listed(externalPage), linked(internalOnExternal, externalPage), linked(externalLink, externalPage)}));

  profile.Crawl.AllowHosts = TextList{};
  profile.Check.ExternalLinks = true;
  runId = harness_.RunSitemap(profile);
  // With no allowed host and external links on, every address is external, yet all are still
  // checked.
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{listed(externalPage, kExternalHTML), linked(internalOnExternal, externalPage, kExternalHTML),
                  linked(externalLink, externalPage, kExternalHTML)}));
}

TEST_F(SitemapRunTest, ThePageLimitIsTestedAfterAPageAndAllItsLinks) {
  std::vector<std::string> links;
  for (int i = 0; i < 12; ++i) links.push_back("/l" + std::to_string(i));
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site_.Page("/p1", links);
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  profile.Sitemap.MaxPages = 5;
  profile.Crawl.MaxPages = 1000;  // not the sitemap's bound
  std::string runId = harness_.RunSitemap(profile);
  // The limit of 5 is tested only after /p1 and all 12 of its links, so 13 results are stored
  // before the run ends as limit reached.
  EXPECT_EQ(harness_.StoredRows(runId).size(), 13u);
  Json end = harness_.ExpectFinished(runId, kStatusLimitReached, "run:complete");
  EXPECT_EQ(end["summary"]["total_checked"], 13);
  EXPECT_EQ(site_.Hits("/p2"), 0);
}

TEST_F(SitemapRunTest, AnIndexIsReadUpToTheLimitAndTheListCutToIt) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  for (int i = 0; i < 30; ++i) first.push_back(site_.URL("/a" + std::to_string(i)));
  for (int i = 0; i < 30; ++i) second.push_back(site_.URL("/b" + std::to_string(i)));
  site_.SitemapIndex("/index.xml", urls({"/one.xml", "/two.xml", "/three.xml"}));
  site_.Sitemap("/one.xml", first).Sitemap("/two.xml", second);
  site_.Sitemap("/three.xml", urls({"/c"}));
  Profile profile = harness_.SitemapProfile("/index.xml");
  profile.Sitemap.MaxPages = 40;
  std::string runId = harness_.RunSitemap(profile);
  std::vector<CheckResult> results = harness_.StoredResults(runId);
  // The reader stops at 40 addresses: all 30 from /one.xml and the first 10 of /two.xml, so
  // /three.xml is never fetched.
  ASSERT_EQ(results.size(), 40u);
  // Index 29 is the last address of the first child and index 39 the tenth of the second, which
  // shows the list keeps sitemap order.
  EXPECT_EQ(results[29].TargetURL, site_.URL("/a29"));
  EXPECT_EQ(results[39].TargetURL, site_.URL("/b9"));
  EXPECT_EQ(site_.Hits("/b10"), 0);
  EXPECT_EQ(site_.Hits("/three.xml"), 0);
  harness_.ExpectFinished(runId, kStatusLimitReached, "run:complete");
}

TEST_F(SitemapRunTest, FailedChildSitemapsAreProblemsAndTheRunGoesOn) {
  site_.SitemapIndex("/index.xml", urls({"/broken.xml", "/one.xml", "/missing.xml"}));
  site_.Status("/broken.xml", 500).Status("/missing.xml", 404);
  site_.Sitemap("/one.xml", urls({"/p"}));
  site_.Page("/p");
  Profile profile = harness_.SitemapProfile("/index.xml");
  profile.Request.IntervalSeconds = 0.25;
  std::string runId = harness_.RunSitemap(profile);
  // Unreadable children become rows with the index as their source, an internal resource type and
  // their status label; the readable child still contributes /p.
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{Row{"/broken.xml", "/index.xml", 0, kInternalResource, kLabel5xx, false},
                  Row{"/missing.xml", "/index.xml", 0, kInternalResource, kLabel404, false}, listed("/p")}));
  Json end = harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["problem_urls_unique"], 2);
  // The index itself is read without a pause; each of its three children and the check of /p get
  // one.
  EXPECT_EQ(harness_.RateLimiter.Waits, (std::vector<double>{0.25, 0.25, 0.25, 0.25}))
      << "a pause before each of the three children and before the page";
}

TEST_F(SitemapRunTest, AStopWhileAnIndexIsReadEndsAsStopped) {
  CancelSource run;
  site_.SitemapIndex("/index.xml", urls({"/index.xml", "/a.xml", "/b.xml"}));
  site_.Sitemap("/b.xml", urls({"/q"}));
  site_.Handle("/a.xml", [&](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    run.Cancel();
    response.SetContent(TestSite::UrlsetXML(urls({"/p"})), "application/xml");
  });
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/index.xml"), run.Token());
  // The stop comes while /a.xml is served, so nothing listed is checked, even /p, which it
  // returned.
  EXPECT_TRUE(harness_.StoredRows(runId).empty());
  harness_.ExpectFinished(runId, kStatusStoppedManual, "run:stopped");
  // /b.xml is never requested after the stop, and the index's own entry pointing back to itself is
  // not requested a second time either.
  EXPECT_EQ(site_.Requests(), (std::vector<std::string>{"/index.xml", "/a.xml"}));
}

TEST_F(SitemapRunTest, NestingTooDeepContributesNothing) {
  site_.SitemapIndex("/i0.xml", urls({"/i1.xml", "/leaf.xml"}));
  site_.SitemapIndex("/i1.xml", urls({"/i2.xml"}));
  site_.SitemapIndex("/i2.xml", urls({"/i3.xml"}));
  site_.SitemapIndex("/i3.xml", urls({"/deep.xml"}));
  site_.Sitemap("/deep.xml", urls({"/too-deep"}));
  site_.Sitemap("/leaf.xml", urls({"/p"}));
  site_.Page("/p");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/i0.xml"));
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed("/p")}));
  harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
}

TEST_F(SitemapRunTest, ASitemapThatCannotBeReadEndsTheRunAsAnError) {
  site_.Status("/sitemap.xml", 404);
  site_.File("/feed.xml", "<?xml version='1.0'?><rss version='2.0'><channel/></rss>", "application/rss+xml");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"));
  EXPECT_TRUE(harness_.StoredRows(runId).empty());
  Json end = harness_.ExpectFinished(runId, kStatusError, "run:error");
  EXPECT_EQ(end["message"], "sitemap が HTTP 404 を返しました: " + site_.URL("/sitemap.xml"));
  // A run that ends before any check has no summary, but its detail report is still written.
  EXPECT_FALSE(end.contains("summary"));
  EXPECT_EQ(end["saved_files"].size(), 1u) << "the detail report of an empty run";

  runId = harness_.RunSitemap(harness_.SitemapProfile("/feed.xml"));
  end = harness_.ExpectEvents(runId, "run:error");
  EXPECT_TRUE(end["message"].get<std::string>().starts_with("sitemap のパースに失敗しました: ")) << end["message"];
  // Neither failure reaches a check, so no pause is recorded across both runs.
  EXPECT_TRUE(harness_.RateLimiter.Waits.empty());
}

TEST_F(SitemapRunTest, AnEmptySitemapCompletesWithNoResults) {
  site_.Sitemap("/sitemap.xml", {});
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"));
  EXPECT_TRUE(harness_.StoredRows(runId).empty());
  // No pages means no checks; the empty status is then set to completed rather than left blank.
  harness_.ExpectFinished(runId, kStatusCompleted, "run:complete");
}

TEST_F(SitemapRunTest, LocValuesAreTrimmedBeforeTheyAreChecked) {
  site_.File("/sitemap.xml", "<urlset><url><loc>\n    " + site_.URL("/p") + "\n  </loc></url></urlset>",
             "application/xml");
  site_.Page("/p");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"));
  // The line breaks and spaces around the address inside <loc> are dropped, so the page is checked
  // at its plain URL.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed("/p")}));
}

TEST_F(SitemapRunTest, ABlockedLinkTargetStopsTheRunWhenAsked) {
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site_.Page("/p1", {"/busy", "/after"}).Status("/busy", 429).Page("/after").Page("/p2");
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  profile.Check.StopOnBlocked = true;
  std::string runId = harness_.RunSitemap(profile);
  EXPECT_EQ(harness_.StoredRows(runId),
            (Rows{listed("/p1"), linked("/busy", "/p1", kInternalResource, kLabelBlocked)}));
  Json end = harness_.ExpectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["blocked_url"], site_.URL("/busy"));
  EXPECT_EQ(end["stop_reason"], "blocked (429) at " + site_.URL("/busy"));
  EXPECT_EQ(site_.Hits("/after"), 0);
  EXPECT_EQ(site_.Hits("/p2"), 0);
}

TEST_F(SitemapRunTest, ABlockedListedPageStopsTheRunWhenAsked) {
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site_.HTML("/p1", TestSite::PageHTML({"/a"}), 403);
  Profile profile = harness_.SitemapProfile("/sitemap.xml");
  profile.Check.StopOnBlocked = true;
  std::string runId = harness_.RunSitemap(profile);
  // A blocked listed page keeps its HTML type, and its link /a is never checked.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed("/p1", kInternalHTML, kLabelBlocked)}));
  Json end = harness_.ExpectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["blocked_url"], site_.URL("/p1"));
}

TEST_F(SitemapRunTest, AStopDuringALinkCheckDiscardsItsResult) {
  CancelSource run;
  site_.Sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site_.Page("/p1", {"/a", "/slow", "/b"}).Page("/a").Page("/b").Page("/p2");
  site_.Handle("/slow", [&run](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    run.Cancel();
    response.SetContent("late", "text/plain");
  });
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"), run.Token());
  // The cancel fires while /slow is answered, so its result is dropped; /a, checked before it,
  // stays.
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed("/p1"), linked("/a", "/p1")}));
  Json end = harness_.ExpectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "手動停止");
  // A manual stop names no blocked URL, unlike a stop on a blocked response.
  EXPECT_FALSE(end.contains("blocked_url"));
  EXPECT_EQ(site_.Hits("/b"), 0);
  EXPECT_EQ(site_.Hits("/p2"), 0);
}

TEST_F(SitemapRunTest, AStopWhileTheSitemapIsReadEndsAsStopped) {
  CancelSource run;
  site_.Handle("/sitemap.xml", [&](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    run.Cancel();
    response.SetContent(TestSite::UrlsetXML(urls({"/p"})), "application/xml");
  });
  site_.Page("/p");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"), run.Token());
  // The sitemap arrives complete, yet the stop takes precedence over its contents: no rows, and /p
  // is never requested.
  EXPECT_TRUE(harness_.StoredRows(runId).empty());
  Json end = harness_.ExpectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "手動停止");
  EXPECT_EQ(site_.Hits("/p"), 0);
}

// A listed page that redirects is read as the page it was redirected to: its relative
// links lead where a browser takes them, and the linking page is the listed address.
TEST_F(SitemapRunTest, RelativeLinksOfARedirectedPageResolveAgainstItsFinalAddress) {
  site_.Sitemap("/sitemap.xml", urls({"/docs"}));
  site_.Redirect("/docs", "/docs/", 301).Page("/docs/", {"intro"}).Page("/docs/intro");
  std::string runId = harness_.RunSitemap(harness_.SitemapProfile("/sitemap.xml"));
  // "intro" resolved against "/docs" would give "/intro"; against the final "/docs/" it gives
  // "/docs/intro", while the source row still shows "/docs".
  EXPECT_EQ(harness_.StoredRows(runId), (Rows{listed("/docs"), linked("/docs/intro", "/docs")}));
  EXPECT_EQ(site_.Hits("/intro"), 0);
}

}  // namespace
}  // namespace qm
