#include "normalizer/url_normalizer.h"

#include <gtest/gtest.h>

#include <random>

#include "base/text.h"
#include "normalizer/url.h"
#include "normalizer/url_scope.h"

namespace qm {
namespace {

struct Case {
  const char* Raw;
  const char* Base;
  const char* Expected;  // nullptr: Normalize fails
};

class URLNormalizerTest : public ::testing::Test {
 protected:
  // Checks one row and that the canonical form is a fixed point.
  void expectRow(const Case& row, const ExcludeConfig& exclude = {}) {
    SCOPED_TRACE(std::string("raw=") + row.Raw + " base=" + row.Base);
    auto result = normalize(row.Raw, row.Base, exclude);
    if (row.Expected == nullptr) {
      EXPECT_FALSE(result) << "got " << result.value_or("");
      return;
    }
    ASSERT_TRUE(result) << result.error().Message();
    EXPECT_EQ(*result, row.Expected);
    auto again = normalize(*result, "", exclude);
    ASSERT_TRUE(again) << again.error().Message();
    EXPECT_EQ(*again, *result) << "canonical form is not stable";
  }

  // The canonical text alone.
  Result<std::string> normalize(std::string_view raw, std::string_view base, const ExcludeConfig& exclude) const {
    Result<ports::TargetURL> target = normalizer_.Normalize(raw, base, exclude);
    if (!target) return std::unexpected(target.error());
    return std::move(*target).Text();
  }

  std::string errorOf(std::string_view raw, std::string_view base) {
    auto result = normalize(raw, base, {});
    return result ? "no error, got " + *result : result.error().Message();
  }

