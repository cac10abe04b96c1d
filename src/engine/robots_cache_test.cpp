/*
 * Tests robots.txt handling in three parts: parseRobotsTxt on whole bodies, the streaming
 * RobotsTxtParser on pieces, and RobotsCache fetching rules from local test sites and answering
 * lookups. The table of cases fixes how groups are formed and which user agents count. One test
 * fixes the length limit for a line, and another shows that any way of cutting the body gives the
 * same rules. The cache tests cover matching against escaped paths, host keys that include the
 * port and ignore letter case, replacement after an unreadable file, redirects and the User-Agent
 * sent, skipped origins and cancellation.
 */
#include "engine/robots_cache.h"

#include <gtest/gtest.h>

#include "testing/test_site.h"

namespace qm {
namespace {

// Parses a whole body into a fresh entry and returns only the disallow values, in file order.
std::vector<std::string> rulesOf(std::string_view body) {
  robotsEntry entry;
  parseRobotsTxt(body, entry);
  return entry.disallowed;
}

struct RobotsCase {
  const char* name;
  const char* body;
  std::vector<std::string> disallowed;
};

TEST(ParseRobotsTxt, KeepsTheDisallowValuesOfTheGroupsAddressedToUs) {
  // A group is a run of user-agent lines followed by rule lines; a user-agent line after a rule,
  // or a blank line, ends it. Only "*" and the two own names match, as whole tokens in any case,
  // so a "/version" suffix fails. Values keep wildcards but lose comments and surrounding blanks.
  const RobotsCase cases[] = {
      {"star group with crawl-delay", "User-agent: *\nDisallow: /private\nCrawl-delay: 2\n", {"/private"}},
      {"other robot's group, blank line, star group",
       "User-agent: otherbot\nDisallow: /\n\nUser-agent: *\nDisallow: /tmp\n",
       {"/tmp"}},
      {"consecutive user-agent lines form one group", "User-agent: *\nUser-agent: otherbot\nDisallow: /x\n", {"/x"}},
      {"user-agent after a rule starts a new group",
       "User-agent: *\nDisallow: /a\nUser-agent: otherbot\nDisallow: /b\n",
       {"/a"}},
      {"blank line ends the group", "User-agent: *\nDisallow: /a\n\nDisallow: /b\n", {"/a"}},
      {"crawl-delay counts as a rule line", "User-agent: *\nCrawl-delay: 5\nUser-agent: otherbot\nDisallow: /b\n", {}},
      {"own name in any case", "User-agent: QuillMarssh\nDisallow: /own\n", {"/own"}},
      {"product token in any case", "User-agent: QUILLMARSH\nDisallow: /token\n", {"/token"}},
      {"product token with a version does not match", "User-agent: Quillmarsh/1.0\nDisallow: /v\n", {}},
      {"own name with a version does not match", "User-agent: quillmarssh/1.0\nDisallow: /v\n", {}},
      {"other robots only", "User-agent: googlebot\nDisallow: /g\n", {}},
      {"empty disallow adds nothing", "User-agent: *\nDisallow:\nDisallow: /\n", {"/"}},
      {"comment after the value", "User-agent: * # everyone\nDisallow: /a # old pages\n", {"/a"}},
      {"comment lines and lines without colon are skipped",
       "# header\nUser-agent: *\nnonsense line\n# Disallow: /c\nDisallow: /d\n",
       {"/d"}},
      {"allow and sitemap lines change nothing",
       "User-agent: *\nAllow: /x\nSitemap: http://h/s.xml\nDisallow: /y\n",
       {"/y"}},
      {"field names in any case, blanks around them", "  USER-AGENT :*\n\tDISALLOW\t:  /spaced  \n", {"/spaced"}},
      {"carriage returns before line feeds", "User-agent: *\r\nDisallow: /crlf\r\n\r\nDisallow: /after\r\n", {"/crlf"}},
      {"last line without line feed", "User-agent: *\nDisallow: /last", {"/last"}},
      {"wildcards and dollar signs stay as written", "User-agent: *\nDisallow: /*.pdf$\n", {"/*.pdf$"}},
      {"groups for star and own name merge in file order",
       "User-agent: *\nDisallow: /1\n\nUser-agent: otherbot\nDisallow: /no\n\nUser-agent: quillmarssh\nDisallow: /2\n",
       {"/1", "/2"}},
  };
  for (const RobotsCase& c : cases) {
    // The case name is printed with any mismatch, so a failure shows which case broke.
    EXPECT_EQ(rulesOf(c.body), c.disallowed) << c.name;
  }
}

TEST(ParseRobotsTxt, StopsAtALineThatDoesNotFitWithItsLineEnd) {
  // "# " plus 65533 x's is 65535 bytes, or 65536 with its line feed, which still fits, so /b is
  // kept. "# " plus 65534 x's is 65537 bytes with the line feed, so parsing stops there and /b is
  // lost. The same line without any line feed stops parsing too.
  std::string longest(65535, 'x');  // with its line feed exactly 65536 bytes
  EXPECT_EQ(rulesOf("User-agent: *\nDisallow: /a\n# " + longest.substr(2) + "\nDisallow: /b\n"),
            (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(rulesOf("User-agent: *\nDisallow: /a\n# " + longest.substr(1) + "\nDisallow: /b\n"),
            (std::vector<std::string>{"/a"}));
  EXPECT_EQ(rulesOf("User-agent: *\nDisallow: /a\n# " + longest.substr(1)), (std::vector<std::string>{"/a"}));
}

TEST(RobotsTxtParser, GivesTheSameRulesWhereverTheBodyIsCut) {
  const std::string body =
      "User-agent: otherbot\r\nDisallow: /\r\n\r\nUser-agent: *\r\nDisallow: /tmp # x\r\nDisallow: /cgi-bin";
  robotsEntry whole;
  parseRobotsTxt(body, whole);
  // Chunks of 1 to 7 bytes split CRLF pairs, field names and the "# x" comment across calls to
  // feed; finish is needed for the last line, "/cgi-bin", which has no line feed.
  for (size_t chunk = 1; chunk < 8; ++chunk) {
    robotsEntry pieces;
    RobotsTxtParser parser(pieces);
    for (size_t at = 0; at < body.size(); at += chunk) parser.feed(std::string_view(body).substr(at, chunk));
    parser.finish();
    EXPECT_EQ(pieces.disallowed, whole.disallowed) << "chunks of " << chunk;
  }
  EXPECT_EQ(whole.disallowed, (std::vector<std::string>{"/tmp", "/cgi-bin"}));
}

class RobotsCacheTest : public ::testing::Test {
 protected:
  // Fetches a single origin with a token that is never cancelled.
  void fetch(const TestSite& from) { cache.Fetch({from.url()}, CancelToken{}); }

  TestSite site;
  RobotsCache cache;
};

TEST_F(RobotsCacheTest, AnswersFromTheFetchedRulesByEscapedPath) {
  // The rules include a percent-encoded path; Crawl-delay does not affect any lookup.
  site.robots("User-agent: *\nDisallow: /private\nDisallow: /search?\nDisallow: /caf%C3%A9\nCrawl-delay: 2\n");
  fetch(site);
  struct {
    std::string path;
    bool disallowed;
  } const cases[] = {
      {"/private/x", true}, {"/privateer", true}, {"/public", false},   {"/Private", false}, {"/search?q=1", false},
      {"/search", false},   {"/café/menu", true}, {"/caf%C3%A9", true}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache.IsDisallowed(site.url(c.path)), c.disallowed) << c.path;
  }
  // Nine lookups cost a single request, since every answer comes from the cache.
  EXPECT_EQ(site.hits("/robots.txt"), 1);
}

TEST_F(RobotsCacheTest, SlashDisallowsTheBareHostURLToo) {
  site.robots("User-agent: *\nDisallow: /\n");
  fetch(site);
  // A URL with no path is looked up as "/".
  EXPECT_TRUE(cache.IsDisallowed(site.url()));
  EXPECT_TRUE(cache.IsDisallowed(site.url("/anything?x")));
}

TEST_F(RobotsCacheTest, HostsKeyedWithTheirPortAndUnknownHostsAllowed) {
  // Same host name with another port, so it is another key in the cache.
  TestSite other;  // same host name, another port
  site.robots("User-agent: *\nDisallow: /\n");
  other.robots("User-agent: *\nDisallow: /other-only\n");
  fetch(site);
  EXPECT_TRUE(cache.IsDisallowed(site.url("/x")));
  // An origin that was never fetched allows everything.
  EXPECT_FALSE(cache.IsDisallowed(other.url("/x"))) << "never fetched: everything allowed";
  fetch(other);
  EXPECT_FALSE(cache.IsDisallowed(other.url("/x")));
  EXPECT_TRUE(cache.IsDisallowed(other.url("/other-only")));
  // Fetching one origin leaves the other origins' entries in place.
  EXPECT_TRUE(cache.IsDisallowed(site.url("/x"))) << "earlier entries stay";
  EXPECT_FALSE(cache.IsDisallowed("not a url at all")) << "a URL that does not parse is allowed";
}

TEST_F(RobotsCacheTest, HostNamesMatchInAnyLetterCase) {
  site.robots("User-agent: *\nDisallow: /x\n");
  std::string port = std::to_string(site.port());
  // The origin is given in mixed case, and lookups in lower or upper case still find its rules.
  cache.Fetch({"http://LocalHost:" + port}, CancelToken{});
  EXPECT_TRUE(cache.IsDisallowed("http://localhost:" + port + "/x"));
  // The scheme is not part of the key, so an https lookup uses the rules fetched over http.
  EXPECT_TRUE(cache.IsDisallowed("https://LOCALHOST:" + port + "/x")) << "both schemes share the host's rules";
  EXPECT_FALSE(cache.IsDisallowed("http://localhost/x")) << "without the port it is another host";
}

TEST_F(RobotsCacheTest, UnreadableRobotsReplaceEarlierRulesWithNone) {
  site.robots("User-agent: *\nDisallow: /a\n");
  fetch(site);
  ASSERT_TRUE(cache.IsDisallowed(site.url("/a")));
  // Each of 404, 403 and 500 replaces the earlier rules with none, instead of keeping the old
  // ones.
  for (int status : {404, 403, 500}) {
    site.status("/robots.txt", status);
    fetch(site);
    EXPECT_FALSE(cache.IsDisallowed(site.url("/a"))) << status;
  }
  // A readable file fetched later replaces the empty rules again.
  site.robots("User-agent: *\nDisallow: /b\n");
  fetch(site);
  EXPECT_FALSE(cache.IsDisallowed(site.url("/a")));
  EXPECT_TRUE(cache.IsDisallowed(site.url("/b")));
}

TEST_F(RobotsCacheTest, FollowsRedirectsAndSendsNoProductUserAgent) {
  std::string userAgent = "unset";
  // The rules are found at the redirect target; the handler records the User-Agent of the request
  // it answers.
  site.redirect("/robots.txt", "/moved/robots.txt", 301);
  site.handle("/moved/robots.txt", [&userAgent](const httplib::Request& request, httplib::Response& response) {
    userAgent = request.get_header_value("User-Agent");
    response.set_content("User-agent: *\nDisallow: /moved-rule\n", "text/plain");
  });
  fetch(site);
  EXPECT_TRUE(cache.IsDisallowed(site.url("/moved-rule")));
  EXPECT_EQ(userAgent.find("Quillmarsh"), std::string::npos) << userAgent;
}

TEST_F(RobotsCacheTest, SkipsOriginsWithoutHostAndStopsWhenCancelled) {
  site.robots("User-agent: *\nDisallow: /\n");
  // None of these has a host, so no request is sent.
  cache.Fetch({"example.com", "::not a url::", "/relative"}, CancelToken{});
  EXPECT_TRUE(site.requests().empty());

  CancelSource stopped;
  stopped.cancel();
  // Cancelled beforehand: nothing is fetched, nothing is known, so everything is allowed.
  cache.Fetch({site.url()}, stopped.token());
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(cache.IsDisallowed(site.url("/x")));
}

TEST_F(RobotsCacheTest, AStopDuringTheRequestKeepsWhatWasKnown) {
  site.robots("User-agent: *\nDisallow: /known\n");
  fetch(site);
  CancelSource run;
  site.handle("/robots.txt", [&run](const httplib::Request&, httplib::Response& response) {
    // The stop arrives while the first origin is being read, so "/new" is not adopted and the
    // earlier "/known" rule stays.
    run.cancel();
    response.set_content("User-agent: *\nDisallow: /new\n", "text/plain");
  });
  TestSite second;
  second.robots("User-agent: *\nDisallow: /\n");
  cache.Fetch({site.url(), second.url()}, run.token());
  EXPECT_TRUE(cache.IsDisallowed(site.url("/known")));
  EXPECT_FALSE(cache.IsDisallowed(site.url("/new")));
  EXPECT_EQ(second.hits("/robots.txt"), 0) << "origins after the stop are not read";
}

}  // namespace
}  // namespace qm
