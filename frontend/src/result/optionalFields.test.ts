import { describe, expect, it } from "vitest";
import { checkResult } from "../test/results";
import {
  historyText,
  isInternalPermanentRedirect,
  otherReferrerCount,
  redirectNote,
  referenceCount,
  type HistoryRow,
} from "./optionalFields";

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

  it.each([
    ["a 301 on the site", 301, "internal_html", "https://a.example/new", true],
    ["a 308 to a resource of the site", 308, "internal_resource", "https://a.example/new.png", true],
    ["a temporary 302", 302, "internal_html", "https://a.example/new", false],
    ["a 301 that ends elsewhere", 301, "external_html", "https://b.example/", false],
    ["a 301 that ends where it began", 301, "internal_html", target, false],
    ["a run that stored no status", undefined, "internal_html", "https://a.example/new", false],
  ])("lists %s among the links to update: %s", (_case, status, urlType, finalUrl, listed) => {
    const redirected = {
      ...checkResult(target, "ok", "200"),
      redirect_status: status,
      url_type: urlType,
      final_url: finalUrl,
    };
    expect(isInternalPermanentRedirect(redirected)).toBe(listed);
  });

  it.each([
    [{ referrer_count: 7 }, 7],
    [{ referrer_count: 0 }, 0],
    [{}, 1],
    [{ source_url: "" }, 0],
    [{ referrer_count: "3" }, 1],
  ])("counts the references of %j as %d", (changes, count) => {
    expect(referenceCount({ ...checkResult(target, "404", "404"), ...(changes as object) })).toBe(count);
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