  CanonicalURLNormalizer normalizer_;
};

TEST_F(URLNormalizerTest, CanonicalFormsWithoutQueryRules) {
  const Case cases[] = {
      {"HTTP://Example.COM:8080/A/b/?x=1#frag", "", "http://example.com:8080/A/b?x=1"},
      {"http://h", "", "http://h"},
      {"http://h/", "", "http://h/"},
      {"../c/", "http://h/a/b/", "http://h/a/c"},
      {"/x", "https://h/p", "https://h/x"},
      {"//cdn.h/app.css", "https://h/p", "https://cdn.h/app.css"},
      {"#section", "http://h/p?q=1", "http://h/p?q=1"},
      {"", "http://h/p?q=1#top", "http://h/p?q=1"},
      {"?page=2", "http://h/list", "http://h/list?page=2"},
      {"http://h/p?z=1&a=2", "", "http://h/p?z=1&a=2"},
      {"http://h:80/", "", "http://h:80/"},
      {"https://h:0443/x", "", "https://h:0443/x"},
      {"http://h/a//", "", "http://h/a"},
      {"http://h//", "", "http://h"},
      {"http://h/./a/../b/./", "", "http://h/b"},
      {"http://h/p?", "", "http://h/p?"},
      {"http://h/p?a=%2f&a=%2F&b", "", "http://h/p?a=%2f&a=%2F&b"},
      {"http://User:Pa%73s@H.example/", "", "http://User:Pa%73s@h.example/"},
      {"http://a@b@h/", "", "http://a%40b@h/"},
      {"http://h:/p", "", "http://h:/p"},
  };
  for (const Case& row : cases) expectRow(row);
}

TEST_F(URLNormalizerTest, RawTextFromRealPagesIsPercentEncoded) {
  const Case cases[] = {
      {"/検索?q=日本語 テスト", "http://h/",
       "http://h/%E6%A4%9C%E7%B4%A2?q=%E6%97%A5%E6%9C%AC%E8%AA%9E%20%E3%83%86%E3%82%B9%E3%83%88"},
      {"my file.pdf", "http://h/docs/", "http://h/docs/my%20file.pdf"},
      {"/a|b^c[d]\"e{f}`g<h>", "http://h/", "http://h/a%7Cb%5Ec%5Bd%5D%22e%7Bf%7D%60g%3Ch%3E"},
      {"/p?x=[1]|\"y\"^", "http://h/", "http://h/p?x=%5B1%5D%7C%22y%22%5E"},
      {"/p?a=1+2&b=:@/?", "http://h/", "http://h/p?a=1+2&b=:@/?"},
      {"/%e6%97%a5/%41", "http://h/", "http://h/%e6%97%a5/%41"},
      {"/a%2Fb/", "http://h/", "http://h/a%2Fb"},
      {"/%E6%97%A5 本", "http://h/", "http://h/%E6%97%A5%20%E6%9C%AC"},
      // Browsers ignore surrounding blanks and drop tabs and line breaks anywhere.
      {"  /a  ", "http://h/", "http://h/a"},
      {"/very/\n\tlong/\r\npath", "http://h/", "http://h/very/long/path"},
      {"ht\ntp://h/x", "", "http://h/x"},
      // and read a backslash as a slash before the query.
      {"\\\\cdn.h\\app.css", "https://h/p", "https://cdn.h/app.css"},
      {"..\\img\\a.png", "http://h/a/b/", "http://h/a/img/a.png"},
      {"http:\\\\H\\x?q=a\\b", "", "http://h/x?q=a%5Cb"},
      // A "%" that starts no escape is a percent sign, sent as "%25".
      {"/p?q=100%", "http://h/", "http://h/p?q=100%25"},
      {"/50%off", "http://h/", "http://h/50%25off"},
      {"http://h/?x=%zz&y=%4", "", "http://h/?x=%25zz&y=%254"},
      {"http://u%@h/a%2", "", "http://u%25@h/a%252"},
      {"/%%41", "http://h/", "http://h/%25%41"},
      {"http://日本語.JP/パス", "", "http://xn--wgv71a119e.jp/%E3%83%91%E3%82%B9"},
      {"http://%E6%97%A5%E6%9C%AC%E8%AA%9E.jp/", "", "http://xn--wgv71a119e.jp/"},
      {"http://[::FFFF:127.0.0.1]:8080/x", "", "http://[::ffff:127.0.0.1]:8080/x"},
      {"/y", "http://[::1]:8080/x", "http://[::1]:8080/y"},
  };
  for (const Case& row : cases) expectRow(row);
}

TEST_F(URLNormalizerTest, RejectsWhatCannotBeRequested) {
  const Case cases[] = {
      {"http://h/a\x01"
       "b",
       "", nullptr},
      {"http://h/a\x7f", "", nullptr},
      {"http://h:65536/", "", nullptr},
      {"http://h:8a/", "", nullptr},
      {"http://h:-1/", "", nullptr},
      {"http://h^x/", "", nullptr},
      {"http://h x/", "", nullptr},
      {"http://[::1/", "", nullptr},
      {"http://[1:2:3]/", "", nullptr},
      {"http://[::1]x/", "", nullptr},
      {"http:///x", "", nullptr},
      {"http://:80/", "", nullptr},
      {"http://user@/", "", nullptr},
      {"http:x", "http://h/", nullptr},
      {"https:", "", nullptr},
      {"mailto:a@h", "http://h/", nullptr},
      {"javascript:void(0)", "http://h/", nullptr},
      {"data:text/plain,x", "", nullptr},
      {"/x", "", nullptr},
      {"x", "ftp://h/", nullptr},
      {"http://\xff.jp/", "", nullptr},
      {"//", "http://h/", nullptr},
      {"///x", "https://h/", nullptr},
      {"//@/x", "http://h/", nullptr},
  };
  for (const Case& row : cases) expectRow(row);
  EXPECT_TRUE(normalize("http://h:65535/", "", {}));
}

TEST_F(URLNormalizerTest, ErrorTextsQuoteTheirArgumentsAndKeepTheCause) {
  EXPECT_EQ(errorOf("ftp://h/file", ""), "unsupported scheme \"ftp\" in \"ftp://h/file\"");
  EXPECT_EQ(errorOf("FTP://h/file", ""), "unsupported scheme \"ftp\" in \"FTP://h/file\"");
  EXPECT_EQ(errorOf("page.html", ""), "unsupported scheme \"\" in \"page.html\"");
  EXPECT_EQ(errorOf("http://h:99999/\"q\"", ""),
            "invalid URL \"http://h:99999/\\\"q\\\"\": invalid port \":99999\" after host");
  EXPECT_EQ(errorOf("/x", "http://h/\t\x01"),
            "invalid base URL \"http://h/\\t\\x01\": invalid control character in URL");
  EXPECT_EQ(errorOf("http://h/\x01", ""), "invalid URL \"http://h/\\x01\": invalid control character in URL");
  EXPECT_EQ(errorOf("http:///x", ""), "invalid URL \"http:///x\": missing host");
  EXPECT_EQ(errorOf("///x", "http://h/"), "invalid URL \"///x\": missing host");
  EXPECT_EQ(errorOf("http://[::1/", ""), "invalid URL \"http://[::1/\": invalid IP literal \"[::1\"");
  EXPECT_EQ(errorOf("http://[::1]x/", ""), "invalid URL \"http://[::1]x/\": invalid IP literal \"[::1]x\"");
  EXPECT_EQ(errorOf("http://a^b/", ""), "invalid URL \"http://a^b/\": invalid character \"^\" in host name");
  EXPECT_EQ(errorOf("http://a\x01/", ""), "invalid URL \"http://a\\x01/\": invalid character \"\\x01\" in host name");

  // A broken base fails even when the link itself is absolute.
  EXPECT_EQ(errorOf("http://ok/", "http://h:x/"), "invalid base URL \"http://h:x/\": invalid port \":x\" after host");

  auto result = normalize("http://h/\x7f", "", {});
  ASSERT_FALSE(result);
  ASSERT_NE(result.error().Cause(), nullptr);
  EXPECT_EQ(result.error().Cause()->Message(), "invalid control character in URL");
  auto parsed = parseURLReference("http://h/\x7f");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().Message(), result.error().Cause()->Message());
}

TEST_F(URLNormalizerTest, QueryKeyRules) {
  auto rules = [](TextList removeKeys, TextList keepKeys) {
    ExcludeConfig exclude;
    exclude.RemoveQueryKeys = std::move(removeKeys);
    exclude.KeepQueryKeys = std::move(keepKeys);
    return exclude;
  };
  const ExcludeConfig remove = rules({"utm_source"}, {});
  const ExcludeConfig keep = rules({}, {"id"});
  const ExcludeConfig both = rules({"id"}, {"id"});
  const ExcludeConfig removeOther = rules({"x"}, {});

  expectRow({"http://h/p?utm_source=x&id=3&b=1", "", "http://h/p?b=1&id=3"}, remove);
  expectRow({"http://h/p?utm_source=x&id=3&b=1", "", "http://h/p?id=3"}, keep);
  expectRow({"http://h/p?utm_source=x&id=3&b=1", "", "http://h/p"}, both);
  expectRow({"http://h/p?utm_source=x#f", "", "http://h/p"}, remove);
  expectRow({"http://h/p?", "", "http://h/p"}, removeOther);
  // Keys in byte order, all values of a key in their order, form encoding with "+".
  expectRow({"http://h/p?b=2&a=z&B=1&a=y&%C3%A9=3&_=0", "", "http://h/p?B=1&_=0&a=z&a=y&b=2&%C3%A9=3"}, removeOther);
  expectRow({"http://h/p?q=a+b%20c&x=1&w=日本 語/?", "", "http://h/p?q=a+b+c&w=%E6%97%A5%E6%9C%AC+%E8%AA%9E%2F%3F"},
            removeOther);
  // A pair without "=" has an empty value; empty pairs vanish; "=v" is an empty key.
  expectRow({"http://h/p?flag&&=v&x=1&", "", "http://h/p?=v&flag="}, removeOther);
  // Keys are compared exactly: case and blanks count, and decoding comes first.
  expectRow({"http://h/p?ID=1&id=2&i%64=3&id+=4", "", "http://h/p?id=2&id=3"}, keep);
  expectRow({"http://h/p?utm%5Fsource=1&a=2", "", "http://h/p?a=2"}, remove);
}

// "http:x" on an http page: a link that is refused, though a Location reads it as relative.
bool namesItsBasesSchemeWithoutHost(std::string_view raw, std::string_view base) {
  std::string scratch;
  ReferenceParts parts = splitReference(raw, scratch);
  return parts.Web && !parts.HasAuthority && base.starts_with(toLowerAscii(parts.Scheme) + ":");
}

// References glued together from awkward pieces: whatever is accepted must
// come out as an http(s) URL with a host whose canonical form is a fixed point,
// the same as the reference's absolute form gives.
TEST_F(URLNormalizerTest, GeneratedReferencesGiveStableCanonicalForms) {
  const std::string_view pieces[] = {"/",  ".", "..", "./", "../", "?",     "#",      "%",   "%2",  "%2F",
                                     "a",  "B", ":",  "@",  "[",   "]",     "::1",    "\\",  " ",   "\t",
                                     "日", "é", "+",  "=",  "&",   "http:", "https:", "//",  "h",   "8080",
                                     ";",  "~", "'",  "\"", "|",   "^",     "\xff",   "%zz", "xn--"};
  const char* bases[] = {"", "http://h/a/b/c", "https://x.y:81/p?q", "http://[::1]/"};
  ExcludeConfig rules;
  rules.RemoveQueryKeys = {"a"};
  std::mt19937 random(20240601);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string raw = random() % 2 == 0 ? "http://" : "";
    for (unsigned n = random() % 10; n > 0; --n) raw += pieces[random() % std::size(pieces)];
    const char* base = bases[random() % std::size(bases)];
    const ExcludeConfig exclude = random() % 2 == 0 ? ExcludeConfig{} : rules;
    Result<ports::TargetURL> target = normalizer_.Normalize(raw, base, exclude);
    // A link on a page gives what its absolute form gives (relative links take a shorter road).
    if (*base != '\0' && namesItsBasesSchemeWithoutHost(raw, base)) {
      EXPECT_FALSE(target.has_value()) << "[" << raw << "] on " << base;
    } else if (*base != '\0') {
      std::optional<std::string> absolute = resolveRedirect(base, raw);
      Result<ports::TargetURL> direct =
          absolute ? normalizer_.Normalize(*absolute, "", exclude) : std::unexpected(Error("no absolute form"));
      ASSERT_EQ(target.has_value(), direct.has_value()) << "[" << raw << "] on " << base;
      if (target) {
        EXPECT_EQ(*target, *direct) << "[" << raw << "] on " << base;
      }
    }
    // An absolute link takes a shorter road than the general one, which its
    // scheme-relative form takes on a page of its scheme: both must agree.
    if (raw.starts_with("http://")) {
      const Result<ports::TargetURL> general = normalizer_.Normalize(raw.substr(5), "http://q/", exclude);
      ASSERT_EQ(target.has_value(), general.has_value()) << "[" << raw << "]";
      if (target) {
        EXPECT_EQ(*target, *general) << "[" << raw << "]";
      } else {
        EXPECT_EQ(target.error().Cause()->Message(), general.error().Cause()->Message()) << "[" << raw << "]";
      }
    }
    if (!target) continue;
    ++accepted;
    const std::string& result = target->Text();
    auto url = parseURLReference(result);
    ASSERT_TRUE(url) << result;
    EXPECT_TRUE(url->Scheme == "http" || url->Scheme == "https") << result;
    EXPECT_FALSE(url->Host.empty()) << result;
    // The parts that come with the text are those of the text itself.
    EXPECT_EQ(parseTargetURL(result), *target) << result;
    auto again = normalizer_.Normalize(result, "", exclude);
    ASSERT_TRUE(again) << "[" << raw << "] on " << base << " gave " << result << ": " << again.error().Message();
    ASSERT_EQ(*again, *target) << "[" << raw << "] on " << base;
  }
  EXPECT_GT(accepted, 1000);  // the pieces must not make nearly everything fail
}

