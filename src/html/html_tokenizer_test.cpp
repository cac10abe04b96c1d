#include "html/html_tokenizer.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace qm {
namespace {

// Tokens as short readable strings: <a href="x">, <br/>, </a>, "text", <!--c-->, <!DOCTYPE html>.
class Recorder final : public HtmlTokenSink {
 public:
  explicit Recorder(unsigned wanted = WantText | WantComments | WantDoctypes,
                    std::span<const HtmlAttributeRead> attributesRead = {})
      : wanted_(wanted), attributesRead_(attributesRead) {}
  unsigned Wants() const override { return wanted_; }
  std::span<const HtmlAttributeRead> AttributesRead() const override { return attributesRead_; }
  void StartTag(const HtmlTag& tag) override {
    std::string s = "<" + std::string(tag.Name);
    for (const HtmlAttribute& a : tag.Attributes) s += " " + a.Name + "=\"" + a.Value + "\"";
    Tokens.push_back(s + (tag.SelfClosing ? "/>" : ">"));
  }
  void EndTag(const HtmlTag& tag) override { Tokens.push_back("</" + std::string(tag.Name) + ">"); }
  void Text(std::string_view piece) override {
    if (!Tokens.empty() && Tokens.back().starts_with('"')) {
      Tokens.back().insert(Tokens.back().size() - 1, piece);
      return;
    }
    Tokens.push_back("\"" + std::string(piece) + "\"");
  }
  void Comment(std::string_view data) override { Tokens.push_back("<!--" + std::string(data) + "-->"); }
  void Doctype(const HtmlDoctype& d) override {
    Tokens.push_back("<!DOCTYPE " + std::string(d.Name.value_or("")) + ">");
  }

  std::vector<std::string> Tokens;

