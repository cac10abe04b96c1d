/*
 * Tests sitemap parsing, text splitting, gunzip and whole-walk reading against a local TestSite.
 * The ParseSitemapBytes cases feed documents straight to the XML reader and compare Locs and
 * IsIndex. The FetchSitemapURLs fixture serves sitemaps, indexes, statuses, redirects and
 * hand-streamed bodies from site_ and reads them through readSitemap. It then checks the URLs
 * returned and, through Hits and Requests, which paths the site saw requested. Index layouts built
 * inside each test drive limits, nesting depth, duplicate addresses, cancellation and per-child
 * failures.
 */
#include "site/sitemap_reader.h"

#include <gtest/gtest.h>

#include "testing/gzip.h"
#include "testing/test_site.h"
#include "testing/wine.h"

namespace qm {
namespace {

using Locs = std::vector<std::string>;

// One parse expectation: Name labels the assertion output, XML is the input, and Locs and Index
// are the expected Locs and IsIndex.
struct ParseCase {
  const char* Name;
  std::string XML;
  qm::Locs Locs;
  bool Index;
};

TEST(ParseSitemapBytes, ReadsLocValuesByLocalName) {
  // Each case must parse. The cases cover namespaced and unprefixed roots, ignored sibling
  // elements, decoded references and CDATA, trimming, empty and repeated values, nested elements
  // that do not count, and prefixes with no declaration.
  const ParseCase cases[] = {
      {"url set with the sitemap namespace",
       TestSite::UrlsetXML({"http://h/a", "http://h/b"}),
       {"http://h/a", "http://h/b"},
       false},
      {"index",
       TestSite::SitemapIndexXML({"http://h/s1.xml", "http://h/s2.xml"}),
       {"http://h/s1.xml", "http://h/s2.xml"},
       true},
      {"no namespace, other elements ignored",
       "<urlset><url><lastmod>2024-01-01</lastmod><loc>http://h/a</loc><priority>1</priority></url></urlset>",
       {"http://h/a"},
       false},
      {"prefixed elements in any namespace",
       "<sm:urlset xmlns:sm='urn:x'><sm:url><sm:loc>http://h/p</sm:loc></sm:url></sm:urlset>",
       {"http://h/p"},
       false},
      {"character references decoded, CDATA kept",
       "<urlset><url><loc>http://h/?a=1&amp;b=&#x32;</loc></url><url><loc><![CDATA[http://h/c&d]]></loc></url>"
       "</urlset>",
       {"http://h/?a=1&b=2", "http://h/c&d"},
       false},
      {"blanks around the value trimmed",
       "<urlset><url><loc>\n   http://h/a \t\n</loc></url></urlset>",
       {"http://h/a"},
       false},
      {"Unicode spaces around the value trimmed",
       "<urlset><url><loc>\xC2\xA0http://h/a\xE3\x80\x80</loc></url></urlset>",
       {"http://h/a"},
       false},
      {"empty and duplicate values stay",
       "<urlset><url><loc></loc></url><url/><url><loc>http://h/a</loc></url><url><loc>http://h/a</loc></url>"
       "</urlset>",
       {"", "", "http://h/a", "http://h/a"},
       false},
      {"only direct children count",
       "<urlset><group><url><loc>http://h/deep</loc></url></group><url><loc>http://h/a<b>x</b></loc></url>"
       "</urlset>",
       {"http://h/a"},
       false},
      {"url entries in an index are not sitemaps",
       "<sitemapindex><url><loc>http://h/page</loc></url><sitemap><loc>http://h/s.xml</loc></sitemap>"
       "</sitemapindex>",
       {"http://h/s.xml"},
       true},
      {"undeclared prefixes, as some generators write image extensions",
       "<urlset><url><loc>http://h/a</loc><image:image><image:loc>http://h/i.png</image:loc></image:image></url>"
       "</urlset>",
       {"http://h/a"},
       false},
      {"undeclared prefix on the entries",
       "<x:urlset><x:url><x:loc>http://h/p</x:loc></x:url></x:urlset>",
       {"http://h/p"},
       false},
  };
  for (const ParseCase& c : cases) {
    Result<SitemapDocument> document = parseSitemapBytes(c.XML);
    ASSERT_TRUE(document.has_value()) << c.Name << ": " << document.error().Message();
    EXPECT_EQ(document->Locs, c.Locs) << c.Name;
    EXPECT_EQ(document->IsIndex, c.Index) << c.Name;
  }
}

// Every case must fail with a non-empty reason: a feed root, no bytes, plain lines, crossed end
// tags, and a second root after the first.
TEST(ParseSitemapBytes, RejectsOtherRootsAndMalformedDocuments) {
  const std::pair<const char*, std::string> cases[] = {
      {"feed", "<?xml version='1.0'?><rss version='2.0'><channel><link>http://h/</link></channel></rss>"},
      {"empty", ""},
      {"not XML", "http://h/a\nhttp://h/b\n"},
      {"mismatched", "<urlset><url><loc>http://h/a</url></loc></urlset>"},
      {"content after the root", "<urlset></urlset><urlset></urlset>"},
  };
  for (const auto& [name, xml] : cases) {
    Result<SitemapDocument> document = parseSitemapBytes(xml);
    ASSERT_FALSE(document.has_value()) << name;
    EXPECT_FALSE(document.error().Message().empty()) << name;
  }
  // The reason for a wrong root names the element that was found.
  EXPECT_NE(parseSitemapBytes("<rss/>").error().Message().find("rss"), std::string::npos);
}

TEST(ParseSitemapBytes, RejectsUnclosedDocumentsAndUndefinedEntities) {
  if (runningUnderWine()) {
    GTEST_SKIP() << "Wine's XmlLite closes open elements at the end and passes over undefined entities; "
                    "Windows' reports both";
  }
  // An unclosed root and a reference to an entity that no document declares must both fail.
  for (const char* xml :
       {"<urlset><url><loc>http://h/a</loc></url>", "<urlset><url><loc>&nbsp;</loc></url></urlset>"}) {
    Result<SitemapDocument> document = parseSitemapBytes(xml);
    ASSERT_FALSE(document.has_value()) << xml;
    EXPECT_FALSE(document.error().Message().empty()) << xml;
  }
}

// Serves a DTD and a plain file, then offers four documents that name them, or a local file, as
// external entities or an external DTD; each must fail to parse.
TEST(ParseSitemapBytes, NeverLoadsExternalEntitiesOrDTDs) {
  TestSite site;
  site.File("/evil.dtd", "<!ENTITY remote 'http://h/from-dtd'>", "application/xml-dtd");
  site.File("/secret", "http://h/leaked", "text/plain");
  const std::string documents[] = {
      "<!DOCTYPE urlset [<!ENTITY xxe SYSTEM 'file:///etc/hostname'>]>"
      "<urlset><url><loc>&xxe;</loc></url></urlset>",
      "<!DOCTYPE urlset [<!ENTITY xxe SYSTEM '" + site.URL("/secret") +
          "'>]>"
          "<urlset><url><loc>&xxe;</loc></url></urlset>",
      "<!DOCTYPE urlset SYSTEM '" + site.URL("/evil.dtd") + "'><urlset><url><loc>&remote;</loc></url></urlset>",
      "<!DOCTYPE urlset [<!ENTITY % dtd SYSTEM '" + site.URL("/evil.dtd") +
          "'> %dtd;]>"
          "<urlset><url><loc>&remote;</loc></url></urlset>",
  };
  for (const std::string& xml : documents) {
    Result<SitemapDocument> document = parseSitemapBytes(xml);
    EXPECT_FALSE(document.has_value()) << xml;
  }
  // No request at all reaches the site, so neither the DTD nor any entity target was fetched while
  // parsing.
  EXPECT_TRUE(site.Requests().empty());
}

// Builds nine levels of entities, each holding ten references to the one below, so the last would
// expand to ten to the ninth copies; the parse must fail rather than expand it.
TEST(ParseSitemapBytes, EntityExpansionCannotBlowUp) {
  std::string laughs = "<?xml version='1.0'?>\n<!DOCTYPE urlset [\n<!ENTITY lol 'lol'>\n";
  laughs += "<!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>\n";
  for (int level = 2; level <= 9; ++level) {
    std::string previous = "&lol" + std::to_string(level - 1) + ";";
    std::string value;
    for (int i = 0; i < 10; ++i) value += previous;
    laughs += "<!ENTITY lol" + std::to_string(level) + " '" + value + "'>\n";
  }
  laughs += "]>\n<urlset><url><loc>&lol9;</loc></url></urlset>\n";
  EXPECT_FALSE(parseSitemapBytes(laughs).has_value());
}

TEST(ParseTextSitemap, OneAddressPerNonEmptyTrimmedLine) {
  // CR LF, a bare LF, an empty line and a blank-only line end or vanish, the second address loses
  // its surrounding spaces, and the last line needs no terminator.
  EXPECT_EQ(parseTextSitemap("http://h/a\r\n\n   \n  http://h/b  \nhttp://h/c"),
            (Locs{"http://h/a", "http://h/b", "http://h/c"}));
  EXPECT_TRUE(parseTextSitemap("\n\n").empty());
}

// Files saved on other systems: CR alone ends a line, and a UTF-8 byte order mark is no part of the first address.
TEST(ParseTextSitemap, ReadsCarriageReturnLineEndsAndAByteOrderMark) {
  // A trailing CR ends the last line without adding an empty entry.
  EXPECT_EQ(parseTextSitemap("http://h/a\rhttp://h/b\r"), (Locs{"http://h/a", "http://h/b"}));
  EXPECT_EQ(parseTextSitemap("\xEF\xBB\xBFhttp://h/a\nhttp://h/b\n"), (Locs{"http://h/a", "http://h/b"}));
}

TEST(Gunzip, DecompressesWithinTheBound) {
  std::string text = TestSite::UrlsetXML({"http://h/a"});
  std::string packed = gzipped(text);
  ASSERT_TRUE(isGzip(packed));
  EXPECT_FALSE(isGzip(text));
  EXPECT_EQ(gunzip(packed, 1 << 20).value(), text);
  // Two concatenated gzip members decode to the two texts joined, through the inflateReset path.
  EXPECT_EQ(gunzip(packed + gzipped("<!-- second member -->"), 1 << 20).value(), text + "<!-- second member -->");

  // 100000 blanks against a 65536-byte bound fail, and the message carries the bound.
  Result<std::string> tooBig = gunzip(gzipped(std::string(100000, ' ')), 65536);
  ASSERT_FALSE(tooBig.has_value());
  EXPECT_NE(tooBig.error().Message().find("65536"), std::string::npos);
  EXPECT_FALSE(gunzip(packed.substr(0, packed.size() / 2), 1 << 20).has_value()) << "cut short";
  std::string corrupt = packed;
  // One byte of the packed stream is altered, which must be reported as invalid data.
  corrupt[12] = static_cast<char>(corrupt[12] ^ 0x55);
  EXPECT_FALSE(gunzip(corrupt, 1 << 20).has_value());
}

class FetchSitemapURLs : public ::testing::Test {
 protected:
  // Addresses /<prefix>1 to /<prefix><count> on the given site, in order.
  static Locs numbered(const TestSite& on, const std::string& prefix, int count) {
    Locs urls;
    for (int i = 1; i <= count; ++i) urls.push_back(on.URL("/" + prefix + std::to_string(i)));
    return urls;
  }

