import { describe, expect, it } from "vitest";
import type { CheckResult } from "../api/types";
import { checkResult } from "../test/results";
import { shareRecurringTexts } from "./loadResults";

const result = (target: string, changes: Partial<CheckResult> = {}) =>
  checkResult(target, "ok", "200", { anchor_text: "ホーム", ...changes });

describe("shareRecurringTexts", () => {
  it("keeps every value while texts read from different pages become one string", () => {
    const first = [result("https://a.example/a"), result("https://a.example/b", { final_url: "https://a.example/c" })];
    const second = [
      // Texts parsed from another page are other strings with the same characters.
      result("https://a.example/d", { source_url: ["https://a.example", "/"].join(""), anchor_text: "" }),
      // A result stored before link texts were kept has no such field, and gets none.
      (({ anchor_text: _, ...old }) => old as CheckResult)(result("https://a.example/e")),
    ];
    const expected = structuredClone([...first, ...second]);
    const known = new Map<string, string>();
    shareRecurringTexts(first, known);
    shareRecurringTexts(second, known);
    expect([...first, ...second]).toEqual(expected);
    expect("anchor_text" in second[1]!).toBe(false);
    expect(known.get("https://a.example/")).toBe(first[0]!.source_url);
  });
});
