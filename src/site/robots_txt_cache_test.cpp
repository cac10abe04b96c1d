/*
 * Tests robots.txt reading and the rule cache. The parser cases use rulesOf, which returns the
 * disallow prefixes kept from a whole body; they cover groups, line ends, a byte order mark, the
 * line length limit and bodies fed in chunks. The cache tests serve robots.txt from a TestSite,
 * call Fetch and then ask IsDisallowed about URLs on that site. They cover escaping, host keys
 * with port and letter case, non-200 answers, redirects, the size limit and stops.
 */
#include "site/robots_txt_cache.h"

#include <gtest/gtest.h>

#include "testing/test_site.h"

namespace qm {
namespace {

std::vector<std::string> rulesOf(std::string_view body) {
  RobotsEntry entry;
  parseRobotsTxt(body, entry);
  return entry.Disallowed;
}

struct RobotsCase {
  const char* Name;
  const char* Body;
  std::vector<std::string> Disallowed;
};

TEST(ParseRobotsTxt, KeepsTheDisallowValuesOfTheGroupsAddressedToUs) {
  // A blank line closes the group. A user-agent line that follows a Disallow or Crawl-delay line
  // starts a new group. Allow and Sitemap lines are ignored rather than counted as rules. Names
  // match only exactly after lower-casing, which is why a "/1.0" suffix fails.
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
    EXPECT_EQ(rulesOf(c.Body), c.Disallowed) << c.Name;
  }
}

// A line may end in CR alone, and a file saved with a UTF-8 byte order mark still starts with its first field.
TEST(ParseRobotsTxt, ReadsCarriageReturnLineEndsAndAByteOrderMark) {
  const RobotsCase cases[] = {
      {"carriage returns alone", "User-agent: *\rDisallow: /private\rDisallow: /tmp\r", {"/private", "/tmp"}},
      {"byte order mark", "\xEF\xBB\xBFUser-agent: *\nDisallow: /private\n", {"/private"}},
  };
  for (const RobotsCase& c : cases) {
    EXPECT_EQ(rulesOf(c.Body), c.Disallowed) << c.Name;
  }
}

TEST(ParseRobotsTxt, StopsAtALineThatDoesNotFitWithItsLineEnd) {
  std::string longest(65535, 'x');  // with its line feed exactly 65536 bytes
  // "# " plus 65533 x's is 65535 bytes; with its line feed that is exactly 65536, which still
  // fits.
  EXPECT_EQ(rulesOf("User-agent: *\nDisallow: /a\n# " + longest.substr(2) + "\nDisallow: /b\n"),
            (std::vector<std::string>{"/a", "/b"}));
  // One byte more makes 65537 with the line feed, so reading stops there and the "/b" after it is
  // lost.
  EXPECT_EQ(rulesOf("User-agent: *\nDisallow: /a\n# " + longest.substr(1) + "\nDisallow: /b\n"),
            (std::vector<std::string>{"/a"}));
  // A last line without a line end is still counted with one to come: 65536 + 1 does not fit, and
  // Finish does nothing after the stop.
  EXPECT_EQ(rulesOf("User-agent: *\nDisallow: /a\n# " + longest.substr(1)), (std::vector<std::string>{"/a"}));
}

TEST(RobotsTxtParser, GivesTheSameRulesWhereverTheBodyIsCut) {
  const std::string body =
      "\xEF\xBB\xBFUser-agent: otherbot\r\nDisallow: /\r\n\r\nUser-agent: *\r\nDisallow: /tmp # x\rDisallow: /cgi-bin";
  RobotsEntry whole;
  parseRobotsTxt(body, whole);
  // Chunks of 1 to 7 bytes cut the byte order mark, each CR LF pair and the lone CR at many
  // offsets. This checks that pending_ and afterCarriageReturn_ carry correctly across Feed calls.
  for (size_t chunk = 1; chunk < 8; ++chunk) {
    RobotsEntry pieces;
    RobotsTxtParser parser(pieces);
    for (size_t at = 0; at < body.size(); at += chunk) parser.Feed(std::string_view(body).substr(at, chunk));
    parser.Finish();
    EXPECT_EQ(pieces.Disallowed, whole.Disallowed) << "chunks of " << chunk;
  }
  // The otherbot group's "/" is left out. The comment after "/tmp" is cut off, the lone CR ends
  // that line, and "/cgi-bin" comes from Finish.
  EXPECT_EQ(whole.Disallowed, (std::vector<std::string>{"/tmp", "/cgi-bin"}));
}

class RobotsTxtCacheTest : public ::testing::Test {
 protected:
  void fetch(const TestSite& from) { cache_.Fetch({from.URL()}, CancelToken{}); }