// Resolution examples of RFC 3986 section 5.4 against base http://a/b/c/d;p?q:
// the resolved reference, then its canonical form (fragment gone, trailing
// slashes stripped). nullptr: not an http(s) target.
TEST_F(URLNormalizerTest, ReferenceResolutionExamples) {
  struct Example {
    const char* Reference;
    const char* Resolved;
    const char* Canonical;
  };
  const Example examples[] = {
      // Normal examples.
      {"g:h", "g:h", nullptr},
      {"g", "http://a/b/c/g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/", "http://a/b/c/g"},
      {"/g", "http://a/g", "http://a/g"},
      {"//g", "http://g", "http://g"},
      {"?y", "http://a/b/c/d;p?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g#s", "http://a/b/c/g"},
      {"g?y#s", "http://a/b/c/g?y#s", "http://a/b/c/g?y"},
      {";x", "http://a/b/c/;x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s", "http://a/b/c/g;x?y"},
      {"", "http://a/b/c/d;p?q", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/", "http://a/b/c"},
      {"./", "http://a/b/c/", "http://a/b/c"},
      {"..", "http://a/b/", "http://a/b"},
      {"../", "http://a/b/", "http://a/b"},
      {"../g", "http://a/b/g", "http://a/b/g"},
      {"../..", "http://a/", "http://a/"},
      {"../../", "http://a/", "http://a/"},
      {"../../g", "http://a/g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g", "http://a/g"},
      {"../../../../g", "http://a/g", "http://a/g"},
      {"/./g", "http://a/g", "http://a/g"},
      {"/../g", "http://a/g", "http://a/g"},
      {"g.", "http://a/b/c/g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/", "http://a/b/c/g"},
      {"g/./h", "http://a/b/c/g/h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x", "http://a/b/c/g"},
      {"g#s/../x", "http://a/b/c/g#s/../x", "http://a/b/c/g"},
  };
  const char* base = "http://a/b/c/d;p?q";
  auto baseURL = parseURLReference(base);
  ASSERT_TRUE(baseURL);
  for (const Example& example : examples) {
    auto reference = parseURLReference(example.Reference);
    ASSERT_TRUE(reference) << example.Reference;
    EXPECT_EQ(serialize(resolveReference(*baseURL, *reference)), example.Resolved) << example.Reference;
    expectRow({example.Reference, base, example.Canonical});
  }
  // The strict reading of "http:g" has no host, which no request can use.
  EXPECT_EQ(errorOf("http:g", base), "invalid URL \"http:g\": missing host");
}

}  // namespace
}  // namespace qm
