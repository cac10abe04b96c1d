import { describe, expect, it } from "vitest";
import { storedProfile } from "../test/profiles";
import { activityAt, checkLimitOf, formatElapsed, problemsAfter, type LiveProgress } from "./liveRun";

const progress = (problemUrls: number, url: string, extra: Partial<LiveProgress> = {}): LiveProgress => ({
  run_id: "r",
  pages_checked: 1,
  resources_checked: 0,
  links_found: 0,
  problem_urls: problemUrls,
  current_url: url,
  ...extra,
});

describe("problems found so far", () => {
  it("adds the event's URL when the problem count grew, and nothing otherwise", () => {
    const first = problemsAfter([], 0, progress(1, "https://a.example/gone"));
    expect(first).toEqual([{ url: "https://a.example/gone" }]);
    expect(problemsAfter(first, 1, progress(1, "https://a.example/ok"))).toBe(first);
  });

  it("takes the label and the linking page when the event carries its check", () => {
    const check = {
      target_url: "https://a.example/x",
      source_url: "https://a.example/",
      result: "404",
      result_detail: "410",
    };
    expect(problemsAfter([], 0, progress(1, "https://a.example/x", { result: check }))).toEqual([
      { url: "https://a.example/x", result: "404", detail: "410", source: "https://a.example/" },
    ]);
  });
});

describe("the check limit", () => {
  it.each([
    ["crawl", 60, 5, 60],
    ["sitemap", 60, 200, 200],
    ["crawl", 0, 5, 10000],
    ["sitemap", 60, -1, 10000],
  ])("of a %s profile with crawl %d and sitemap %d is %d", (mode, crawlPages, sitemapPages, limit) => {
    const profile = storedProfile("p", "n", { mode });
    profile.crawl.max_pages = crawlPages;
    profile.sitemap.max_pages = sitemapPages;
    expect(checkLimitOf(profile)).toBe(limit);
  });
});

describe("what the run is doing", () => {
  const checked = { url: "https://a.example/1", at: 10_000 };

  it.each([
    ["before the first check", { lastCheck: null, checkingUrl: null, intervalSeconds: 5 }, 0, { phase: "starting" }],
    [
      "during the pause after a check",
      { lastCheck: checked, checkingUrl: null, intervalSeconds: 5 },
      11_200,
      { phase: "waiting", seconds: 4, lastUrl: checked.url },
    ],
    [
      "with a clock that last ticked before the check",
      { lastCheck: checked, checkingUrl: null, intervalSeconds: 5 },
      9_400,
      { phase: "waiting", seconds: 5, lastUrl: checked.url },
    ],
    [
      "after the pause, the next URL unknown",
      { lastCheck: checked, checkingUrl: null, intervalSeconds: 5 },
      15_000,
      { phase: "checking", url: null, lastUrl: checked.url },
    ],
    [
      "without pause",
      { lastCheck: checked, checkingUrl: null, intervalSeconds: 0 },
      10_000,
      { phase: "checking", url: null, lastUrl: checked.url },
    ],
    [
      "on a URL the back end named",
      { lastCheck: checked, checkingUrl: "https://a.example/2", intervalSeconds: 5 },
      10_500,
      { phase: "checking", url: "https://a.example/2", lastUrl: checked.url },
    ],
  ])("%s", (_case, clock, now, activity) => {
    expect(activityAt(clock, now)).toEqual(activity);
  });
});

describe("elapsed time", () => {
  it.each([
    [0, "0:00"],
    [5_999, "0:05"],
    [754_000, "12:34"],
    [3_723_000, "1:02:03"],
  ])("%d ms reads %s", (ms, shown) => {
    expect(formatElapsed(ms)).toBe(shown);
  });
});
