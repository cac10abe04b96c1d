/*
 * Checks the order in which PageEncodingSniffer picks an encoding and charsetInMetaContent on
 * varied content values. It also checks linkAsRequested with Shift_JIS and Windows-1252 bytes.
 */
#include "checker/page_encoding.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// "ソ" in Shift_JIS ends in the byte of '\'; "検索" is the query's word.
constexpr std::string_view kSo = "\x83\x5C";
constexpr std::string_view kKensaku = "\x8C\x9F\x8D\xF5";

TEST(PageEncodingTest, DecidedByByteOrderMarkThenHeaderThenMetaInTheFirstKilobyte) {
  const std::string metaSjis = R"(<head><meta charset="Shift_JIS">)";
  const std::string httpEquivEuc = R"(<meta http-equiv="content-type" content="text/html; charset=euc-jp">)";
  struct Case {
    std::string ContentType;
    std::string Body;
    TextEncoding Expected;
  };
  // Each row isolates one rule. The header beats a meta, and an unknown header label falls through
  // to the meta. The byte-order mark beats the header. A meta inside a comment, or after 1100
  // blanks, is not seen. An unknown meta label lets the next meta decide.
  const Case cases[] = {
      {"text/html", metaSjis, TextEncoding::ShiftJIS},
      {"text/html", httpEquivEuc, TextEncoding::EUCJP},
      {"text/html; charset=windows-31j", "", TextEncoding::ShiftJIS},
      {"text/html; charset=utf-8", metaSjis, TextEncoding::UTF8},          // the header wins
      {"text/html; charset=x-unknown", metaSjis, TextEncoding::ShiftJIS},  // an unknown label is passed over
      {"text/html; charset=shift_jis", "\xEF\xBB\xBF" + metaSjis, TextEncoding::UTF8},  // the mark wins
      {"text/html", "<!-- " + metaSjis + " -->", TextEncoding::UTF8},                   // not markup
      {"text/html", std::string(1100, ' ') + metaSjis, TextEncoding::UTF8},             // too late
      {"text/html", R"(<meta charset="klingon"><meta charset="euc-jp">)", TextEncoding::EUCJP},
      {"text/html", "<p>no declaration</p>", TextEncoding::UTF8},
  };
  for (const Case& c : cases) {
    PageEncodingSniffer sniffer(c.ContentType);
    // Feeding 7-byte slices makes declarations straddle chunk boundaries, so Feed must join them.
    for (size_t i = 0; i < c.Body.size(); i += 7) sniffer.Feed(std::string_view(c.Body).substr(i, 7));
    EXPECT_EQ(sniffer.Encoding(), c.Expected) << c.ContentType << " " << c.Body.substr(0, 80);
  }
}

TEST(PageEncodingTest, CharsetInMetaContentValues) {
  // The rows cover blanks around '=', both quote kinds, upper-case CHARSET, a following parameter
  // and a false match on "charsetx". They also cover the empty and unclosed values that give
  // nothing.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"text/html; charset=Shift_JIS", "Shift_JIS"}, {"text/html;charset = 'euc-jp' ", "euc-jp"},
      {"text/html; CHARSET=\"x-sjis\"", "x-sjis"},   {"text/html; charset=utf-8; x=y", "utf-8"},
      {"text/html; charsetx; charset=gbk", "gbk"},   {"text/html", std::nullopt},
      {"text/html; charset=", std::nullopt},         {"text/html; charset=\"open", std::nullopt},
  };
  for (const auto& [content, expected] : cases) EXPECT_EQ(charsetInMetaContent(content), expected) << content;
}

TEST(PageEncodingTest, PathAndFragmentAsUtf8QueryInThePageEncoding) {
  const std::string path = "/" + std::string(kSo) + "/a.html";
  EXPECT_EQ(linkAsRequested(path, TextEncoding::ShiftJIS), "/ソ/a.html");
  EXPECT_EQ(linkAsRequested(path + "?q=" + std::string(kKensaku) + "#" + std::string(kSo), TextEncoding::ShiftJIS),
            "/ソ/a.html?q=" + std::string(kKensaku) + "#ソ");
  // Here '#' comes first, so "?x" belongs to the fragment and is decoded with it rather than kept
  // as a query.
  EXPECT_EQ(linkAsRequested("#" + std::string(kSo) + "?x", TextEncoding::ShiftJIS), "#ソ?x");
  EXPECT_EQ(linkAsRequested("/caf\xE9?\xE9", TextEncoding::Windows1252), "/café?\xE9");
  EXPECT_EQ(linkAsRequested(path, TextEncoding::UTF8), path);
}

}  // namespace
}  // namespace qm
