#include "site/xml_prefixes.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm
