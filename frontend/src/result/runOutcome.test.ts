import { describe, expect, it } from "vitest";
import { storedProfile } from "../test/profiles";
import { checkedNothing, isAllClear, pageLimitOf } from "./runOutcome";

describe("the all-clear", () => {
  it.each<[string | undefined, number, number, boolean, boolean]>([
    ["completed", 2, 0, true, true],
    ["limit_reached", 2, 0, true, true],
    ["completed", 2, 1, true, false],
    // Results still coming in may hold problems.
    ["completed", 2, 0, false, false],
    // A run with no stored result checked nothing.
    ["completed", 0, 0, true, false],
    // A run that did not end by itself did not check everything.
    ["stopped_manual", 2, 0, true, false],
    ["stopped_blocked", 2, 0, true, false],
    ["error", 2, 0, true, false],
    [undefined, 2, 0, true, false],
    ["", 2, 0, true, false],
  ])(
    "for status %j with %d results, %d problems, all read: %j, is %j",
    (status, results, problems, allLoaded, expected) => {
      expect(isAllClear(status, { results, problems, allLoaded })).toBe(expected);
    },
  );
});

describe("a run that checked nothing", () => {
  it.each<[string | undefined, number, boolean, boolean]>([
    ["completed", 0, true, true],
    ["limit_reached", 0, true, true],
    ["completed", 1, true, false],
    // The first page of results has not come yet.
    ["completed", 0, false, false],
    // A stopped run says itself that it did not check everything.
    ["stopped_manual", 0, true, false],
  ])("for status %j with %d results, all read: %j, is %j", (status, results, allLoaded, expected) => {
    expect(checkedNothing(status, { results, problems: 0, allLoaded })).toBe(expected);
  });
});

describe("the page limit", () => {
  it.each([
    ["crawl", 60, 5, 60],
    ["sitemap", 60, 5, 5],
    ["anything else runs as a crawl", 7, 5, 7],
    ["crawl", 0, 5, 10000],
    ["sitemap", 60, -1, 10000],
  ])("of a %s profile (crawl %d, sitemap %d) is %d", (mode, crawlLimit, sitemapLimit, expected) => {
    const profile = storedProfile("p1", "本番", { mode });
    profile.crawl.max_pages = crawlLimit;
    profile.sitemap.max_pages = sitemapLimit;
    expect(pageLimitOf(profile)).toBe(expected);
  });
});
