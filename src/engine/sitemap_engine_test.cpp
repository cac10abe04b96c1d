#include "engine/sitemap_engine.h"

#include <gtest/gtest.h>

#include "engine/run_harness.h"

namespace qm {
namespace {

using testing::Row;
using Rows = std::vector<Row>;

class SitemapRunTest : public ::testing::Test {
 protected:
  TestSite& site = harness.site;
  testing::RunHarness harness;

  // A page the sitemap lists, and a link target found on `source`.
  static Row listed(const std::string& target, const std::string& type = kInternalHTML,
                    const std::string& label = kLabelOK) {
    return Row{target, "", 0, type, label, true};
  }
  static Row linked(const std::string& target, const std::string& source, const std::string& type = kInternalHTML,
                    const std::string& label = kLabelOK) {
    return Row{target, source, 0, type, label, false};
  }
  std::vector<std::string> urls(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    for (const std::string& path : paths) out.push_back(site.url(path));
    return out;
  }
};

TEST_F(SitemapRunTest, ChecksEachListedPageAndThenItsLinks) {
  site.sitemap("/sitemap.xml", urls({"/p1", "/gone", "/logo.png", "/p2"}));
  site.html("/p1", TestSite::pageHtml({"/a", "/missing", "/a"}, {"/i.png"}));
  site.page("/a", {"/never-followed"});
  site.file("/logo.png", "png", "image/png");
  site.page("/p2", {"/a", "/p1", "/b"}).page("/b");
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  std::string runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{listed("/p1"), linked("/a", "/p1"), linked("/missing", "/p1", kInternalResource, kLabel404),
                  listed("/gone", kInternalResource, kLabel404), listed("/logo.png", kInternalResource), listed("/p2"),
                  linked("/b", "/p2")}));
  EXPECT_EQ(site.hits("/never-followed"), 0);
  EXPECT_EQ(site.hits("/i.png"), 0) << "resource links only when asked";
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 6);
  EXPECT_EQ(end["summary"]["start_url"], site.url("/sitemap.xml"));
  EXPECT_EQ(harness.rateLimiter.waits.size(), 7u) << "a pause before every check";
}

TEST_F(SitemapRunTest, ListedPagesAreCheckedAsListedEvenTwice) {
  site.sitemap("/sitemap.xml", urls({"/p1", "/a", "/p1", "/p1/"}));
  site.page("/p1", {"/a"}).page("/a", {"/p1"});
  site.page("/p1/");
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"));
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{listed("/p1"), linked("/a", "/p1"), listed("/a"), listed("/p1"), listed("/p1/")}));
  EXPECT_EQ(harness.latestHistory().PagesChecked, 5);
}

TEST_F(SitemapRunTest, ExclusionsAndRobotsDoNotApply) {
  site.robots("User-agent: *\nDisallow: /\n");
  site.sitemap("/sitemap.xml", urls({"/admin/page"}));
  site.page("/admin/page", {"/admin/other.pdf"});
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  profile.Check.RespectRobots = true;
  profile.Exclude.Paths = TextList{"/admin"};
  profile.Exclude.Extensions = TextList{".pdf"};
  std::string runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId).size(), 2u);
  EXPECT_EQ(site.hits("/robots.txt"), 0);
}

TEST_F(SitemapRunTest, ResourceLinksWhenAskedWithoutCountingThem) {
  site.sitemap("/sitemap.xml", urls({"/p"}));
  site.html("/p", TestSite::pageHtml({"/a"}, {"/i.png", "/i.png"}));
  site.page("/a");
  site.file("/i.png", "png", "image/png");
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  profile.Check.NonHTMLResources = true;
  std::string runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{listed("/p"), linked("/a", "/p"), linked("/i.png", "/p", kInternalResource)}));
  Json end = harness.expectFinished(runId, kStatusCompleted, "run:complete");
  EXPECT_EQ(end["summary"]["links_found"], 1);
}

TEST_F(SitemapRunTest, ATargetLinkedFromSeveralPagesIsCheckedOnceFromTheFirst) {
  site.sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site.page("/p1", {"/shared"}).page("/p2", {"/shared#x", "/shared"}).page("/shared");
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"));
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed("/p1"), linked("/shared", "/p1"), listed("/p2")}));
  EXPECT_EQ(site.hits("/shared"), 1);
}

