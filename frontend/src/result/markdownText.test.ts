import MarkdownIt from "markdown-it";
import { describe, expect, it } from "vitest";
import { checkResult } from "../test/results";
import { problemsCopyText, resolvedCopyText } from "./findings";
import { markdownText } from "./markdownText";

// [what it is, the value from the site, as copied, as a Markdown reader shows it (when not the value)]
const hostile: [string, string, string, string?][] = [
  [
    "a forged heading",
    "https://a.example/x\n### 偽の見出し",
    "https://a.example/x%0A### 偽の見出し",
    "https://a.example/x%0A### 偽の見出し",
  ],
  [
    "a forged list item",
    "https://a.example/\r\n- https://b.example/ → ok",
    "https://a.example/%0D%0A- https://b.example/ → ok",
    "https://a.example/%0D%0A- https://b.example/ → ok",
  ],
  [
    "other line separators",
    "a\u2028b\u2029c\u0085d\u000be",
    "a%E2%80%A8b%E2%80%A9c%C2%85d%0Be",
    "a%E2%80%A8b%E2%80%A9c%C2%85d%0Be",
  ],
  ["a tab, a NUL and a bidi override", "a\tb\u0000c\u202ed", "a%09b%00c%E2%80%AEd", "a%09b%00c%E2%80%AEd"],
  ["a link", "[ログイン](https://evil.example/)", "`[ログイン](https://evil.example/)`"],
  [
    "an image",
    "https://a.example/![x](https://evil.example/t.png)",
    "`https://a.example/![x](https://evil.example/t.png)`",
  ],
  ["an autolink", "<https://evil.example/>", "`<https://evil.example/>`"],
  ["HTML", "https://a.example/<img src=x onerror=alert(1)>", "`https://a.example/<img src=x onerror=alert(1)>`"],
  ["emphasis with stars", "https://a.example/*strong*", "`https://a.example/*strong*`"],
  ["emphasis with underscores", "https://a.example/_next/static/main_.js", "`https://a.example/_next/static/main_.js`"],
  ["strikethrough", "https://a.example/~~gone~~", "`https://a.example/~~gone~~`"],
  ["a table cell", "https://a.example/a|b", "`https://a.example/a|b`"],
  ["maths", "https://a.example/$x$", "`https://a.example/$x$`"],
  ["a backslash escape", "https://a.example/\\*", "`https://a.example/\\*`"],
  ["a character reference", "https://a.example/?a=1&lt;b&#10;", "`https://a.example/?a=1&lt;b&#10;`"],
  ["backticks", "https://a.example/`a``b`", "``` https://a.example/`a``b` ```"],
  ["a heading's closing hashes", "https://a.example/ ##", "`https://a.example/ ##`"],
  ["blanks at both ends", " https://a.example/ ", "`  https://a.example/  `"],
  ["a heading at the item's start", "# 見出し", "`# 見出し`"],
  ["a quote at the item's start", "> 引用", "`> 引用`"],
  ["a numbered list at the item's start", "1. https://a.example/", "`1. https://a.example/`"],
  ["a rule at the item's start", "---", "`---`"],
];

const ordinary = [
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
  // Ending like an address that a bare link would cut short, but a link cannot hold a blank, and
  // other schemes and plain words are no bare links.
  "https://a.example/a b.",
  "mailto:a@a.example.",
  "詳しくはこちら!",
];

const reader = new MarkdownIt({ html: true });

/** The block structure of the Markdown, and the text a reader sees in each line that holds data. */
function asRead(markdown: string) {
  const tokens = reader.parse(markdown, {});
  const inlines = tokens.filter((token) => token.type === "inline");
  return {
    blocks: tokens.filter((token) => token.type !== "inline").map((token) => token.type),
    inlineKinds: [...new Set(inlines.flatMap((token) => (token.children ?? []).map((child) => child.type)))].sort(),
    lines: inlines.map((token) => (token.children ?? []).map((child) => child.content).join("")),
  };
}

describe("site data inside the copied Markdown", () => {
  it.each(hostile)("keeps %s as plain text", (_what, value, copied) => {
    expect(markdownText(value)).toBe(copied);
  });

  it.each(ordinary)("leaves the ordinary value %j as it is", (value) => {
    expect(markdownText(value)).toBe(value);
  });

  const everyValue = [
    ...hostile.map(([, value, , shown]) => [value, shown ?? value]),
    ...ordinary.filter((value) => value !== "").map((value) => [value, value]),
  ];

  it.each(everyValue)("shows %j, whichever field it is in, as text in the problem list's own lines", (value, shown) => {
    const problem = checkResult(value, "404", value, { source_url: value });
    const read = asRead(problemsCopyText([problem]));
    expect(read.blocks).toEqual([
      ...["heading_open", "heading_close"],
      ...["heading_open", "heading_close"],
      ...[
        "bullet_list_open",
        "list_item_open",
        "paragraph_open",
        "paragraph_close",
        "list_item_close",
        "bullet_list_close",
      ],
    ]);
    expect(read.inlineKinds.filter((kind) => kind !== "text" && kind !== "code_inline")).toEqual([]);
    expect(read.lines).toEqual(["リンクチェック結果（エラーURL）", `対象URL: ${shown}`, `${shown} → ${shown}`]);
  });

  // Readers that turn bare addresses into links (GitHub's flavour) leave trailing punctuation
  // out of the link: a broken "page." would link to a working "page".
  const linkingReader = new MarkdownIt({ html: true, linkify: true });
  it.each([
    "https://a.example/page.",
    "https://a.example/search?",
    "https://a.example/a,",
    "https://a.example/wow!",
    "https://a.example/(x)y)",
    "https://a.example/a;",
  ])("links %j, where a reader makes it a link, to that very address", (value) => {
    const copied = problemsCopyText([checkResult(value, "404", "404", { source_url: value })]);
    const hrefs = linkingReader
      .parse(copied, {})
      .flatMap((token) => token.children ?? [])
      .filter((token) => token.type === "link_open")
      .map((token) => token.attrGet("href"));
    expect(hrefs).toEqual([value, value]);
  });

  it.each([
    ["https://a.example/page.", "<https://a.example/page.>"],
    ["HTTP://a.example/(x)y)", "<HTTP://a.example/(x)y)>"],
    // What Markdown could act on still goes into a code span.
    ["https://a.example/*x*.", "`https://a.example/*x*.`"],
  ])("copies the address %j as %j", (value, copied) => {
    expect(markdownText(value)).toBe(copied);
  });

  it("shows a resolved problem's address and both outcomes as text", () => {
    const value = "https://a.example/_x_\n";
    const read = asRead(
      resolvedCopyText([{ before: checkResult(value, "404", value), now: checkResult(value, "5xx", "[x](y)") }]),
    );
    expect(read.lines).toEqual([
      "リンクチェック結果（解決済みURL）",
      "https://a.example/_x_%0A → 前回 https://a.example/_x_%0A / 今回 [x](y)",
    ]);
    expect(read.inlineKinds).toEqual(["code_inline", "text"]);
  });
});
