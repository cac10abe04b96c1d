#include <gtest/gtest.h>

#include "site/sitemap_reader.h"

namespace qm {
namespace {

// libxml2 reads a document type declaration but never what it declares: the
// document stands, and a reference to a declared entity fails by its name.
TEST(ParseSitemapBytes, DoctypesAreReadButTheirEntitiesNeverExpanded) {
  Result<SitemapDocument> plain =
      parseSitemapBytes("<!DOCTYPE urlset><urlset><url><loc>http://h/a</loc></url></urlset>");
  ASSERT_TRUE(plain.has_value()) << plain.error().Message();
  EXPECT_EQ(plain->Locs, std::vector<std::string>{"http://h/a"});

  Result<SitemapDocument> declared =
      parseSitemapBytes("<!DOCTYPE urlset [<!ENTITY lol9 'lol'>]><urlset><url><loc>&lol9;</loc></url></urlset>");
  ASSERT_FALSE(declared.has_value());
  EXPECT_NE(declared.error().Message().find("lol9"), std::string::npos) << declared.error().Message();
}

}  // namespace
}  // namespace qm
