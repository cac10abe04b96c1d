/*
 * Tests for three host functions. punycodeEncode maps one UTF-8 label to its encoded form, or to
 * nothing on invalid UTF-8. canonicalHost turns a written host into its lower-case,
 * escape-decoded, "xn--" form, or into an error. isIPv6Address accepts only the bare address
 * forms, without brackets.
 */
#include "normalizer/host.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(HostTest, PunycodeOfKnownLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"日本語", "wgv71a119e"},
      {"bücher", "bcher-kva"},
      {"例え", "r8jz45g"},
      {"テスト", "zckzah"},
      {"そのスピードで", "d9juau41awczczp"},
      {"ドメイン名例", "eckwd4c7cu47r2wf"},
      {"Mañana", "Maana-pta"},
  };
  // The label is streamed after a failure so that the failing case is named in the output.
  for (const auto& [label, encoded] : cases) EXPECT_EQ(punycodeEncode(label), encoded) << label;
  // A lead byte with no continuation byte after it makes the whole encoding fail rather than being
  // skipped.
  EXPECT_FALSE(punycodeEncode("a\xC3"));
  EXPECT_FALSE(punycodeEncode("\xC0\xAF"));      // overlong "/"
  EXPECT_FALSE(punycodeEncode("\xED\xA0\x80"));  // a surrogate
}

TEST(HostTest, CanonicalHostNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Example.COM", "example.com"},
      {"例え.テスト", "xn--r8jz45g.xn--zckzah"},
      {"Shop.日本語.JP", "shop.xn--wgv71a119e.jp"},
      {"%45xample.com", "example.com"},
      {"xn--wgv71a119e.jp", "xn--wgv71a119e.jp"},
      {"a_b-c~d.!$&'()*+,;=", "a_b-c~d.!$&'()*+,;="},
      {"host.", "host."},
      {"[::1]", "[::1]"},
      {"[FE80::A:B]", "[fe80::a:b]"},
      {"[v1.Fe:x]", "[v1.fe:x]"},
      {"127.0.0.1", "127.0.0.1"},
      // Mapped as browsers do: case, full-width letters, the ideographic full stop.
      {"ÉXAMPLE.com", "xn--xample-9ua.com"},
      {"ＡＢＣ.jp", "abc.jp"},
      {"日本語。jp", "xn--wgv71a119e.jp"},
      {"日本語.JP", "xn--wgv71a119e.jp"},
      {"faß.de", "xn--fa-hia.de"},  // non-transitional: ß stays
  };
  for (const auto& [written, canonical] : cases) {
    auto host = canonicalHost(written);
    // ASSERT stops this test at the first failure, so *host is never read from an error result.
    ASSERT_TRUE(host) << written << ": " << host.error().Message();
    EXPECT_EQ(*host, canonical);
  }
  // The rejected inputs are bytes not allowed in a host, an escape that decodes to "/" or is not
  // hex, an unclosed bracket or text after one, bad literal contents, and truncated UTF-8.
  for (const char* written : {"a b", "a^b", "a/b", "a%2Fb", "a%zz", "[::1", "[::1]x", "[zz]", "[v1.]", "\xE6\x97"}) {
    EXPECT_FALSE(canonicalHost(written)) << written;
  }
  // The label of 100 characters is rejected while its first 60 pass, so canonicalHost must refuse
  // some label length between the two.
  std::string longLabel;
  for (int i = 0; i < 100; ++i) longLabel += "日";
  EXPECT_FALSE(canonicalHost(longLabel + ".jp"));
  EXPECT_TRUE(canonicalHost(longLabel.substr(0, 60) + ".jp"));
}

TEST(HostTest, IPv6AddressForms) {
  for (const char* valid : {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "1::8", "1:2:3:4:5:6::", "::ffff:1.2.3.4",
                            "1:2:3:4:5:6:1.2.3.4", "fe80::1:0:0:0", "ABCD::EF01"}) {
    EXPECT_TRUE(isIPv6Address(valid)) << valid;
  }
  for (const char* invalid :
       {"", ":", ":1::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "1::2::3", "12345::", "1:", "1:::2", "::1.2.3",
        "::1.2.3.256", "::01.2.3.4", "1:2:3:4:5:6:7:1.2.3.4", "g::", "::1%eth0", "1:2:3:4:5:6:7:8::"}) {
    EXPECT_FALSE(isIPv6Address(invalid)) << invalid;
  }
}

}  // namespace
}  // namespace qm
