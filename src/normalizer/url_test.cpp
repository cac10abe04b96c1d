#include "normalizer/url.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

URL parsed(std::string_view text) {
  auto url = parseURLReference(text);
  EXPECT_TRUE(url) << text << ": " << (url ? "" : url.error().Message());
  return url.value_or(URL{});
}

// The parts a reference has, in order, as "name=value" words.
std::string parts(const URL& url) {
  std::string out;
  auto add = [&out](bool present, const char* name, const std::string& value) {
    if (!present) return;
    if (!out.empty()) out += ' ';
    out += name;
    out += '=';
    out += value;
  };
  add(!url.Scheme.empty(), "scheme", url.Scheme);
  add(url.HasUserinfo, "userinfo", url.Userinfo);
  add(url.HasAuthority, "host", url.Host);
  add(url.HasPort, "port", url.Port);
  add(!url.Path.empty(), "path", url.Path);
  add(url.HasQuery, "query", url.Query);
  add(url.HasFragment, "fragment", url.Fragment);
  return out;
}

TEST(URLTest, SplitsReferencesIntoTheirParts) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://Us%65r:p@Example.COM:8443/a%20b/日?q=1&r#f#g",
       "scheme=https userinfo=Us%65r:p host=example.com port=8443 path=/a%20b/%E6%97%A5 query=q=1&r fragment=f%23g"},
      {"", ""},
      {"//cdn.example/x.js", "host=cdn.example path=/x.js"},
      {"?", "query="},
      {"#", "fragment="},
      {"http://h:/", "scheme=http host=h port= path=/"},
      {"http://@h", "scheme=http userinfo= host=h"},
      // Not a scheme: it does not start with a letter, so it is a relative path.
      {"1a:b", "path=1a:b"},
      {"Mailto:Someone@Example.com", "scheme=mailto path=Someone@Example.com"},
      // Hosts are only required of web URLs.
      {"file:///etc/hosts", "scheme=file host= path=/etc/hosts"},
      // A backslash is a slash before the query of web and scheme-less references only.
      {"\\\\h\\a", "host=h path=/a"},
      {"a\\b?c\\d#e\\f", "path=a/b query=c%5Cd fragment=e%5Cf"},
      {"foo:a\\b", "scheme=foo path=a%5Cb"},
  };
  for (const auto& [text, expected] : cases) {
    auto url = parseURLReference(text);
    ASSERT_TRUE(url) << text << ": " << url.error().Message();
    EXPECT_EQ(parts(*url), expected) << text;
  }
  URL url = parsed("HTTPS://Us%65r:p@Example.COM:8443/a%20b/日?q=1&r#f#g");
  EXPECT_EQ(serialize(url), "https://Us%65r:p@example.com:8443/a%20b/%E6%97%A5?q=1&r#f%23g");
  EXPECT_EQ(serialize(parsed("file:///etc/hosts")), "file:///etc/hosts");
}

TEST(URLTest, HostAndPathHelpers) {
  URL url = parsed("https://Example.COM:8443/a%20b/%E6%97%A5");
  EXPECT_EQ(url.HostName(), "example.com");
  EXPECT_EQ(url.HostPort(), "example.com:8443");
  EXPECT_EQ(url.DecodedPath(), "/a b/日");

  URL v6 = parsed("http://[2001:DB8::1]:8080/x");
  EXPECT_EQ(v6.Host, "[2001:db8::1]");
  EXPECT_EQ(v6.HostName(), "2001:db8::1");
  EXPECT_EQ(v6.HostPort(), "[2001:db8::1]:8080");

  URL plain = parsed("http://Shop.Example");
  EXPECT_EQ(plain.HostPort(), "shop.example");

  // An invalid escape is left alone by the decoded form rather than guessed at.
  URL odd;
  odd.Path = "/a%2Fb%zz%4";
  EXPECT_EQ(odd.DecodedPath(), "/a/b%zz%4");
}

TEST(URLTest, ResolutionAgainstAnAuthorityWithEmptyPath) {
  EXPECT_EQ(serialize(resolveReference(parsed("http://h"), parsed("x"))), "http://h/x");
  EXPECT_EQ(serialize(resolveReference(parsed("http://h?q"), parsed("#f"))), "http://h?q#f");
  EXPECT_EQ(serialize(resolveReference(parsed("http://h/a?q"), parsed("?"))), "http://h/a?");
  // A reference with only an authority takes the scheme of the base and nothing else.
  EXPECT_EQ(serialize(resolveReference(parsed("https://h/a?q"), parsed("//o"))), "https://o");
  // An absolute reference is cleaned too.
  EXPECT_EQ(serialize(resolveReference(parsed(""), parsed("http://h/a/./b/../c"))), "http://h/a/c");
}

TEST(URLTest, RemoveDotSegments) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"/", "/"},
      {"/a/b/c/./../../g", "/a/g"},
      {"mid/content=5/../6", "mid/6"},
      {"/a/b/../../..", "/"},
      {"/a/..", "/"},
      {"a/../../b", "/b"},
      {"../", ""},
      {".", ""},
      {"/..//x", "//x"},
      {"/a/.b/..c/...", "/a/.b/..c/..."},
      {"/a/%2E%2E/b", "/a/%2E%2E/b"},
  };
  for (const auto& [input, output] : cases) {
    std::string path = input;
    removeDotSegments(path);
    EXPECT_EQ(path, output) << input;
  }
}

}  // namespace
}  // namespace qm