  TestSite site_;
  RobotsTxtCache cache_;
};

TEST_F(RobotsTxtCacheTest, AnswersFromTheFetchedRulesByEscapedPath) {
  // The single robots request made here is checked afterwards through Hits.
  site_.Robots("User-agent: *\nDisallow: /private\nDisallow: /search?\nDisallow: /caf%C3%A9\nCrawl-delay: 2\n");
  fetch(site_);
  // Matching is a plain, case-sensitive prefix test on the path alone, so "/privateer" matches
  // while "/Private" does not. The query is never compared, so "/search?" matches nothing. An
  // empty path is compared as "/".
  struct {
    std::string Path;
    bool Disallowed;
  } const cases[] = {
      {"/private/x", true}, {"/privateer", true}, {"/public", false},   {"/Private", false}, {"/search?q=1", false},
      {"/search", false},   {"/café/menu", true}, {"/caf%C3%A9", true}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache_.IsDisallowed(site_.URL(c.Path)), c.Disallowed) << c.Path;
  }
  EXPECT_EQ(site_.Hits("/robots.txt"), 1);
}

// A rule and a path match when they name the same path, however each escapes it:
// "~" written or as "%7E", UTF-8 written raw or escaped, hex digits in either case.
// An escaped "/" is another path than a written one.
TEST_F(RobotsTxtCacheTest, RulesMatchPathsWhateverTheirEscaping) {
  // The rules are written with a raw "~", an escaped "~", raw UTF-8 and an escaped "/"; the cases
  // ask with the other spelling of each.
  site_.Robots("User-agent: *\nDisallow: /~joe/\nDisallow: /%7Eann/\nDisallow: /caf\xC3\xA9\nDisallow: /a%2fb\n");
  fetch(site_);
  struct {
    const char* Path;
    bool Disallowed;
  } const cases[] = {
      {"/%7Ejoe/index.html", true}, {"/%7ejoe/", true},          {"/~ann/index.html", true}, {"/caf%C3%A9/menu", true},
      {"/caf%c3%a9/menu", true},    {"/caf\xC3\xA9/menu", true}, {"/a%2Fb", true},           {"/a/b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache_.IsDisallowed(site_.URL(c.Path)), c.Disallowed) << c.Path;
  }
}

TEST_F(RobotsTxtCacheTest, SlashDisallowsTheBareHostURLToo) {
  site_.Robots("User-agent: *\nDisallow: /\n");
  fetch(site_);
  // The bare host URL has an empty path, which is compared as "/", so "Disallow: /" covers it.
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL()));
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/anything?x")));
}

TEST_F(RobotsTxtCacheTest, HostsKeyedWithTheirPortAndUnknownHostsAllowed) {
  TestSite other;  // same host name, another port
  site_.Robots("User-agent: *\nDisallow: /\n");
  other.Robots("User-agent: *\nDisallow: /other-only\n");
  fetch(site_);
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/x")));
  EXPECT_FALSE(cache_.IsDisallowed(other.URL("/x"))) << "never fetched: everything allowed";
  fetch(other);
  EXPECT_FALSE(cache_.IsDisallowed(other.URL("/x")));
  EXPECT_TRUE(cache_.IsDisallowed(other.URL("/other-only")));
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/x"))) << "earlier entries stay";
  EXPECT_FALSE(cache_.IsDisallowed("not a url at all")) << "a URL that does not parse is allowed";
}

TEST_F(RobotsTxtCacheTest, HostNamesMatchInAnyLetterCase) {
  site_.Robots("User-agent: *\nDisallow: /x\n");
  std::string port = std::to_string(site_.Port());
  // The key is the lower-cased host and port, with no scheme. So http and https in any case share
  // the rules, while a URL without the port is a different key.
  cache_.Fetch({"http://LocalHost:" + port}, CancelToken{});
  EXPECT_TRUE(cache_.IsDisallowed("http://localhost:" + port + "/x"));
  EXPECT_TRUE(cache_.IsDisallowed("https://LOCALHOST:" + port + "/x")) << "both schemes share the host's rules";
  EXPECT_FALSE(cache_.IsDisallowed("http://localhost/x")) << "without the port it is another host";
}

