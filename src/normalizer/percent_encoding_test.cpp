/*
 * Tests appendEscaped's per-component delimiters, its handling of stray "%" signs and control
 * bytes, and the lenient and strict decoders together with the form encoder.
 */
#include "normalizer/percent_encoding.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Starting the output with "<" shows that appendEscaped appends rather than replaces. A failure is
// turned into its message so each case is one string comparison.
std::string escaped(std::string_view text, URLComponent component) {
  std::string out = "<";
  auto status = appendEscaped(out, text, component);
  return status ? out : "error: " + status.error().Message();
}

TEST(PercentEncodingTest, EachComponentKeepsItsOwnDelimiters) {
  const std::string_view text = "a:b@c/d?e;=!$'()*+,~ [|]é%41";
  EXPECT_EQ(escaped(text, URLComponent::Userinfo), "<a:b%40c%2Fd%3Fe;=!$'()*+,~%20%5B%7C%5D%C3%A9%41");
  EXPECT_EQ(escaped(text, URLComponent::Path), "<a:b@c/d%3Fe;=!$'()*+,~%20%5B%7C%5D%C3%A9%41");
  EXPECT_EQ(escaped(text, URLComponent::Query), "<a:b@c/d?e;=!$'()*+,~%20%5B%7C%5D%C3%A9%41");
  EXPECT_EQ(escaped("#\"<>\\^`{}", URLComponent::Query), "<%23%22%3C%3E%5C%5E%60%7B%7D");
  // Escapes already written, lower-case hex included, stay as they are.
  EXPECT_EQ(escaped("%e3%81%82%2f", URLComponent::Path), "<%e3%81%82%2f");
}

TEST(PercentEncodingTest, PercentSignsOutsideEscapesAreEscapedAndControlCharactersRejected) {
  EXPECT_EQ(escaped("a%zzb", URLComponent::Path), "<a%25zzb");
  EXPECT_EQ(escaped("a%4", URLComponent::Path), "<a%254");
  EXPECT_EQ(escaped("a%", URLComponent::Query), "<a%25");
  // The first "%" is followed by "%4", not two hex digits, so it becomes "%25". The "%41" after it
  // stays, and the final lone "%" becomes "%25".
  EXPECT_EQ(escaped("%%41%", URLComponent::Userinfo), "<%25%41%25");
  EXPECT_EQ(escaped(std::string_view("a\0b", 3), URLComponent::Path), "error: invalid control character in URL");
  EXPECT_EQ(escaped("a\x7f", URLComponent::Userinfo), "error: invalid control character in URL");
}

TEST(PercentEncodingTest, DecodingForms) {
  // Here "+" stays a plus sign, unlike in formDecode.
  EXPECT_EQ(percentDecode("%E6%97%A5+%2f%zz%4"), "日+/%zz%4");
  EXPECT_EQ(formDecode("a+b%20c%2B"), "a b c+");
  EXPECT_EQ(formDecode(""), "");
  EXPECT_FALSE(formDecode("a%2"));
  EXPECT_FALSE(formDecode("%g0"));

  std::string out;
  appendFormEncoded(out, "a b+c/日~-._*");
  EXPECT_EQ(out, "a+b%2Bc%2F%E6%97%A5~-._%2A");
}

}  // namespace
}  // namespace qm
