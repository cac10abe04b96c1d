#include "site/xml_prefixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace qm {
namespace {

TEST(WithUndeclaredPrefixesDeclared, DeclaresOnTheRootWhatNoAttributeDeclares) {
  struct Case {
    const char* Name;
    const char* XML;
    std::optional<std::string> Declared;
  };
  const Case cases[] = {
      {"an element's prefix", "<urlset><url><image:image/></url></urlset>",
       "<urlset xmlns:image=\"urn:undeclared:image\"><url><image:image/></url></urlset>"},
      {"the root's own prefix and an attribute's, once each",
       "<x:urlset><x:url xhtml:lang='ja' xhtml:dir='ltr'/></x:urlset>",
       "<x:urlset xmlns:x=\"urn:undeclared:x\" xmlns:xhtml=\"urn:undeclared:xhtml\"><x:url xhtml:lang='ja' "
       "xhtml:dir='ltr'/></x:urlset>"},
      {"after the declaration and comments, whose text is no tag", "<?xml version='1.0'?><!-- <a:b> --><x:urlset/>",
       "<?xml version='1.0'?><!-- <a:b> --><x:urlset xmlns:x=\"urn:undeclared:x\"/>"},
      {"declared somewhere", "<urlset xmlns:image='urn:i'><image:a/></urlset>", std::nullopt},
      {"colons in values and the xml prefix", "<urlset xml:lang='ja'><loc a='http://h/'>http://h/</loc></urlset>",
       std::nullopt},
      {"no root tag", "http://h/a http:x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(withUndeclaredPrefixesDeclared(c.XML), c.Declared) << c.Name;
}

// A hostile sitemap may use a new prefix in every tag. Declaring them takes a
// fraction of a second; a search of the document per prefix would take minutes
// (every tag starts with the "x" of "xmlns:"). The work runs on a thread of its
// own so that such a hang fails at the deadline.
TEST(WithUndeclaredPrefixesDeclared, ManyPrefixesDoNotHang) {
  constexpr int kPrefixes = 100000;
  std::string xml = "<urlset xmlns:x7='urn:x7'>";
  for (int i = 0; i < kPrefixes; ++i) xml += "<x" + std::to_string(i) + ":a/>";
  xml += "</urlset>";
  auto done = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> declared = done->get_future();
  std::thread([xml = std::move(xml), done] { done->set_value(withUndeclaredPrefixesDeclared(xml)); }).detach();
  ASSERT_EQ(declared.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "still declaring after 20 s";
  const std::optional<std::string> result = declared.get();
  ASSERT_TRUE(result.has_value());
  const std::string_view root = std::string_view(*result).substr(0, result->find('>'));
  EXPECT_TRUE(root.contains(" xmlns:x0=\"urn:undeclared:x0\""));
  EXPECT_TRUE(root.contains(" xmlns:x99999=\"urn:undeclared:x99999\""));
  EXPECT_FALSE(root.contains("urn:undeclared:x7\""));
  EXPECT_EQ(std::ranges::count(root, '='), kPrefixes);  // the one written and one per undeclared prefix
}

}  // namespace
}  // namespace qm