TEST_F(SitemapRunTest, PagesOnOtherHostsHaveTheirLinksChecked) {
  std::string externalPage = "http://localhost:" + std::to_string(site.port()) + "/ext";
  std::string externalLink = "http://localhost:" + std::to_string(site.port()) + "/elsewhere";
  site.sitemap("/sitemap.xml", {externalPage});
  site.page("/ext", {"/internal", externalLink}).page("/internal").page("/elsewhere");
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  std::string runId = harness.runSitemap(profile);
  // Relative links resolve against the listed page, so "/internal" is on localhost too.
  std::string internalOnExternal = "http://localhost:" + std::to_string(site.port()) + "/internal";
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed(externalPage, kExternalHTML)}));

  profile.Crawl.AllowHosts = TextList{"LocalHost"};
  runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{listed(externalPage), linked(internalOnExternal, externalPage), linked(externalLink, externalPage)}));

  profile.Crawl.AllowHosts = TextList{};
  profile.Check.ExternalLinks = true;
  runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId),
            (Rows{listed(externalPage, kExternalHTML), linked(internalOnExternal, externalPage, kExternalHTML),
                  linked(externalLink, externalPage, kExternalHTML)}));
}

TEST_F(SitemapRunTest, ThePageLimitIsTestedAfterAPageAndAllItsLinks) {
  std::vector<std::string> links;
  for (int i = 0; i < 12; ++i) links.push_back("/l" + std::to_string(i));
  site.sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site.page("/p1", links);
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  profile.Sitemap.MaxPages = 5;
  profile.Crawl.MaxPages = 1000;  // not the sitemap's bound
  std::string runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId).size(), 13u);
  Json end = harness.expectFinished(runId, kStatusLimitReached, "run:complete");
  EXPECT_EQ(end["summary"]["total_checked"], 13);
  EXPECT_EQ(site.hits("/p2"), 0);
}

TEST_F(SitemapRunTest, AnIndexIsReadUpToTheLimitAndTheListCutToIt) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  for (int i = 0; i < 30; ++i) first.push_back(site.url("/a" + std::to_string(i)));
  for (int i = 0; i < 30; ++i) second.push_back(site.url("/b" + std::to_string(i)));
  site.sitemapIndex("/index.xml", urls({"/one.xml", "/broken.xml", "/two.xml", "/three.xml"}));
  site.sitemap("/one.xml", first).status("/broken.xml", 500).sitemap("/two.xml", second);
  site.sitemap("/three.xml", urls({"/c"}));
  Profile profile = harness.sitemapProfile("/index.xml");
  profile.Sitemap.MaxPages = 40;
  std::string runId = harness.runSitemap(profile);
  std::vector<CheckResult> results = harness.storedResults(runId);
  ASSERT_EQ(results.size(), 40u);
  EXPECT_EQ(results[29].TargetURL, site.url("/a29"));
  EXPECT_EQ(results[39].TargetURL, site.url("/b9"));
  EXPECT_EQ(site.hits("/b10"), 0);
  EXPECT_EQ(site.hits("/three.xml"), 0);
  harness.expectFinished(runId, kStatusLimitReached, "run:complete");
}

TEST_F(SitemapRunTest, NestingTooDeepContributesNothing) {
  site.sitemapIndex("/i0.xml", urls({"/i1.xml", "/leaf.xml"}));
  site.sitemapIndex("/i1.xml", urls({"/i2.xml"}));
  site.sitemapIndex("/i2.xml", urls({"/i3.xml"}));
  site.sitemapIndex("/i3.xml", urls({"/deep.xml"}));
  site.sitemap("/deep.xml", urls({"/too-deep"}));
  site.sitemap("/leaf.xml", urls({"/p"}));
  site.page("/p");
  std::string runId = harness.runSitemap(harness.sitemapProfile("/i0.xml"));
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed("/p")}));
  harness.expectFinished(runId, kStatusCompleted, "run:complete");
}

