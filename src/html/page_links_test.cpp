/*
 * Checks link extraction end to end: tables of HTML cases go through extractPageLinks and are
 * compared with expected values, with link texts stripped where only the values matter. The same
 * pages are also fed to a PageLinkExtractor in chunks of several sizes, and the result must equal
 * the whole-body result. Separate tests cover link texts, resource-link labels, the limits and
 * Full, and isUsableURL on its own.
 */
#include "html/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using Strings = std::vector<std::string>;

// The link values alone, for the cases about which links are found.
PageLinks valuesOf(PageLinks links) {
  // Both sides of the comparison then have empty text lists, so == on PageLinks compares only the
  // link values.
  links.LinkTexts.clear();
  links.ResourceLinkTexts.clear();
  return links;
}

// Expected results for valuesOf, with the same empty text lists.
PageLinks values(Strings links, Strings resources) {
  return {.Links = std::move(links), .ResourceLinks = std::move(resources), .LinkTexts = {}, .ResourceLinkTexts = {}};
}

struct Case {
  std::string_view HTML;
  Strings Links;
  Strings Resources;
};

// Values are trimmed before isUsableURL sees them. So '   ' becomes empty and ' #top' becomes
// '#top', and both are dropped. Content of script and textarea elements is never read as markup.
TEST(ExtractPageLinks, ListsTheValuesOfTheFourTagsInDocumentOrder) {
  const std::vector<Case> cases = {
      {"<a href=/a>x</a><a>no href</a><a href='   '>spaces</a><a href=' #top'>top</a>", {"/a"}, {}},
      {"<a href=\"JavaScript:void(0)\"><a href=MAILTO:x@y><a href=tel:1><a href=data:,x><a href=#>", {}, {}},
      {"<A HREF=\"/Path/To?Q=A\">", {"/Path/To?Q=A"}, {}},
      {"<a href=\"/s?a=1&amp;b=2\">", {"/s?a=1&b=2"}, {}},
      // A legacy reference name followed by '=' stays as written in an attribute.
      {"<a href=\"/s?a=1&copy=2&copy;\">", {"/s?a=1&copy=2\xC2\xA9"}, {}},
      {"<script src=/s.js><a href=/in-script></script><textarea><a href=/in-textarea></textarea><a href=/after>",
       {"/after"},
       {"/s.js"}},
      {"<!-- <a href=/commented> --><a href=/x><a href=/x><a href=/x>", {"/x", "/x", "/x"}, {}},
      {"<img alt=none><img src=ftp://h/x><IMG SRC=/i.png>", {}, {"ftp://h/x", "/i.png"}},
      {"<link rel=stylesheet href=\"/s.css\"/><link rel=canonical href=https://h/c><link rel=icon href=/f.ico>",
       {},
       {"/s.css", "https://h/c", "/f.ico"}},
      {"<a href=/first href=/second>", {"/first"}, {}},
      {"<iframe src=/f></iframe><area href=/area><form action=/form><base href=/base/><source src=/v>"
       "<img srcset=/1x.png><a name=x>",
       {},
       {}},
      {"<img src=/1><a href=/2><script src=/3></script><link href=/4><a href=/5>", {"/2", "/5"}, {"/1", "/3", "/4"}},
  };
  // Streaming the case's HTML on failure shows which row of the table broke.
  for (const Case& c : cases) {
    EXPECT_EQ(valuesOf(extractPageLinks(c.HTML)), values(c.Links, c.Resources)) << c.HTML;
  }
}

// Values are trimmed of Unicode white space at both ends; the inside and other
// invisible characters are kept, and a broken UTF-8 byte is never trimmed.
TEST(ExtractPageLinks, TrimsUnicodeWhiteSpace) {
  // In the last case the leading no-break space is trimmed first, and the remaining '#top' is then
  // rejected as a fragment.
  const std::vector<Case> cases = {
      {"<a href=\"\t\n /a b \f\v\">", {"/a b"}, {}},
      {"<a href=\"\xC2\xA0\xE3\x80\x80/x\xE2\x80\xA9\xE2\x81\x9F\xC2\x85\">", {"/x"}, {}},
      {"<a href=\"&nbsp;&#x2003;/y&#x1680;\">", {"/y"}, {}},
      {"<a href=\"\xE2\x80\x8B/zwsp\">", {"\xE2\x80\x8B/zwsp"}, {}},
      {"<a href=\"/x\xC2\">", {"/x\xC2"}, {}},
      {"<a href=\"\xC2\xA0#top\">", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valuesOf(extractPageLinks(c.HTML)), values(c.Links, c.Resources)) << c.HTML;
  }
}

TEST(ExtractPageLinks, ResultDoesNotDependOnChunkSizes) {
  const std::string page =
      "<!DOCTYPE html><html><head><link rel=stylesheet href=\"/style.css?v=1&amp;x=2\">"
      "<script src=\"/app.js\"></script><script>var s = '<a href=\"/not\">';</script></head>"
      "<body><a href=\"/one\">1</a> &amp; <a href='&#x2F;two'>2</a><img src=/i.png>"
      "<!-- <a href=/hidden> --><a href=\"https://example.org/&eacute;\">3</a></body></html>";
  const PageLinks whole = extractPageLinks(page);
  EXPECT_EQ(valuesOf(whole),
            values({"/one", "/two", "https://example.org/\xC3\xA9"}, {"/style.css?v=1&x=2", "/app.js", "/i.png"}));
  EXPECT_EQ(whole.LinkTexts, (Strings{"1", "2", "3"}));
  // Chunk sizes 1 to 17 cut the page inside tags, attribute values, entities, comments and script
  // text. Each run must equal the whole-page result, texts included.
  for (std::size_t size = 1; size <= 17; ++size) {
    PageLinkExtractor extractor;
    for (std::size_t at = 0; at < page.size(); at += size) extractor.Feed(std::string_view(page).substr(at, size));
    EXPECT_EQ(extractor.Finish(), whole) << "chunks of " << size;
  }
}

// A connection that breaks mid-page leaves the links read so far; a tag cut
// off before its '>' is not complete and is not counted.
TEST(ExtractPageLinks, BrokenStreamKeepsTheLinksFoundSoFar) {
  PageLinkExtractor extractor;
  // The last tag never reaches its '>', even across the second chunk. Finish drops it, so "/cut"
  // is not listed.
  extractor.Feed("<a href=/a>a</a><img src=/i.png><a href=/b>b</a><a hr");
  extractor.Feed("ef=\"/cut");
  EXPECT_EQ(valuesOf(extractor.Finish()), values({"/a", "/b"}, {"/i.png"}));
}

struct TextCase {
  std::string HTML;
  Strings Texts;
};

// Each page link's text as a reader sees it, whatever chunks the page came in.
TEST(ExtractPageLinks, GivesEachPageLinkItsText) {
  // These cases expect a limit of 200 characters. The 250 'x' become 200, and 201 three-byte
  // characters become 600 bytes, so whole sequences are kept.
  const std::string longText(250, 'x');
  const std::string cut(200, 'x');
  std::string longJapanese;
  for (int i = 0; i < 201; ++i) longJapanese += "\xE3\x81\x82";  // あ
  // In the 199 'y' case, adding " z" would make 201 characters. The pending space and 'z' are
  // refused, and no trailing space is left.
  const std::vector<TextCase> cases = {
      {"<a href=/a>Home</a><a href=/b></a>", {"Home", ""}},
      {"<a href=/a><span>Ab</span><b>out <i>us</i></b></a>", {"About us"}},
      {"<a href=/a>\n\t  Read\r\n   more \f </a>", {"Read more"}},
      {"<a href=/a>&lt;&amp;&gt; caf&eacute; &#x65E5;&#26412;</a>", {"<&> caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"}},
      {"<a href=/a>&nbsp;x&nbsp;</a>", {"\xC2\xA0x\xC2\xA0"}},
      {"<a href=/a><img src=/i.png alt=\"  Company   logo \"></a>", {"Company logo"}},
      {"<a href=/a>Text<img src=/i.png alt=logo></a>", {"Text"}},
      {"<a href=/a><img src=/i.png alt=first><img src=/j.png alt=second></a>", {"first"}},
      {"<a href=/a title=\"The title\"><img src=/i.png></a>", {"The title"}},
      {"<a href=/a title=t>shown</a>", {"shown"}},
      {"<a href=/a>one<a href=/b>two</a>", {"one", "two"}},
      {"<a href=#top>skip</a><a href=/a>kept</a>", {"kept"}},
      {"<a href=/a>no end tag", {"no end tag"}},
      {"<a href=/a><!-- hidden -->seen</a>", {"seen"}},
      {"<p>before</p><a href=/a>in</a><p>after</p>", {"in"}},
      {"<a href=/a>" + longText + "</a>", {cut}},
      {"<a href=/a>" + std::string(199, 'y') + "   z tail</a>", {std::string(199, 'y')}},
      {"<a href=/a>" + longJapanese + "</a>", {longJapanese.substr(0, 600)}},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(extractPageLinks(c.HTML).LinkTexts, c.Texts) << c.HTML;
    // Chunks of 1, 2 and 3 bytes also split the three-byte UTF-8 sequences and the entity names.
    for (std::size_t size : {1, 2, 3, 7}) {
      PageLinkExtractor extractor;
      for (std::size_t at = 0; at < c.HTML.size(); at += size) {
        extractor.Feed(std::string_view(c.HTML).substr(at, size));
      }
      EXPECT_EQ(extractor.Finish().LinkTexts, c.Texts) << c.HTML << " in chunks of " << size;
    }
  }
}