  // Reads from the top level with a fresh token and keeps only the URLs; FailedChildren are
  // dropped here.
  Result<Locs> fetch(const std::string& path, int64_t limit = 10000) {
    Result<ports::SitemapPages> read = readSitemap(site_.URL(path), limit, CancelToken{});
    if (!read) return std::unexpected(read.error());
    return std::move(read->URLs);
  }

  TestSite site_;
};

TEST_F(FetchSitemapURLs, IndexChildrenAreReadUntilTheLimitIsReached) {
  site_.SitemapIndex("/index.xml", {site_.URL("/a.xml"), site_.URL("/b.xml"), site_.URL("/c.xml")});
  site_.Sitemap("/a.xml", numbered(site_, "a", 30));
  site_.Sitemap("/b.xml", numbered(site_, "b", 30));
  site_.Sitemap("/c.xml", numbered(site_, "c", 30));
  // With a limit of 40, a's 30 URLs leave a budget of 10. b still returns all 30, and the total of
  // 60 ends the loop before c.
  Result<Locs> urls = fetch("/index.xml", 40);
  ASSERT_TRUE(urls.has_value()) << urls.error().Message();
  Locs expected = numbered(site_, "a", 30);
  Locs second = numbered(site_, "b", 30);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(*urls, expected) << "a child's list is not cut";
  EXPECT_EQ(site_.Hits("/c.xml"), 0);
}

TEST_F(FetchSitemapURLs, AURLSetIsReturnedWholeWhateverTheLimit) {
  site_.Sitemap("/s.xml", numbered(site_, "p", 12));
  // A plain urlset is returned whole even with a limit of 5; the limit only stops the reading of
  // further index children.
  EXPECT_EQ(fetch("/s.xml", 5).value().size(), 12u);
}

TEST_F(FetchSitemapURLs, FailingChildrenAreSkippedAndKeptAsProblems) {
  // A TestSite created and destroyed in this block leaves a port with no listener, so the request
  // to it is refused.
  int closedPort;
  {
    TestSite gone;
    closedPort = gone.Port();
  }
  std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/s.xml";
  site_.SitemapIndex("/index.xml", {site_.URL("/ok.xml"), site_.URL("/broken.xml"), site_.URL("/missing.xml"),
                                    site_.URL("/feed.xml"), site_.URL("/cut.xml"), refused, site_.URL("/ok2.xml")});
  site_.Sitemap("/ok.xml", {site_.URL("/1")});
  site_.Status("/broken.xml", 500).Status("/missing.xml", 404);
  site_.File("/feed.xml", "<rss/>", "application/rss+xml");
  site_.Handle("/cut.xml", [](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    // Announces 100000 bytes but supplies only one piece, so the body breaks off after eight bytes
    // under a 200 head.
    response.Stream(100000, "application/xml", [](size_t offset, std::string& piece) {
      piece = "<urlset>";
      return offset == 0;
    });
  });
  site_.Sitemap("/ok2.xml", {site_.URL("/2")});

  Result<ports::SitemapPages> read = readSitemap(site_.URL("/index.xml"), 10000, CancelToken{});
  ASSERT_TRUE(read.has_value()) << read.error().Message();
  // Both good children contribute, one listed before all the failures and one after; a failure
  // skips only its own child.
  EXPECT_EQ(read->URLs, (Locs{site_.URL("/1"), site_.URL("/2")}));
  struct Problem {
    std::string Target;
    int64_t Status;
    std::string Label;
    std::string Detail;
    bool operator==(const Problem&) const = default;
  };
  std::vector<Problem> problems;
  for (const CheckResult& failed : read->FailedChildren) {
    EXPECT_EQ(failed.SourceURL, site_.URL("/index.xml"));
    EXPECT_EQ(failed.FinalURL, failed.TargetURL);
    // Parse details start with the parse-error prefix and continue with the parser's words, so
    // they are compared as "parse".
    problems.push_back(
        {failed.TargetURL, failed.StatusCode, failed.Result,
         failed.ResultDetail.starts_with("sitemap のパースに失敗しました: ") ? "parse" : failed.ResultDetail});
  }
  // 500 and 404 keep their status labels. A 200 that is no sitemap becomes 5xx with the reason. A
  // broken body and a refused connection (status 0) become timeouts.
  EXPECT_EQ(problems, (std::vector<Problem>{{site_.URL("/broken.xml"), 500, kLabel5xx, "500"},
                                            {site_.URL("/missing.xml"), 404, kLabel404, "404"},
                                            {site_.URL("/feed.xml"), 200, kLabel5xx, "parse"},
                                            {site_.URL("/cut.xml"), 200, kLabelTimeout, kLabelTimeout},
                                            {refused, 0, kLabelTimeout, kLabelTimeout}}));
}

TEST_F(FetchSitemapURLs, EachSitemapIsReadOnceWithAPauseBeforeEachChild) {
  // An index that lists itself fifty times, as written and spelled otherwise, and a child that lists the index back.
  std::vector<std::string> children;
  // Even entries name the index as written. Odd ones use an upper-case scheme and a fragment,
  // which normalise to the same key and are skipped.
  for (int i = 0; i < 50; ++i) {
    children.push_back(i % 2 == 0
                           ? site_.URL("/index.xml")
                           : "HTTP://127.0.0.1:" + std::to_string(site_.Port()) + "/index.xml#" + std::to_string(i));
  }
  children.push_back(site_.URL("/back.xml"));
  children.push_back(site_.URL("/leaf.xml"));
  children.push_back(site_.URL("/leaf.xml"));
  site_.SitemapIndex("/index.xml", children);
  site_.SitemapIndex("/back.xml", {site_.URL("/index.xml"), site_.URL("/leaf.xml")});
  site_.Sitemap("/leaf.xml", {site_.URL("/p")});

  int pauses = 0;
  Result<ports::SitemapPages> read = readSitemap(site_.URL("/index.xml"), 10000, CancelToken{}, [&] { ++pauses; });
  ASSERT_TRUE(read.has_value()) << read.error().Message();
  EXPECT_EQ(read->URLs, (Locs{site_.URL("/p")}));
  EXPECT_TRUE(read->FailedChildren.empty());
  // Each sitemap is fetched once: the fifty self-references, back.xml's link to the index, and
  // leaf.xml's second and third listings are all skipped by key.
  EXPECT_EQ(site_.Requests(), (Locs{"/index.xml", "/back.xml", "/leaf.xml"}));
  // The pauses come before back.xml and before leaf.xml inside it; skipped entries get no pause,
  // and the top-level read gets none.
  EXPECT_EQ(pauses, 2) << "one before each child download, none before the first";
}

TEST_F(FetchSitemapURLs, AStopEndsTheReadingOfAnIndex) {
  CancelSource run;
  site_.SitemapIndex("/index.xml", {site_.URL("/a.xml"), site_.URL("/b.xml")});
  site_.Sitemap("/a.xml", {site_.URL("/1")}).Sitemap("/b.xml", {site_.URL("/2")});
  int pauses = 0;
  Result<ports::SitemapPages> read = readSitemap(site_.URL("/index.xml"), 10000, run.Token(), [&] {
    // The second pause comes before b.xml, so cancelling here prevents its download while the URLs
    // already collected from a.xml are returned.
    if (++pauses == 2) run.Cancel();
  });
  EXPECT_EQ(read.value().URLs, (Locs{site_.URL("/1")}));
  EXPECT_EQ(site_.Hits("/b.xml"), 0);
}

TEST_F(FetchSitemapURLs, IndexesNestDownToLevelThree) {
  // index0 -> index1 -> index2 -> index3 -> leaf (level 4: too deep); index2 also lists a leaf at level 3.
  site_.SitemapIndex("/index0.xml", {site_.URL("/index1.xml")});
  site_.SitemapIndex("/index1.xml", {site_.URL("/index2.xml")});
  site_.SitemapIndex("/index2.xml", {site_.URL("/index3.xml"), site_.URL("/leaf3.xml")});
  site_.SitemapIndex("/index3.xml", {site_.URL("/leaf4.xml")});
  site_.Sitemap("/leaf3.xml", {site_.URL("/level3")});
  site_.Sitemap("/leaf4.xml", {site_.URL("/level4")});
  // index0 to index3 sit at levels 0 to 3, so leaf3 is read, and leaf4, at level 4, is refused
  // before any request.
  EXPECT_EQ(fetch("/index0.xml").value(), (Locs{site_.URL("/level3")}));
  EXPECT_EQ(site_.Hits("/leaf4.xml"), 0);

  CancelToken run;
  Result<Locs> tooDeep = SitemapWalk(run, {}).Read(site_.URL("/leaf4.xml"), 10, 4);
  EXPECT_EQ(tooDeep.error().Message(), "sitemap の入れ子が深すぎます: " + site_.URL("/leaf4.xml"));
}

TEST_F(FetchSitemapURLs, ErrorsNameWhatFailed) {
  site_.Status("/missing.xml", 404);
  site_.Redirect("/moved.xml", "/gone.xml");
  site_.Status("/gone.xml", 410);
  site_.File("/feed.xml", "<?xml version='1.0'?><rss version='2.0'></rss>", "application/xml");
  // The gzip body is small as sent but inflates to one byte over the decompression bound, so it
  // fails at reading, not at download.
  site_.File("/big.xml.gz", gzipped(std::string(kMaxDecompressedSitemap + 1, ' ')), "application/gzip");
  site_.Handle("/cut.xml", [](const LoopbackServer::Request&, LoopbackServer::Response& response) {
    response.Stream(100000, "application/xml", [](size_t offset, std::string& piece) {
      // Stops after the first piece, so the announced length is never reached.
      if (offset > 0) return false;
      piece = "<urlset>";
      return true;
    });
  });

  EXPECT_EQ(fetch("/missing.xml").error().Message(), "sitemap が HTTP 404 を返しました: " + site_.URL("/missing.xml"));
  // The redirect to a 410 is followed, and the message names the address asked for, not the one it
  // moved to.
  EXPECT_EQ(fetch("/moved.xml").error().Message(), "sitemap が HTTP 410 を返しました: " + site_.URL("/moved.xml"));
  EXPECT_TRUE(fetch("/feed.xml").error().Message().starts_with("sitemap のパースに失敗しました: "));
  EXPECT_TRUE(fetch("/big.xml.gz").error().Message().starts_with("sitemap の読み込みに失敗しました: "));
  EXPECT_TRUE(fetch("/cut.xml").error().Message().starts_with("sitemap の読み込みに失敗しました: "));

  int port;
  {
    TestSite gone;
    port = gone.Port();
  }
  // A refused connection yields no response head, and so the fetch-failure prefix.
  Result<ports::SitemapPages> refused = readSitemap("http://127.0.0.1:" + std::to_string(port) + "/s.xml", 10, {});
  EXPECT_TRUE(refused.error().Message().starts_with("sitemap の取得に失敗しました: "));
}

TEST_F(FetchSitemapURLs, ABodyBeyondTheSizeLimitIsNotRead) {
  // A text sitemap of one address, padded with blanks to the limit and to one byte more.
  std::string text = site_.URL("/p") + "\n";
  // Exactly the limit is read and parsed; one byte more sets TooLarge and fails with the limit in
  // the message.
  for (size_t size : {kMaxSitemapDownload, kMaxSitemapDownload + 1}) {
    site_.Handle("/list.txt", [&text, size](const LoopbackServer::Request&, LoopbackServer::Response& response) {
      response.Stream(size, "text/plain", [&text](size_t offset, std::string& piece) {
        // The first piece carries the address line and every piece is padded with blanks to 64
        // KiB; the blank-only lines this makes are dropped when parsing.
        piece = offset < text.size() ? text.substr(offset) : std::string();
        piece.resize(1 << 16, ' ');
        return true;
      });
    });
    Result<Locs> urls = fetch("/list.txt");
    if (size == kMaxSitemapDownload) {
      EXPECT_EQ(urls.value(), Locs{site_.URL("/p")});
    } else {
      ASSERT_FALSE(urls.has_value());
      EXPECT_EQ(urls.error().Message(), "sitemap の読み込みに失敗しました: sitemap exceeds 52428800 bytes");
    }
  }
}

TEST_F(FetchSitemapURLs, ReadsGzipAndTextSitemaps) {
  site_.File("/s.xml.gz", gzipped(TestSite::UrlsetXML({site_.URL("/z")})), "application/gzip");
  // CR LF, an empty line and surrounding spaces, split as text because the path ends in .txt.
  site_.File("/list.txt", site_.URL("/t1") + "\r\n\n  " + site_.URL("/t2") + "  \n", "text/plain");
  // Gzipped content under a .txt name is inflated because of its magic bytes, then split as text.
  site_.File("/list-gz.txt", gzipped(site_.URL("/t3") + "\n"), "text/plain");
  site_.SitemapIndex("/index.xml", {site_.URL("/list.txt")});
  EXPECT_EQ(fetch("/s.xml.gz").value(), (Locs{site_.URL("/z")}));
  EXPECT_EQ(fetch("/list.txt").value(), (Locs{site_.URL("/t1"), site_.URL("/t2")}));
  EXPECT_EQ(fetch("/list-gz.txt").value(), (Locs{site_.URL("/t3")}));
  // An index may list a text sitemap as a child.
  EXPECT_EQ(fetch("/index.xml").value(), (Locs{site_.URL("/t1"), site_.URL("/t2")}));
}

// A gzipped text sitemap keeps ".txt" before its ".gz".
TEST_F(FetchSitemapURLs, ReadsAGzippedTextSitemapNamedTxtGz) {
  // Served as application/gzip, yet read as text because the path ends in .txt.gz after
  // lowercasing.
  site_.File("/sitemap.txt.gz", gzipped(site_.URL("/t1") + "\n" + site_.URL("/t2") + "\n"), "application/gzip");
  Result<Locs> urls = fetch("/sitemap.txt.gz");
  ASSERT_TRUE(urls.has_value()) << urls.error().Message();
  EXPECT_EQ(*urls, (Locs{site_.URL("/t1"), site_.URL("/t2")}));
}

TEST_F(FetchSitemapURLs, SendsNoProductUserAgent) {
  std::string userAgent = "unset";
  site_.Handle("/s.xml", [&](const LoopbackServer::Request& request, LoopbackServer::Response& response) {
    userAgent = request.Header("User-Agent");
    response.SetContent(TestSite::UrlsetXML({}), "application/xml");
  });
  EXPECT_TRUE(fetch("/s.xml").value().empty());
  // The request must carry no product name in its user agent; an empty urlset still parses to no
  // URLs.
  EXPECT_EQ(userAgent.find("Quillmarsh"), std::string::npos);
}

}  // namespace
}  // namespace qm
