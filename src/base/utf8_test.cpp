/*
 * Tests that utf8ToUtf16 and utf16ToUtf8 are inverses on well-formed text, that malformed UTF-8 is
 * refused, and that unpaired UTF-16 surrogates become U+FFFD.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Utf8Test, ConvertsToUtf16AndBack) {
  struct Case {
    const char* Utf8;
    std::u16string Utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"data/profiles.json", u"data/profiles.json"},
      {"C:\\Users\\山田\\データ", u"C:\\Users\\山田\\データ"},
      {"é€\U0001F600x", {0x00E9, 0x20AC, 0xD83D, 0xDE00, u'x'}},
      {"\U0010FFFF", {0xDBFF, 0xDFFF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.Utf8), c.Utf16) << c.Utf8;
    EXPECT_EQ(utf16ToUtf8(c.Utf16), c.Utf8) << c.Utf8;
  }
}

TEST(Utf8Test, RefusesMalformedUtf8) {
  // One bad character anywhere makes the whole conversion fail, so each of these texts gives
  // nothing.
  for (const char* text : {"\x80", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81"}) {
    EXPECT_FALSE(utf8ToUtf16(text)) << text;
  }
}

TEST(Utf8Test, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(utf16ToUtf8(std::u16string{0xD800, u'a'}), "\uFFFDa");
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xDC00}), "a\uFFFD");
  // A low surrogate before a high one is no pair, so each becomes its own replacement character.
  EXPECT_EQ(utf16ToUtf8(std::u16string{0xDC00, 0xD800}), "\uFFFD\uFFFD");
}

}  // namespace
}  // namespace qm
