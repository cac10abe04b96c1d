import { describe, expect, it } from "vitest";
import { checkResult } from "../test/results";
import {
  allCopyText,
  isProblem,
  problemsCopyText,
  redirectsCopyText,
  resolvedCopyText,
  tabLabel,
  urlTypeLabel,
} from "./findings";

const result = (target: string, source: string, label: string, detail: string) =>
  checkResult(target, label, detail, { source_url: source });

const pageA = "https://a.example/";
const pageB = "https://a.example/b";
const results = [
  result("https://a.example/x", pageA, "404", "410"),
  result("https://a.example/ok", pageA, "ok", "200"),
  result("https://a.example/y", pageB, "blocked", ""),
  result("https://a.example/z", pageA, "5xx", "redirect_limit (302)"),
];

describe("copy text", () => {
  it("groups problems by linking page, in the order the pages first occur, with detail or label", () => {
    expect(problemsCopyText(results.filter(isProblem))).toBe(
      "## リンクチェック結果（エラーURL）\n" +
        "\n" +
        "### 対象URL: https://a.example/\n" +
        "- https://a.example/x → 410\n" +
        "- https://a.example/z → redirect_limit (302)\n" +
        "\n" +
        "### 対象URL: https://a.example/b\n" +
        "- https://a.example/y → blocked\n",
    );
  });

  it("names each problem's link text where the run recorded one, escaped like every value of the site", () => {
    const withText = { ...results[0]!, anchor_text: "会社概要" };
    const hostile = { ...results[3]!, anchor_text: "[click](https://evil.example)" };
    expect(problemsCopyText([withText, hostile])).toBe(
      "## リンクチェック結果（エラーURL）\n\n### 対象URL: https://a.example/\n" +
        "- https://a.example/x → 410（アンカー: 会社概要）\n" +
        "- https://a.example/z → redirect_limit (302)（アンカー: `[click](https://evil.example)`）\n",
    );
  });

  it("lists the links to update by linking page, with the first status and the exact address reached", () => {
    const moved = (target: string, source: string, final: string) => ({
      ...result(target, source, "ok", "200"),
      final_url: final,
      redirect_status: 301,
    });
    expect(
      redirectsCopyText([
        moved("https://a.example/old", pageA, "https://a.example/%E6%96%B0"),
        moved("https://a.example/[x]", pageB, "https://a.example/x"),
      ]),
    ).toBe(
      "## リンクチェック結果（リダイレクト）\n" +
        "\n" +
        "### 対象URL: https://a.example/\n" +
        "- https://a.example/old → 301 → https://a.example/%E6%96%B0\n" +
        "\n" +
        "### 対象URL: https://a.example/b\n" +
        "- `https://a.example/[x]` → 301 → https://a.example/x\n",
    );
    expect(redirectsCopyText([])).toBe(
      "## リンクチェック結果（リダイレクト）\n\n更新が必要なリダイレクトはありません。\n",
    );
  });

  it("lists every result in order for the full list", () => {
    expect(allCopyText(results)).toBe(
      "## リンクチェック結果（全URL）\n" +
        "\n" +
        "- https://a.example/x → 410\n" +
        "- https://a.example/ok → 200\n" +
        "- https://a.example/y → blocked\n" +
        "- https://a.example/z → redirect_limit (302)\n",
    );
  });

  it("names a list of new problems as such", () => {
    expect(problemsCopyText([results[2]!], true)).toBe(
      "## リンクチェック結果（新規エラーURL）\n\n### 対象URL: https://a.example/b\n- https://a.example/y → blocked\n",
    );
  });

  it("lists resolved problems with what this run found, or that it did not check them", () => {
    expect(
      resolvedCopyText([
        { before: results[0]!, now: result("https://a.example/x", pageA, "ok", "200") },
        { before: results[3]!, now: null },
      ]),
    ).toBe(
      "## リンクチェック結果（解決済みURL）\n\n" +
        "- https://a.example/x → 前回 410 / 今回 200\n" +
        "- https://a.example/z → 前回 redirect_limit (302) / 今回 未チェック\n",
    );
  });

  it.each<[string, (list: never[]) => string, string]>([
    [
      "problems",
      (list) => problemsCopyText(list),
      "## リンクチェック結果（エラーURL）\n\n問題URLは検出されませんでした。\n",
    ],
    [
      "new problems",
      (list) => problemsCopyText(list, true),
      "## リンクチェック結果（新規エラーURL）\n\n新規の問題URLはありません。\n",
    ],
    ["all", allCopyText, "## リンクチェック結果（全URL）\n\nURLが見つかりませんでした。\n"],
    ["resolved", resolvedCopyText, "## リンクチェック結果（解決済みURL）\n\n解決済みの問題URLはありません。\n"],
  ])("says so when the %s list is empty", (_tab, copyText, expected) => {
    expect(copyText([])).toBe(expected);
  });
});

describe("labels", () => {
  it("counts the tabs", () => {
    expect([tabLabel("problems", 3), tabLabel("all", 5000), tabLabel("redirects", 4), tabLabel("resolved", 2)]).toEqual(
      ["エラーURL一覧（3件）", "全URL一覧（全5000件）", "リダイレクト（4件）", "解決済み（2件）"],
    );
  });

  it.each([
    ["internal_html", "内部HTML"],
    ["external_html", "外部HTML"],
    ["internal_resource", "内部リソース"],
    ["external_resource", "外部リソース"],
    ["", ""],
    ["toString", ""],
  ])("names the URL type %j as %j", (type, label) => {
    expect(urlTypeLabel(type)).toBe(label);
  });
});