TEST_F(RobotsTxtCacheTest, UnreadableRobotsReplaceEarlierRulesWithNone) {
  site_.Robots("User-agent: *\nDisallow: /a\n");
  fetch(site_);
  ASSERT_TRUE(cache_.IsDisallowed(site_.URL("/a")));
  // A non-200 answer leaves TryFetch with nothing, and Fetch then stores an empty entry in place
  // of the earlier rules.
  for (int status : {404, 403, 500}) {
    site_.Status("/robots.txt", status);
    fetch(site_);
    EXPECT_FALSE(cache_.IsDisallowed(site_.URL("/a"))) << status;
  }
  site_.Robots("User-agent: *\nDisallow: /b\n");
  fetch(site_);
  EXPECT_FALSE(cache_.IsDisallowed(site_.URL("/a")));
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/b")));
}

TEST_F(RobotsTxtCacheTest, FollowsRedirectsAndSendsNoProductUserAgent) {
  std::string userAgent = "unset";
  site_.Redirect("/robots.txt", "/moved/robots.txt", 301);
  site_.Handle("/moved/robots.txt",
               [&userAgent](const LoopbackServer::Request& request, LoopbackServer::Response& response) {
                 userAgent = request.Header("User-Agent");
                 response.SetContent("User-agent: *\nDisallow: /moved-rule\n", "text/plain");
               });
  fetch(site_);
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/moved-rule")));
  EXPECT_EQ(userAgent.find("Quillmarsh"), std::string::npos) << userAgent;
}

TEST_F(RobotsTxtCacheTest, ReadsNoFurtherThanTheSizeLimit) {
  // Padded with comment lines so that one rule line ends right at the limit and the next crosses it.
  std::string head = "User-agent: *\n";
  std::string lastIn = "Disallow: /last-in\n";
  // The padding is chosen so that lastIn ends exactly at kMaxRobotsTxt. With 512000 - 14 - 19 =
  // 511967, that makes 511 comment lines of 1000 bytes and one of 967.
  size_t padding = RobotsTxtCache::kMaxRobotsTxt - head.size() - lastIn.size();
  std::string body = head;
  while (padding > 0) {
    size_t line = std::min<size_t>(padding, 1000);
    // If 1 byte were left over, it could not form a line; taking one byte less now leaves 2 for a
    // final "#\n".
    if (padding - line == 1) --line;  // a comment line needs at least "#" and its line end
    body += "#" + std::string(line - 2, 'x') + "\n";
    padding -= line;
  }
  site_.Robots(body + lastIn + "Disallow: /cut-off\n");
  fetch(site_);
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/last-in")));
  // The download stops at the limit and Finish is skipped. "/last-in" ended with its line feed
  // inside the limit, so it was already handled, while the partly read "/cut-off" line stays
  // unhandled.
  EXPECT_FALSE(cache_.IsDisallowed(site_.URL("/cut-off")));
}

TEST_F(RobotsTxtCacheTest, SkipsOriginsWithoutHostAndStopsWhenCancelled) {
  site_.Robots("User-agent: *\nDisallow: /\n");
  // None of these origins gives a URL with an authority and a host, so each is skipped without any
  // request.
  cache_.Fetch({"example.com", "::not a url::", "/relative"}, CancelToken{});
  EXPECT_TRUE(site_.Requests().empty());

  CancelSource stopped;
  // Fetch checks for a stop before each origin, so a token that is already cancelled makes no
  // request and stores nothing.
  stopped.Cancel();
  cache_.Fetch({site_.URL()}, stopped.Token());
  EXPECT_TRUE(site_.Requests().empty());
  EXPECT_FALSE(cache_.IsDisallowed(site_.URL("/x")));
}

TEST_F(RobotsTxtCacheTest, AStopDuringTheRequestKeepsWhatWasKnown) {
  site_.Robots("User-agent: *\nDisallow: /known\n");
  fetch(site_);
  CancelSource run;
  // The handler cancels during the request. Fetch then returns before storing anything, so the old
  // entry stays and the second origin is never reached.
  site_.Handle("/robots.txt", [&run](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    run.Cancel();
    response.SetContent("User-agent: *\nDisallow: /new\n", "text/plain");
  });
  TestSite second;
  second.Robots("User-agent: *\nDisallow: /\n");
  cache_.Fetch({site_.URL(), second.URL()}, run.Token());
  EXPECT_TRUE(cache_.IsDisallowed(site_.URL("/known")));
  EXPECT_FALSE(cache_.IsDisallowed(site_.URL("/new")));
  EXPECT_EQ(second.Hits("/robots.txt"), 0) << "origins after the stop are not read";
}

}  // namespace
}  // namespace qm
