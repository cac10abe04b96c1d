#include <gtest/gtest.h>

#include "site/sitemap_reader.h"

namespace qm {
namespace {

// XmlLite reads with document type declarations prohibited: any DOCTYPE refuses the document.
TEST(ParseSitemapBytes, ADoctypeRefusesTheDocument) {
  for (const char* xml : {"<!DOCTYPE urlset><urlset><url><loc>http://h/a</loc></url></urlset>",
                          "<?xml version='1.0'?>\n<!DOCTYPE urlset [<!ENTITY a 'x'>]><urlset/>"}) {
    Result<SitemapDocument> document = parseSitemapBytes(xml);
    ASSERT_FALSE(document.has_value()) << xml;
    EXPECT_NE(document.error().Message().find("document type declaration"), std::string::npos)
        << document.error().Message();
  }
}

// Japanese text in UTF-8 and in UTF-16 (with its byte-order mark) comes out as UTF-8.
TEST(ParseSitemapBytes, ReadsTheDocumentsEncoding) {
  const std::string loc = "http://h/\xE6\x97\xA5\xE6\x9C\xAC";  // "日本"
  std::string utf8 = "<urlset><url><loc>" + loc + "</loc></url></urlset>";
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"<urlset><url><loc>http://h/\u65E5\u672C</loc></url></urlset>")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  for (const std::string& xml : {utf8, utf16}) {
    Result<SitemapDocument> document = parseSitemapBytes(xml);
    ASSERT_TRUE(document.has_value()) << document.error().Message();
    EXPECT_EQ(document->Locs, std::vector<std::string>{loc});
  }
}

}  // namespace
}  // namespace qm
