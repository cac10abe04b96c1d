/*
 * Checks the command-line Markdown against fixed pairs of site value and expected copy. Hostile
 * values must be percent-encoded, put in a code span or put in angle brackets, and ordinary values
 * must come back unchanged. A second test builds problem lists and checks the text
 * problemsCopyText writes: the heading, one block per linking page, the messages for an empty list
 * and the anchor suffix.
 */
#include "cli/markdown_copy.h"

#include <gtest/gtest.h>

namespace qm::cli {
namespace {

// The page's own cases (frontend/src/result/markdownText.test.ts): the same value must come
// out the same in both copies. {the value from the site, as copied}
const std::pair<std::string, std::string> kHostile[] = {
    {"https://a.example/x\n### 偽の見出し", "https://a.example/x%0A### 偽の見出し"},
    {"https://a.example/\r\n- https://b.example/ → ok", "https://a.example/%0D%0A- https://b.example/ → ok"},
    {"a\u2028b\u2029c\u0085d\u000be", "a%E2%80%A8b%E2%80%A9c%C2%85d%0Be"},
    {std::string("a\tb\0c\u202ed", 9), "a%09b%00c%E2%80%AEd"},
    {"[ログイン](https://evil.example/)", "`[ログイン](https://evil.example/)`"},
    {"https://a.example/![x](https://evil.example/t.png)", "`https://a.example/![x](https://evil.example/t.png)`"},
    {"<https://evil.example/>", "`<https://evil.example/>`"},
    {"https://a.example/<img src=x onerror=alert(1)>", "`https://a.example/<img src=x onerror=alert(1)>`"},
    {"https://a.example/*strong*", "`https://a.example/*strong*`"},
    {"https://a.example/_next/static/main_.js", "`https://a.example/_next/static/main_.js`"},
    {"https://a.example/~~gone~~", "`https://a.example/~~gone~~`"},
    {"https://a.example/a|b", "`https://a.example/a|b`"},
    {"https://a.example/$x$", "`https://a.example/$x$`"},
    {"https://a.example/\\*", "`https://a.example/\\*`"},
    {"https://a.example/?a=1&lt;b&#10;", "`https://a.example/?a=1&lt;b&#10;`"},
    {"https://a.example/`a``b`", "``` https://a.example/`a``b` ```"},
    {"https://a.example/ ##", "`https://a.example/ ##`"},
    {" https://a.example/ ", "`  https://a.example/  `"},
    {"# 見出し", "`# 見出し`"},
    {"> 引用", "`> 引用`"},
    {"1. https://a.example/", "`1. https://a.example/`"},
    {"---", "`---`"},
    // Beyond the page's table: hexadecimal references, a digit-led value, letters of other scripts.
    {"a&#X1F;b", "`a&#X1F;b`"},
    {"2) x", "`2) x`"},
    {"é_ü", "é_ü"},
    {"x_", "`x_`"},
    {"a\u3000", "`a\u3000`"},
    // An address whose last character a reader would leave out of a bare link.
    {"https://a.example/page.", "<https://a.example/page.>"},
    {"https://a.example/search?", "<https://a.example/search?>"},
    {"https://a.example/a,", "<https://a.example/a,>"},
    {"https://a.example/wow!", "<https://a.example/wow!>"},
    {"https://a.example/a;", "<https://a.example/a;>"},
    {"HTTP://a.example/(x)y)", "<HTTP://a.example/(x)y)>"},
    {"https://a.example/*x*.", "`https://a.example/*x*.`"},
};

// Values that must pass through unchanged: plain and percent-encoded URLs, status labels, an empty
// string and a digit-led phrase. They also show that a trailing period gets no angle brackets when
// the value holds a space or is a mailto address.
const char* const kOrdinary[] = {
    "https://a.example/x",
    "https://a.example/search?utm_source=news&page=2#top",
    "https://a.example/my_page/index.html",
    "https://a.example/%E3%83%9A%E3%83%BC%E3%82%B8",
    "https://a.example/ページ/案内",
    "http://127.0.0.1:8080/a-b.c(1)",
    "redirect_limit (302)",
    "blocked (403)",
    "410",
    "",
    "2025 report",
    "https://a.example/a b.",
    "mailto:a@a.example.",
    "詳しくはこちら!",
};

TEST(MarkdownCopyTest, SiteDataIsEscapedAsThePageEscapesIt) {
  // Streaming `value` into the expectation puts the input into the failure message, so a failing
  // row names itself.
  for (const auto& [value, copied] : kHostile) EXPECT_EQ(markdownText(value), copied) << value;
  // Each ordinary value is compared with itself: any change by markdownText fails.
  for (const char* value : kOrdinary) EXPECT_EQ(markdownText(value), value);
}

// Sets only the four fields the tests vary. AnchorText and every other field keep their defaults,
// so no anchor suffix appears unless a test sets one.
CheckResult problem(std::string target, std::string source, std::string label, std::string detail) {
  CheckResult result;
  result.TargetURL = std::move(target);
  result.SourceURL = std::move(source);
  result.Result = std::move(label);
  result.ResultDetail = std::move(detail);
  return result;
}

TEST(MarkdownCopyTest, ProblemsAreGroupedByLinkingPageAsOnTheResultScreen) {
  const std::string pageA = "https://a.example/";
  const std::string pageB = "https://a.example/b";
  // Page A, then B, then A again. The expected text shows z joining x's block under the first
  // heading rather than starting a third block, so blocks follow the first occurrence of each
  // linking page.
  std::vector<CheckResult> problems = {
      problem("https://a.example/x", pageA, "404", "410"),
      problem("https://a.example/y", pageB, "blocked", ""),
      problem("https://a.example/z", pageA, "5xx", "redirect_limit (302)"),
  };
  // After the arrow comes ResultDetail when it is set ("410", "redirect_limit (302)"). With an
  // empty detail the label itself ("blocked") is shown.
  EXPECT_EQ(problemsCopyText(problems),
            "## リンクチェック結果（エラーURL）\n"
            "\n"
            "### 対象URL: https://a.example/\n"
            "- https://a.example/x → 410\n"
            "- https://a.example/z → redirect_limit (302)\n"
            "\n"
            "### 対象URL: https://a.example/b\n"
            "- https://a.example/y → blocked\n");
  // The same problem under onlyNew changes only the heading.
  EXPECT_EQ(
      problemsCopyText({problems[1]}, true),
      "## リンクチェック結果（新規エラーURL）\n\n### 対象URL: https://a.example/b\n- https://a.example/y → blocked\n");
  // An empty list still gets the heading, then a fixed line in place of any block. That line
  // differs between the two headings.
  EXPECT_EQ(problemsCopyText({}), "## リンクチェック結果（エラーURL）\n\n問題URLは検出されませんでした。\n");
  EXPECT_EQ(problemsCopyText({}, true), "## リンクチェック結果（新規エラーURL）\n\n新規の問題URLはありません。\n");
  // The newline in the target becomes %0A, and "# b" then no longer starts a line, so no code span
  // is needed. The source "<s>" could act as HTML and goes whole into a code span.
  EXPECT_EQ(problemsCopyText({problem("a\n# b", "<s>", "404", "")}),
            "## リンクチェック結果（エラーURL）\n\n### 対象URL: `<s>`\n- a%0A# b → 404\n");
  // The link's text, where the run recorded one, escaped like every other value of the site.
  CheckResult withText = problem("https://a.example/x", pageA, "404", "");
  withText.AnchorText = "会社概要";
  CheckResult hostileText = problem("https://a.example/y", pageA, "404", "");
  hostileText.AnchorText = "[click](https://evil.example)";
  // Anchor text follows the detail inside full-width parentheses. A value that could form a link
  // is put in a code span, like any other site value.
  EXPECT_EQ(problemsCopyText({withText, hostileText}),
            "## リンクチェック結果（エラーURL）\n\n### 対象URL: https://a.example/\n"
            "- https://a.example/x → 404（アンカー: 会社概要）\n"
            "- https://a.example/y → 404（アンカー: `[click](https://evil.example)`）\n");
}

}  // namespace
}  // namespace qm::cli
