/*
 * Checks resolveReference against one fixed base: relative and scheme-relative references,
 * escaping of blanks and quotes, existing escapes that are kept, and references that give no URL.
 */
#include "checker/url_parts.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ResolveReferenceTest, ResolvesLocationValuesAsABrowserWould) {
  struct Case {
    const char* Reference;
    std::optional<std::string> Resolved;
  };
  // Non-ASCII bytes come out with lower-case hex, and a tab is refused rather than escaped.
  const Case cases[] = {
      {"/x", "http://h.example/x"},
      {"../x/./y?q=1#f", "http://h.example/a/x/y?q=1#f"},
      {"?q=2", "http://h.example/a/b/c?q=2"},
      {"//other.example/p", "http://other.example/p"},
      {"HTTPS://Other.example:8443/p", "https://Other.example:8443/p"},
      {"/a b?q=c d", "http://h.example/a%20b?q=c%20d"},
      {"/x\"<>|y", "http://h.example/x%22%3C%3E%7Cy"},
      {"/caf\xc3\xa9", "http://h.example/caf%c3%a9"},
      {"/%7E/already%20escaped", "http://h.example/%7E/already%20escaped"},
      {"http://[::1", std::nullopt},
      {"/tab\there", std::nullopt},
      {"http://h.example:99999/", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveReference("http://h.example/a/b/c", c.Reference), c.Resolved) << c.Reference;
  }
  // A base that is not absolute gives no result, even for a plain path.
  EXPECT_EQ(resolveReference("not absolute", "/x"), std::nullopt);
}

}  // namespace
}  // namespace qm