 private:
  unsigned wanted_;
  std::span<const HtmlAttributeRead> attributesRead_;
};

std::vector<std::string> tokenize(std::string_view html, unsigned wanted = Recorder{}.Wants()) {
  Recorder recorder(wanted);
  HtmlTokenizer tokenizer(recorder);
  tokenizer.Feed(html);
  tokenizer.Finish();
  return recorder.Tokens;
}

std::vector<std::string> tokenizeInChunks(const std::vector<std::string_view>& chunks) {
  Recorder recorder;
  HtmlTokenizer tokenizer(recorder);
  for (std::string_view chunk : chunks) tokenizer.Feed(chunk);
  tokenizer.Finish();
  return recorder.Tokens;
}

using Tokens = std::vector<std::string>;
using namespace std::string_literals;

struct Case {
  std::string_view HTML;
  std::vector<std::string> Tokens;
};

// A browser's tree builder switches the tokenizer after these start tags; the
// tokenizer does it itself, so markup inside them is never taken for tags.
TEST(HtmlTokenizer, ContentOfRawTextElementsIsNotMarkup) {
  const std::vector<Case> cases = {
      {R"(<script><a href="x"></script><a href="y">)",
       {"<script>", R"("<a href="x">")", "</script>", R"(<a href="y">)"}},
      {"<SCRIPT type=module>if (a<b) x='</scr'+'ipt>'</SCRIPT ><b>",
       {R"(<script type="module">)", R"("if (a<b) x='</scr'+'ipt>'")", "</script>", "<b>"}},
      {"<script/><a>", {"<script/>", R"("<a>")"}},
      // Inside SVG or MathML a self-closing tag is the whole element; after it, as in HTML again.
      {"<svg><style/><a></svg><style/><a>", {"<svg>", "<style/>", "<a>", "</svg>", "<style/>", R"("<a>")"}},
      {"<math><svg></svg><title/><a>", {"<math>", "<svg>", "</svg>", "<title/>", "<a>"}},
      // Inside "<!--<script>" the first "</script>" only ends the inner script.
      {"<script><!--<script><a></script>--></script><i>",
       {"<script>", R"("<!--<script><a></script>-->")", "</script>", "<i>"}},
      {"<style>a{} <a href=x></style >", {"<style>", R"("a{} <a href=x>")", "</style>"}},
      {"<textarea><a>&amp;</textarea>", {"<textarea>", R"("<a>&")", "</textarea>"}},
      {"<title>A &lt;b&gt; <!-- c --></title>", {"<title>", R"("A <b> <!-- c -->")", "</title>"}},
      {"<xmp><a>&amp;</xmp>", {"<xmp>", R"("<a>&amp;")", "</xmp>"}},
      {"<iframe><a></iframe>", {"<iframe>", R"("<a>")", "</iframe>"}},
      {"<noembed><a></noembed>", {"<noembed>", R"("<a>")", "</noembed>"}},
      {"<noframes><a></noframes>", {"<noframes>", R"("<a>")", "</noframes>"}},
      {"<noscript><a></noscript>", {"<noscript>", R"("<a>")", "</noscript>"}},
      {"<plaintext><a></plaintext>", {"<plaintext>", R"("<a></plaintext>")"}},
      {"<scripts><a>", {"<scripts>", "<a>"}},
      {"<textarea></textareax><a></textarea>", {"<textarea>", R"("</textareax><a>")", "</textarea>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenize(c.HTML), c.Tokens) << c.HTML;
}

TEST(HtmlTokenizer, StartsWhereTheStateSaysWhenAskedTo) {
  Recorder recorder;
  HtmlTokenizer tokenizer(recorder, HtmlTokenizer::Options{.FollowRawTextElements = false});
  tokenizer.Feed("<script><a></script>");
  tokenizer.Finish();
  EXPECT_EQ(recorder.Tokens, (Tokens{"<script>", "<a>", "</script>"}));

  Recorder rcdata;
  HtmlTokenizer inTitle(rcdata);
  inTitle.SetContentState(HtmlTokenizer::ContentState::RCDATA);
  inTitle.SetLastStartTag("title");
  inTitle.Feed("<b>&amp;</title><b>");
  inTitle.Finish();
  EXPECT_EQ(rcdata.Tokens, (Tokens{R"("<b>&")", "</title>", "<b>"}));
}

// CR LF and lone CR become LF before tokenizing, also when a chunk ends between CR and LF.
TEST(HtmlTokenizer, NormalisesNewlinesAcrossChunks) {
  const Tokens expected = {R"("a
b
c
")",
                           "<p title=\"x\ny\">", "\"\n\n\""};
  const std::string html = "a\r\nb\rc\n<p title=\"x\r\ny\">\r\r\n";
  EXPECT_EQ(tokenize(html), expected);
  for (std::size_t cut = 0; cut <= html.size(); ++cut) {
    EXPECT_EQ(tokenizeInChunks({std::string_view(html).substr(0, cut), std::string_view(html).substr(cut)}), expected)
        << "cut at " << cut;
  }
}

// A page exercising every kind of token, cut into two chunks at every position
// and fed byte by byte: the tokens never depend on where the network cut it.
TEST(HtmlTokenizer, TokensDoNotDependOnChunkBoundaries) {
  const std::string page =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" 'x.dtd'>\r\n"
      "<html lang=ja><head><title>T &amp; &notin &#x41;&#65;</title>"
      "<script>if (a<b && c) { document.write('<a href=\"no\">'); }</script>"
      "<!-- a <!-- comment -- --!><!--><? bogus ?><![CDATA[x]]>"
      "<style>p{}</style></head>\r\n"
      "<body><a HREF='/x?a=1&amp;b=2&copy=3&notit;' class=\"c\" class=d>&eacute;&ZeroWidthSpace;x</a>"
      "<img src=/i.png alt=\"&#128512;\"/><textarea>&lt;a&gt;</textarea>\r"
      "<p>&#x110000;&#150;&unknown; &am</p></body>";
  const Tokens whole = tokenize(page);
  ASSERT_GT(whole.size(), 20u);
  for (std::size_t cut = 0; cut <= page.size(); ++cut) {
    ASSERT_EQ(tokenizeInChunks({std::string_view(page).substr(0, cut), std::string_view(page).substr(cut)}), whole)
        << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < page.size(); ++i) bytes.push_back(std::string_view(page).substr(i, 1));
  EXPECT_EQ(tokenizeInChunks(bytes), whole);
}

// A sink that wants only tags gets exactly the tags a full sink gets, with
// nothing else delivered (the tokenizer takes shortcuts through text then).
TEST(HtmlTokenizer, TagOnlySinkGetsTheSameTagsAndNothingElse) {
  const std::string page =
      "<!DOCTYPE html><p>a &amp; b &lt;a href=x&gt; &#60;a&#62; &lta</p><!-- <a href=c> -->"
      "<textarea>&lt;/textarea&gt;<a href=t></textarea><a href=\"&amp;\">x</a><plaintext><a>";
  Tokens tagsOfFullSink;
  for (const std::string& token : tokenize(page)) {
    if (token.starts_with("<") && !token.starts_with("<!")) tagsOfFullSink.push_back(token);
  }
  EXPECT_EQ(tokenize(page, 0), tagsOfFullSink);
  EXPECT_EQ(tagsOfFullSink,
            (Tokens{"<p>", "</p>", "<textarea>", "</textarea>", "<a href=\"&\">", "</a>", "<plaintext>"}));
}

// A sink that names the attributes it reads gets every tag (or only the tags
// named, if it asks), each with only those attributes, whatever the chunks.
TEST(HtmlTokenizer, SinkReadingSomeAttributesGetsOnlyThose) {
  static constexpr HtmlAttributeRead kRead[] = {{"a", "href"}, {"img", "src"}, {"img", "alt"}};
  const std::string page =
      "<A CLASS=x HREF='/a?b=1&amp;c=2' href=/dup>t</a><p href=/p><img Alt=\"&lt;\" data-src=/no src = /i.png />"
      "<a title=\"a > b\" =x href\n=\n\"/q\"></a x href=/end><a href><a/href=/s><img src=/j\0k alt='\0'>"
      "<a id=\"&amp;&#x26;\" class='&notin' href=\"&notit;&copy=x&not;\"><a HREF=\"\">"
      // Tags not read: only their quoted values hide a '>' or a tag; a quote in a name does not.
      "<DIV TITLE=\"<a href=/no>\" data-x='>'><custom-element-name-x class=\"<a href=/no>\"></custom-element-name-x>"
      "<span =\">\" <a href=/y><style><a href=/no></style>"
      // ... also when the value runs on past the bytes looked at ahead.
      "<p title='a long title that runs on and on, far past one look at the bytes ahead: <a href=/no>'>"s;
  const Tokens expected = {
      "<a href=\"/a?b=1&c=2\">",
      "</a>",
      "<p>",
      "<img alt=\"<\" src=\"/i.png\"/>",
      "<a href=\"/q\">",
      "</a>",
      "<a href=\"\">",
      "<a href=\"/s\">",
      "<img src=\"/j\uFFFDk\" alt=\"\uFFFD\">",
      "<a href=\"&notit;&copy=x\u00AC\">",
      "<a href=\"\">",
      "<div>",
      "<custom-element-name-x>",
      "</custom-element-name-x>",
      "<span>",
      "<a href=\"/y\">",
      "<style>",
      "</style>",
      "<p>",
  };
  // Asking for the named tags alone leaves out the others, which still take effect.
  Tokens expectedOnlyTagsRead = expected;
  std::erase_if(expectedOnlyTagsRead, [](const std::string& t) {
    return !t.starts_with("<a") && !t.starts_with("</a") && !t.starts_with("<img");
  });
  for (const unsigned wanted : {0u, unsigned{HtmlTokenSink::WantOnlyTagsRead}}) {
    const Tokens& want = wanted == 0 ? expected : expectedOnlyTagsRead;
    const auto tokenizeReading = [wanted](const std::vector<std::string_view>& chunks) {
      Recorder recorder(wanted, kRead);
      HtmlTokenizer tokenizer(recorder);
      for (std::string_view chunk : chunks) tokenizer.Feed(chunk);
      tokenizer.Finish();
      return recorder.Tokens;
    };
    EXPECT_EQ(tokenizeReading({page}), want);
    for (std::size_t cut = 0; cut <= page.size(); ++cut) {
      ASSERT_EQ(tokenizeReading({std::string_view(page).substr(0, cut), std::string_view(page).substr(cut)}), want)
          << "cut at " << cut << ", wanted " << wanted;
    }
  }
}

// A sink may want text only inside some elements, turning it on and off from
// its tag calls: it gets that text, references decoded, whatever the chunks.
TEST(HtmlTokenizer, TextGoesToTheSinkOnlyWhileWanted) {
  class BoldText final : public HtmlTokenSink {
   public:
    HtmlTokenizer* Tokenizer = nullptr;
    std::string Seen;
    void StartTag(const HtmlTag& tag) override {
      if (tag.Name == "b") Tokenizer->SetWantsText(true);
    }
    void EndTag(const HtmlTag& tag) override {
      if (tag.Name == "b") Tokenizer->SetWantsText(false);
    }
    void Text(std::string_view piece) override { Seen += piece; }
  };
  const std::string page =
      "out &amp; <p class=\"&lt;\">out</p><b>in &amp; <i>it</i></b> out &lt;<B>&#x41;gain\r\n</B>&copy; <b>x";
  for (std::size_t cut = 0; cut <= page.size(); ++cut) {
    BoldText sink;
    HtmlTokenizer tokenizer(sink);
    sink.Tokenizer = &tokenizer;
    tokenizer.Feed(std::string_view(page).substr(0, cut));
    tokenizer.Feed(std::string_view(page).substr(cut));
    tokenizer.Finish();
    ASSERT_EQ(sink.Seen, "in & itAgain\nx") << "cut at " << cut;
  }
}

// Names are lowered whatever their length, also when they arrive a byte at a time.
TEST(HtmlTokenizer, LowersTagAndAttributeNamesOfAnyLength) {
  const std::vector<Case> cases = {
      {"<P CLASS=x>", {"<p class=\"x\">"}},
      {"<ABCDEFGHIJKLMNO Fifteen-Letters>", {"<abcdefghijklmno fifteen-letters=\"\">"}},
      {"<Sixteen-Letters ABCDEFGHIJKLMNOPQ>", {"<sixteen-letters abcdefghijklmnopq=\"\">"}},
      {"<My-Custom-Element-Name Data-A-Rather-Long-Attribute-Name='V'></My-Custom-Element-Name>",
       {"<my-custom-element-name data-a-rather-long-attribute-name=\"V\">", "</my-custom-element-name>"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenize(c.HTML), c.Tokens) << c.HTML;
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.HTML.size(); ++i) bytes.push_back(c.HTML.substr(i, 1));
    EXPECT_EQ(tokenizeInChunks(bytes), c.Tokens) << c.HTML << " byte by byte";
  }
}

// A hostile page's endless name or value holds no more than the cap: names are
// cut, a longer value is dropped and the tag's other attributes still read,
// whether the tag comes whole or in pieces.
TEST(HtmlTokenizer, NamesAndValuesPastTheCapAreCutOrDropped) {
  const std::string atCap(kMaxNameOrValueBytes, 'v');
  const std::string pastCap(kMaxNameOrValueBytes + 1, 'v');
  const std::string longName(3 * kMaxNameOrValueBytes, 'N');
  const std::string nulName = "x" + std::string(kMaxNameOrValueBytes, '\0');
  const std::string cutNul = "x" + [] {
    std::string s;
    while (s.size() + 3 <= kMaxNameOrValueBytes - 1) s += "\xEF\xBF\xBD";
    return s;
  }();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<a href=\"" + atCap + "\" id=1>", "<a href=\"" + atCap + "\" id=\"1\">"},
      {"<a href=\"" + pastCap + "\" id=1>", "<a href=\"\" id=\"1\">"},
      {"<a href=" + pastCap + "&amp; id=1>", "<a href=\"\" id=\"1\">"},
      {"<" + longName + " " + longName + "=1>",
       "<" + std::string(kMaxNameOrValueBytes, 'n') + " " + std::string(kMaxNameOrValueBytes, 'n') + "=\"1\">"},
      {"<a " + nulName + "=1>", "<a " + cutNul + "=\"1\">"},
  };
  for (const auto& [html, expected] : cases) {
    EXPECT_EQ(tokenize(html), Tokens{expected}) << html.substr(0, 40);
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < html.size(); i += 1000) pieces.push_back(std::string_view(html).substr(i, 1000));
    EXPECT_EQ(tokenizeInChunks(pieces), Tokens{expected}) << html.substr(0, 40) << " in pieces";
  }
}

// Bytes that are not UTF-8 are passed on as they are, in text and in attribute values.
TEST(HtmlTokenizer, PassesInvalidUtf8Through) {
  const std::string html = "\xFF\xC3<a href=\"/\xE2\x82\">\xED\xA0\x80";
  EXPECT_EQ(tokenize(html), (Tokens{"\"\xFF\xC3\"", "<a href=\"/\xE2\x82\">", "\"\xED\xA0\x80\""}));
}

// The first of two attributes with one name wins, also on tags with so many
// attributes that the duplicate check uses a set.
TEST(HtmlTokenizer, KeepsTheFirstOfRepeatedAttributes) {
  std::string html = "<a";
  std::string expected = "<a";
  for (int i = 0; i < 40; ++i) {
    html += " x" + std::to_string(i) + "=" + std::to_string(i);
    expected += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  }
  html += " x3=dup X39=dup x40='&amp;' x40=dup>";
  expected += " x40=\"&\">";
  EXPECT_EQ(tokenize(html), Tokens{expected});
  EXPECT_EQ(tokenize("<a href=1 HREF=2 href=3>"), Tokens{"<a href=\"1\">"});
}

TEST(HtmlTokenizer, EndOfInputDropsAnUnfinishedTagAndEndsTheTokens) {
  const std::vector<Case> cases = {
      {"<a href=\"x\">y<a href=\"z", {"<a href=\"x\">", "\"y\""}},
      {"x<a", {"\"x\""}},
      {"x<", {"\"x<\""}},
      {"&amp", {"\"&\""}},
      {"<!-- open", {"<!-- open-->"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenize(c.HTML), c.Tokens) << c.HTML;

  Recorder recorder;
  HtmlTokenizer tokenizer(recorder);
  tokenizer.Feed("<b>");
  tokenizer.Finish();
  tokenizer.Feed("<i>");
  tokenizer.Finish();
  EXPECT_EQ(recorder.Tokens, Tokens{"<b>"});
}

}  // namespace
}  // namespace qm
