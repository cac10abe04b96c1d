import { describe, expect, it } from "vitest";
import type { CheckResult } from "../api/types";
import { shareRecurringTexts } from "./loadResults";

const result = (target: string, fields: Partial<CheckResult> = {}): CheckResult => ({
  source_url: "https://example.jp/",
  target_url: target,
  final_url: target,
  url_type: "internal_html",
  status_code: 200,
  result: "ok",
  result_detail: "200",
  depth: 1,
  is_crawl_target: true,
  anchor_text: "ホーム",
  ...fields,
});

describe("shareRecurringTexts", () => {
  it("keeps every value while texts read from different pages become one string", () => {
    const first = [
      result("https://example.jp/a"),
      result("https://example.jp/b", { final_url: "https://example.jp/c" }),
    ];
    const second = [
      // Texts parsed from another page are other strings with the same characters.
      result("https://example.jp/d", { source_url: ["https://example.jp", "/"].join(""), anchor_text: "" }),
      // A result stored before link texts were kept has no such field, and gets none.
      (({ anchor_text: _, ...old }) => old as CheckResult)(result("https://example.jp/e")),
    ];
    const expected = structuredClone([...first, ...second]);
    const known = new Map<string, string>();
    shareRecurringTexts(first, known);
    shareRecurringTexts(second, known);
    expect([...first, ...second]).toEqual(expected);
    expect("anchor_text" in second[1]!).toBe(false);
    expect(known.get("https://example.jp/")).toBe(first[0]!.source_url);
  });
});
