/*
 * Tests that trimSpace strips ASCII and multi-byte white space from both ends and keeps the spaces
 * inside. A non-space or a cut-off lead byte, such as a final 0xC2, stays in place.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TextTest, TrimSpaceRemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    const char* In;
    const char* Out;
  };
  for (const Case& c : {Case{"  a b \t\r\n", "a b"}, Case{"\xE3\x80\x80x\xC2\xA0", "x"},
                        Case{"\xE2\x80\xA8\xE2\x80\x89y\xE2\x81\x9F", "y"}, Case{"\v\f", ""}, Case{"", ""},
                        Case{"\xE3\x80\x81z", "\xE3\x80\x81z"},  // ideographic comma is not white space
                        Case{"a\xC2", "a\xC2"}}) {
    EXPECT_EQ(trimSpace(c.In), c.Out) << c.In;
  }
}

}  // namespace
}  // namespace qm