TEST_F(SitemapRunTest, ASitemapThatCannotBeReadEndsTheRunAsAnError) {
  site.status("/sitemap.xml", 404);
  site.file("/feed.xml", "<?xml version='1.0'?><rss version='2.0'><channel/></rss>", "application/rss+xml");
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"));
  EXPECT_TRUE(harness.storedRows(runId).empty());
  Json end = harness.expectFinished(runId, kStatusError, "run:error");
  EXPECT_EQ(end["message"], "sitemap が HTTP 404 を返しました: " + site.url("/sitemap.xml"));
  EXPECT_FALSE(end.contains("summary"));
  EXPECT_EQ(end["saved_files"].size(), 1u) << "the detail report of an empty run";

  runId = harness.runSitemap(harness.sitemapProfile("/feed.xml"));
  end = harness.expectEvents(runId, "run:error");
  EXPECT_TRUE(end["message"].get<std::string>().starts_with("sitemap のパースに失敗しました: ")) << end["message"];
  EXPECT_TRUE(harness.rateLimiter.waits.empty());
}

TEST_F(SitemapRunTest, AnEmptySitemapCompletesWithNoResults) {
  site.sitemap("/sitemap.xml", {});
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"));
  EXPECT_TRUE(harness.storedRows(runId).empty());
  harness.expectFinished(runId, kStatusCompleted, "run:complete");
}

TEST_F(SitemapRunTest, LocValuesAreTrimmedBeforeTheyAreChecked) {
  site.file("/sitemap.xml", "<urlset><url><loc>\n    " + site.url("/p") + "\n  </loc></url></urlset>",
            "application/xml");
  site.page("/p");
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"));
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed("/p")}));
}

TEST_F(SitemapRunTest, ABlockedLinkTargetStopsTheRunWhenAsked) {
  site.sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site.page("/p1", {"/busy", "/after"}).status("/busy", 429).page("/after").page("/p2");
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  profile.Check.StopOnBlocked = true;
  std::string runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed("/p1"), linked("/busy", "/p1", kInternalResource, kLabelBlocked)}));
  Json end = harness.expectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["blocked_url"], site.url("/busy"));
  EXPECT_EQ(end["stop_reason"], "blocked (429) at " + site.url("/busy"));
  EXPECT_EQ(site.hits("/after"), 0);
  EXPECT_EQ(site.hits("/p2"), 0);
}

TEST_F(SitemapRunTest, ABlockedListedPageStopsTheRunWhenAsked) {
  site.sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site.html("/p1", TestSite::pageHtml({"/a"}), 403);
  Profile profile = harness.sitemapProfile("/sitemap.xml");
  profile.Check.StopOnBlocked = true;
  std::string runId = harness.runSitemap(profile);
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed("/p1", kInternalHTML, kLabelBlocked)}));
  Json end = harness.expectFinished(runId, kStatusStoppedBlocked, "run:stopped");
  EXPECT_EQ(end["blocked_url"], site.url("/p1"));
}

TEST_F(SitemapRunTest, AStopDuringALinkCheckDiscardsItsResult) {
  CancelSource run;
  site.sitemap("/sitemap.xml", urls({"/p1", "/p2"}));
  site.page("/p1", {"/a", "/slow", "/b"}).page("/a").page("/b").page("/p2");
  site.handle("/slow", [&run](const httplib::Request&, httplib::Response& response) {
    run.cancel();
    response.set_content("late", "text/plain");
  });
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"), run.token());
  EXPECT_EQ(harness.storedRows(runId), (Rows{listed("/p1"), linked("/a", "/p1")}));
  Json end = harness.expectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "手動停止");
  EXPECT_FALSE(end.contains("blocked_url"));
  EXPECT_EQ(site.hits("/b"), 0);
  EXPECT_EQ(site.hits("/p2"), 0);
}

TEST_F(SitemapRunTest, AStopWhileTheSitemapIsReadEndsAsStopped) {
  CancelSource run;
  site.handle("/sitemap.xml", [&](const httplib::Request&, httplib::Response& response) {
    run.cancel();
    response.set_content(TestSite::urlsetXml(urls({"/p"})), "application/xml");
  });
  site.page("/p");
  std::string runId = harness.runSitemap(harness.sitemapProfile("/sitemap.xml"), run.token());
  EXPECT_TRUE(harness.storedRows(runId).empty());
  Json end = harness.expectFinished(runId, kStatusStoppedManual, "run:stopped");
  EXPECT_EQ(end["stop_reason"], "手動停止");
  EXPECT_EQ(site.hits("/p"), 0);
}

}  // namespace
}  // namespace qm
