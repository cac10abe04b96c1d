import { describe, expect, it } from "vitest";
import type { CheckResult } from "../api/types";
import { checkResult } from "../test/results";
import { nextSort, noFilter, viewRows, type ResultRow, type RowFilter, type SortOrder } from "./tableView";

const at = (path: string) => `https://a.example${path}`;

const results: CheckResult[] = [
  checkResult(at("/b"), "ok", "200", { depth: 1 }),
  checkResult(at("/%E3%83%9A%E3%83%BC%E3%82%B8"), "404", "404", {
    depth: 2,
    status_code: 404,
    anchor_text: "会社案内",
  }),
  checkResult(at("/a"), "5xx", "503", { depth: 1, url_type: "internal_resource" }),
  checkResult("https://other.example/x", "timeout", "timeout", { depth: 2, url_type: "", source_url: at("/b") }),
  checkResult("https://other.example/y", "blocked", "blocked (403)", { depth: 1, url_type: "external_html" }),
  checkResult(at("/c"), "404", "410", { depth: 1, status_code: 410 }),
];
const rows: ResultRow[] = results.map((result, order) => ({ result, order, isNew: order === 5 }));

const shownPaths = (filter: Partial<RowFilter>, sort: SortOrder | null = null) =>
  viewRows(rows, { ...noFilter, ...filter }, sort).map((row) => row.order);

describe("filtering the rows", () => {
  it.each<[string, Partial<RowFilter>, number[]]>([
    ["nothing", {}, [0, 1, 2, 3, 4, 5]],
    ["by label", { labels: ["404", "timeout"] }, [1, 3, 5]],
    ["to internal URLs", { side: "internal" }, [0, 1, 2, 5]],
    ["to external URLs, where a timeout without a type counts", { side: "external" }, [3, 4]],
    ["to new problems", { newOnly: true }, [5]],
    ["by label and side together", { labels: ["404", "blocked"], side: "external" }, [4]],
    ["by the decoded Japanese path", { query: "ページ" }, [1]],
    ["by the raw escapes too", { query: "%e3%83%9a" }, [1]],
    ["by link text", { query: "会社" }, [1]],
    ["by the linking page, ignoring case and blanks around", { query: "  A.EXAMPLE/B " }, [0, 3]],
    ["to nothing for an unknown text", { query: "nowhere" }, []],
  ])("%s", (_case, filter, expected) => {
    expect(shownPaths(filter)).toEqual(expected);
  });

  it("keeps the given list untouched", () => {
    const before = rows.slice();
    viewRows(rows, { ...noFilter, labels: ["404"] }, { key: "url", direction: "descending" });
    expect(rows).toEqual(before);
  });
});

describe("sorting the rows", () => {
  it.each<[SortOrder, number[]]>([
    // Problems first, by label, then by status and detail: 404 before 410.
    [{ key: "result", direction: "ascending" }, [1, 5, 2, 3, 4, 0]],
    [{ key: "result", direction: "descending" }, [0, 4, 3, 2, 5, 1]],
    // Equal depths keep the order of checking in both directions.
    [{ key: "depth", direction: "ascending" }, [0, 2, 4, 5, 1, 3]],
    [{ key: "depth", direction: "descending" }, [1, 3, 0, 2, 4, 5]],
    [{ key: "type", direction: "ascending" }, [0, 1, 5, 4, 2, 3]],
    // By the address as read: "/ページ" after the Latin paths.
    [{ key: "url", direction: "ascending" }, [2, 0, 5, 1, 3, 4]],
    [{ key: "change", direction: "ascending" }, [5, 0, 1, 2, 3, 4]],
  ])("by %j", (sort, expected) => {
    expect(shownPaths({}, sort)).toEqual(expected);
  });

  it("goes ascending, descending, then back to the order of checking, and starts over on another column", () => {
    const first = nextSort(null, "url");
    const second = nextSort(first, "url");
    expect([first, second, nextSort(second, "url")]).toEqual([
      { key: "url", direction: "ascending" },
      { key: "url", direction: "descending" },
      null,
    ]);
    expect(nextSort(second, "depth")).toEqual({ key: "depth", direction: "ascending" });
  });
});