// Inside inline SVG an element may close itself, so "<style/>", "<script/>"
// and "<title/>" there hold no text: the markup after them is read as markup.
TEST(ExtractPageLinks, FindsTheLinksAfterSelfClosedSvgElements) {
  // Each self-closed element is followed by more markup. If the element were taken as opening raw
  // text, "/after" would be swallowed and never found.
  for (std::string_view element : {"style", "script", "title"}) {
    const std::string page =
        "<svg viewBox='0 0 1 1'><" + std::string(element) + "/><path d=''/></svg><a href=/after>a</a>";
    EXPECT_EQ(extractPageLinks(page).Links, Strings{"/after"}) << page;
  }
}

// Script and style content is never shown, so it is no part of a link's text.
TEST(ExtractPageLinks, LinkTextLeavesOutScriptAndStyleContent) {
  // The script and style contents are skipped, so "Home" and " page" join as "Home page". In the
  // SVG link, the self-closed <style/> leaves text reading on, so "Map" is kept.
  EXPECT_EQ(extractPageLinks("<a href=/a>Home<script>track('home')</script><style>.x{color:red}</style> page</a>"
                             "<svg><a href=/b><style/>Map</a></svg>")
                .LinkTexts,
            (Strings{"Home page", "Map"}));
}

TEST(ExtractPageLinks, NamesTheElementAndAttributeOfEachResourceLink) {
  // The img inside the page link still counts as a resource link.
  PageLinks links = extractPageLinks("<link href=/s.css><script src=/a.js></script><a href=/p><img src=/i.png></a>");
  EXPECT_EQ(links.ResourceLinks, (Strings{"/s.css", "/a.js", "/i.png"}));
  EXPECT_EQ(links.ResourceLinkTexts, (Strings{"link href", "script src", "img src"}));
}

// The reader stops at the limits only once the last link's text is complete.
TEST(PageLinkExtractor, IsFullOnlyWhenTheLastLinkTextIsRead) {
  // With limits (1, 0) the resource list is full from the start. Full therefore waits only for the
  // page link to close.
  PageLinkExtractor extractor(1, 0);
  extractor.Feed("<a href=/1>Fi");
  EXPECT_FALSE(extractor.Full());
  extractor.Feed("rst</a>");
  EXPECT_TRUE(extractor.Full());
  // The list is full, so "/2" is refused and no link is opened. Its text leaves LinkTexts
  // unchanged.
  extractor.Feed("<a href=/2>Second</a>");
  PageLinks links = extractor.Finish();
  EXPECT_EQ(links.Links, Strings{"/1"});
  EXPECT_EQ(links.LinkTexts, Strings{"First"});

  // A link never closed stops the reading once its text is at its length limit.
  PageLinkExtractor unclosed(1, 0);
  unclosed.Feed("<a href=/1>");
  // Text exactly at the limit fits as one whole word without marking the text full. Only the next
  // character, "y", does.
  unclosed.Feed(std::string(kMaxLinkTextCharacters, 'x'));
  EXPECT_FALSE(unclosed.Full());
  unclosed.Feed("y");
  EXPECT_TRUE(unclosed.Full());
}

TEST(PageLinkExtractor, KeepsTheFirstLinksUpToEachLimitAndSaysWhenBothAreFull) {
  // The javascript link is rejected, but its <a> still closes "/1". Full stays false because only
  // one page link is kept so far.
  PageLinkExtractor extractor(2, 1);
  extractor.Feed("<a href=/1><img src=/i1><a href=javascript:x>");
  EXPECT_FALSE(extractor.Full()) << "one page link so far";
  extractor.Feed("<a href=/2>2</a>");
  EXPECT_TRUE(extractor.Full());
  // Both lists are full, so "/3" and "/i2" are refused.
  extractor.Feed("<a href=/3><img src=/i2>");
  PageLinks links = extractor.Finish();
  EXPECT_EQ(links.Links, (Strings{"/1", "/2"}));
  EXPECT_EQ(links.ResourceLinks, Strings{"/i1"});

  PageLinkExtractor noResources(1, 0);
  // With a resource limit of 0, the image is refused at once.
  noResources.Feed("<img src=/i><a href=/a>a</a>");
  EXPECT_TRUE(noResources.Full());
  EXPECT_TRUE(noResources.Finish().ResourceLinks.empty());
}

TEST(IsUsableURL, RejectsEmptyFragmentAndNonFetchableSchemes) {
  // The scheme checks ignore case and need the colon.
  for (std::string_view value : {"", "#", "#top", "javascript:", "JavaScript:void(0)", "mailto:a@b", "MailTo:x",
                                 "tel:+81", "TEL:1", "data:image/png;base64,x", "DATA:,"}) {
    EXPECT_FALSE(isUsableURL(value)) << value;
  }
  for (std::string_view value : {"/", "page.html", "?q=1", "//h/x", "https://h/#x", "ftp://h/x", "javascript",
                                 "telnet://h", "data", "x#y", " #top"}) {
    EXPECT_TRUE(isUsableURL(value)) << value;
  }
}

}  // namespace
}  // namespace qm
