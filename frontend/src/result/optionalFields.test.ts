import { describe, expect, it } from "vitest";
import { checkResult } from "../test/results";
import { historyText, otherReferrerCount, redirectNote, type HistoryRow } from "./optionalFields";

const target = "https://a.example/old";

describe("fields that the back end may add", () => {
  it.each([
    ["no redirect", {}, null],
    ["a redirect without its first status", { final_url: "https://a.example/%E6%96%B0" }, "→ https://a.example/新"],
    [
      "a redirect with its first status",
      { final_url: "https://a.example/new", redirect_status: 301 },
      "301 → https://a.example/new",
    ],
    [
      "a status that is no number",
      { final_url: "https://a.example/new", redirect_status: "301" },
      "→ https://a.example/new",
    ],
  ])("notes %s", (_case, changes, note) => {
    expect(redirectNote({ ...checkResult(target, "ok", "200"), ...(changes as object) })).toBe(note);
  });

  it.each([
    [undefined, 0],
    [1, 0],
    [130, 129],
    [-5, 0],
    [2.5, 0],
  ])("counts other linking pages for a count of %j as %d", (count, others) => {
    expect(otherReferrerCount({ ...checkResult(target, "404", "404"), referrer_count: count })).toBe(others);
  });

  it("reads a history row's stop reason only when it is text", () => {
    const row: HistoryRow = {
      run_id: "r1",
      profile_name: "本番",
      started_at: "",
      execution_status: "error",
      problem_urls_unique: 0,
      pages_checked: 0,
    };
    expect(historyText({ ...row, stop_reason: "sitemap が HTTP 404 を返しました" }, "stop_reason")).toBe(
      "sitemap が HTTP 404 を返しました",
    );
    expect(historyText(row, "stop_reason")).toBeUndefined();
    expect(historyText({ ...row, stop_reason: 7 } as unknown as HistoryRow, "stop_reason")).toBeUndefined();
  });
});
