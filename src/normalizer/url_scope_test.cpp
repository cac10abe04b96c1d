/*
 * Checks the scope rules on URLs read through parseTargetURL: exclusion by path prefix, URL prefix
 * and extension, matching of internal hosts, the parts of a parsed target, and how a redirect
 * resolves against one fixed base. The helpers excluded and internal count a URL that fails to
 * parse as neither excluded nor internal, so each case reduces to one boolean. Each table runs
 * case by case, and a failing expectation prints the URL that caused it.
 */
#include "normalizer/url_scope.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The && stops before isExcluded when parsing fails, so an unparsable URL is reported as not
// excluded.
bool excluded(const char* url, const ExcludeConfig& exclude) {
  Result<ports::TargetURL> target = parseTargetURL(url);
  return target && ports::isExcluded(*target, exclude);
}

// As in excluded, a URL that does not parse is reported as not internal.
bool internal(const char* url, const TextList& hosts) {
  Result<ports::TargetURL> target = parseTargetURL(url);
  return target && ports::isInternalHost(*target, hosts);
}

TEST(URLScopeTest, ExcludedByPathPrefixesURLPrefixesAndExtensions) {
  ExcludeConfig exclude;
  exclude.Paths = TextList{"", "admin", "/blog", "https://h/private", "/caf\xC3\xA9"};
  // Extensions match whatever the case and with or without the dot. The dot is not required in the
  // path either, so "zip" also excludes "/gzip".
  exclude.Extensions = TextList{"", ".PDF", "zip"};
  // The URL-prefix entry applies to https only and ignores the case of the host, not of the path.
  // The decoded entry matches the escaped request path.
  const std::pair<const char*, bool> cases[] = {
      {"http://h/admin", true},
      {"http://h/administrator/x", true},
      {"http://h/blogger", true},
      {"http://h/blog/2020", true},
      {"http://h/Blog", false},
      {"http://h/x/blog", false},
      {"http://h/?p=/blog", false},
      {"https://h/private/a", true},
      {"https://h/privateer", true},
      {"http://h/private/a", false},
      {"https://H/private", true},
      {"https://h/Private", false},
      {"http://h/caf%C3%A9/menu", true},
      {"http://h/files/a.pdf", true},
      {"http://h/files/A.Pdf", true},
      {"http://h/files/a.pdf?x=1", true},
      {"http://h/download?file=a.pdf", false},
      {"http://h/archive.zip", true},
      {"http://h/gzip", true},
      {"http://h/page.html", false},
      {"http://h/", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(excluded(url, exclude), expected) << url;

  // A path entry matches whether it is written escaped or decoded: "/a%20b" and "/a b" both
  // exclude the escaped request path.
  ExcludeConfig escaped;
  escaped.Paths = TextList{"/a%20b"};
  EXPECT_TRUE(excluded("http://h/a%20b/c", escaped)) << "escaped form";
  escaped.Paths = TextList{"/a b"};
  EXPECT_TRUE(excluded("http://h/a%20b/c", escaped)) << "decoded form";
}

// Entries match the host name exactly, ignoring case and the URL's port. An entry that carries a
// port, a leading space or an unbalanced bracket matches nothing, and a subdomain does not count
// as the listed host. An IPv6 entry may be written bare or in brackets.
TEST(URLScopeTest, InternalHostIsTheWholeHostNameWithoutPortInAnyCase) {
  struct Case {
    const char* URL;
    TextList Hosts;
    bool Internal;
  };
  const TextList listed{"Example.COM", "127.0.0.1", "with.port:8080", "[::1]"};
  const Case cases[] = {
      {"http://example.com/a", listed, true},
      {"https://EXAMPLE.com:8443/", listed, true},
      {"http://www.example.com/", listed, false},
      {"http://127.0.0.1:9/x", listed, true},
      {"http://with.port:8080/", listed, false},
      {"http://[::1]/", listed, true},
      {"http://[::1]:80/", {"::1"}, true},
      {"http://[::2]/", listed, false},
      {"http://[::1]/", {"[::1"}, false},
      {"http://example.com/", {}, false},
      {"http://example.com/", TextList(), false},
      {"https://example.com/", {" example.com"}, false},
      {"http://user:pw@example.com/", {"other.org", "example.com"}, true},
      {"not a url %zz", listed, false},
      {"not a url", {"not a url"}, false},
      {"http://127.1/", {"127.0.0.1"}, false},  // the host as written, not a rewritten address
      {"http://127.1/", {"127.1"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(internal(c.URL, c.Hosts), c.Internal) << c.URL;
}

// The target lower-cases the scheme and host, keeps the userinfo as written, applies the dot
// segments ("/a/./b/.." becomes "/a") and keeps the escapes in Path. Origin drops the userinfo,
// path, query and fragment, and DecodedPath undoes the escapes.
TEST(URLScopeTest, TargetPartsOfAnAbsoluteURL) {
  Result<ports::TargetURL> target = parseTargetURL("HTTP://User@Shop.Example:8080/a/./b/../caf%C3%A9%20x?q=1#f");
  ASSERT_TRUE(target) << target.error().Message();
  EXPECT_EQ(target->Text(), "http://User@shop.example:8080/a/caf%C3%A9%20x?q=1#f");
  EXPECT_EQ(target->Origin(), "http://shop.example:8080");
  EXPECT_EQ(target->HostName(), "shop.example");
  EXPECT_EQ(target->Path(), "/a/caf%C3%A9%20x");
  EXPECT_EQ(target->DecodedPath(), "/a/caf\xC3\xA9 x");

  // With no path at all, Path and DecodedPath stay empty rather than "/". The host name loses its
  // brackets, while Origin keeps them and keeps port 80 as written.
  Result<ports::TargetURL> literal = parseTargetURL("http://[::1]:80");
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->HostName(), "::1");
  EXPECT_EQ(literal->Origin(), "http://[::1]:80");
  EXPECT_EQ(literal->Path(), "");
  EXPECT_EQ(literal->DecodedPath(), "");
  // A relative reference fails because it has no host, and a control byte in the path makes the
  // parse itself fail.
  EXPECT_FALSE(parseTargetURL("/relative/path"));
  EXPECT_FALSE(parseTargetURL("http://h/\x01"));
}

// Location values are read as a browser reads them. Unlike libcurl's parser,
// which the checker used before, the host comes out lower-cased, new escapes
// use upper-case hex, and a tab is dropped instead of making the value unusable.
TEST(URLScopeTest, RedirectsResolveAsABrowserWould) {
  // An empty Resolved means the Location must be rejected.
  struct Case {
    const char* Location;
    std::optional<std::string> Resolved;
  };
  // From the base path /a/b/c, "../" climbs from /a/b/ to /a/. An unclosed IPv6 bracket or port
  // 99999 gives nothing. Backslashes act as slashes, existing escapes stay as written, and a "%"
  // not followed by two hex digits becomes "%25".
  const Case cases[] = {
      {"/x", "http://h.example/x"},
      {"../x/./y?q=1#f", "http://h.example/a/x/y?q=1#f"},
      {"?q=2", "http://h.example/a/b/c?q=2"},
      {"#frag", "http://h.example/a/b/c#frag"},
      {"//other.example/p", "http://other.example/p"},
      {"HTTPS://Other.example:8443/p", "https://other.example:8443/p"},
      {"/a b?q=c d", "http://h.example/a%20b?q=c%20d"},
      {"/x\"<>|y", "http://h.example/x%22%3C%3E%7Cy"},
      {"/caf\xc3\xa9", "http://h.example/caf%C3%A9"},
      {"/%7E/already%20escaped", "http://h.example/%7E/already%20escaped"},
      {"\\\\other.example\\p", "http://other.example/p"},
      {"/tab\there", "http://h.example/tabhere"},
      {"http://[::1", std::nullopt},
      {"http://h.example:99999/", std::nullopt},
      // The base's own scheme without "//" starts a relative reference.
      {"http:/x", "http://h.example/x"},
      {"HTTP:x?q", "http://h.example/a/b/x?q"},
      {"http:\\\\other.example\\p", "http://other.example/p"},
      {"/50%off", "http://h.example/50%25off"},
      {"/bad\x01", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveRedirect("http://h.example/a/b/c", c.Location), c.Resolved) << c.Location;
  }
  // A base that is not absolute gives nothing, even for a plain path reference.
  EXPECT_EQ(resolveRedirect("not absolute", "/x"), std::nullopt);
}

}  // namespace
}  // namespace qm
