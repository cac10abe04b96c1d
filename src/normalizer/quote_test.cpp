/*
 * Checks that quoteText escapes quotes, controls, invalid UTF-8 and invisible code points, and
 * leaves printable text unchanged, Japanese and emoji included.
 */
#include "normalizer/quote.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(QuoteTest, EscapesWhatWouldBeInvisibleOrAmbiguous) {
  EXPECT_EQ(quoteText(""), "\"\"");
  EXPECT_EQ(quoteText("http://h/a b"), "\"http://h/a b\"");
  EXPECT_EQ(quoteText("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
  EXPECT_EQ(quoteText("\a\b\f\n\r\t\v"), "\"\\a\\b\\f\\n\\r\\t\\v\"");
  EXPECT_EQ(quoteText(std::string_view("\0\x01\x1b\x7f", 4)), "\"\\x00\\x01\\x1b\\x7f\"");
  EXPECT_EQ(quoteText("/日本語/テスト"), "\"/日本語/テスト\"");
  // A stray byte and a truncated sequence each come out as \xhh, one per byte.
  EXPECT_EQ(quoteText("a\xff"
                      "b\xE6\x97"),
            "\"a\\xffb\\xe6\\x97\"");
  EXPECT_EQ(quoteText("全角\u3000空白\u00a0\u200b\ufeff\u0085"), "\"全角\\u3000空白\\u00a0\\u200b\\ufeff\\u0085\"");
  EXPECT_EQ(quoteText("\U000F0000 \U0001F600"), "\"\\U000f0000 \U0001F600\"");
}

}  // namespace
}  // namespace qm
