// Made-up check results and finished runs for the simulated back end. Development only.
import type { CheckResult, CheckSummary, RunHistory } from "../src/api/types";
import { emptyCheckSummary } from "../src/test/results";

/** A small repeatable random source, so every visit shows the same sample. */
function randomSource(seed: number) {
  let state = seed >>> 0 || 1;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

type Outcome = Pick<CheckResult, "status_code" | "result" | "result_detail">;

const ok: Outcome = { status_code: 200, result: "ok", result_detail: "200" };

// Problems in rough proportion to what a real site shows.
const problemOutcomes: Outcome[] = [
  { status_code: 404, result: "404", result_detail: "404" },
  { status_code: 404, result: "404", result_detail: "404" },
  { status_code: 410, result: "404", result_detail: "410" },
  { status_code: 500, result: "5xx", result_detail: "500" },
  { status_code: 503, result: "5xx", result_detail: "503" },
  { status_code: 302, result: "5xx", result_detail: "redirect_limit (302)" },
  { status_code: 0, result: "timeout", result_detail: "timeout" },
  { status_code: 403, result: "blocked", result_detail: "blocked (403)" },
  { status_code: 429, result: "blocked", result_detail: "blocked (429)" },
];

const externalSites = ["https://twitter.example.com", "https://docs.example.org", "https://cdn.example.net"];

/** `count` results of a crawl over `origin`, about one in twelve of them a problem. */
export function sampleResults(origin: string, count: number, seed = 7): CheckResult[] {
  const random = randomSource(seed);
  const pick = <T>(list: T[]) => list[Math.floor(random() * list.length)]!;
  const pages = [`${origin}/`];
  const results: CheckResult[] = [];
  for (let i = 0; i < count; i++) {
    const source = i === 0 ? "" : pick(pages.slice(0, 40));
    const external = i > 0 && random() < 0.15;
    const resource = i > 0 && !external && random() < 0.3;
    let target: string;
    if (i === 0) target = `${origin}/`;
    else if (external) target = `${pick(externalSites)}/${["share", "guide", "lib"][i % 3]}/${i}`;
    else if (resource)
      target = `${origin}/assets/${["img/photo", "css/site", "js/app"][i % 3]}-${i}.${["jpg", "css", "js"][i % 3]}`;
    else target = `${origin}/${["news", "products", "support", "blog"][i % 4]}/${2019 + (i % 7)}/item-${i}.html`;
    const outcome = i > 0 && random() < 0.08 ? pick(problemOutcomes) : ok;
    const html = !resource && !(external && i % 3 === 2);
    const urlType =
      outcome.result === "timeout" ? "" : `${external ? "external" : "internal"}_${html ? "html" : "resource"}`;
    if (urlType === "internal_html" && outcome.result === "ok") pages.push(target);
    results.push({
      source_url: source,
      target_url: target,
      final_url: target,
      url_type: urlType,
      ...outcome,
      depth: i === 0 ? 0 : source === `${origin}/` ? 1 : 2,
      is_crawl_target: urlType === "internal_html",
      anchor_text: "",
    });
  }
  return results;
}

const breakdownKeys = { "404": "not_found", "5xx": "server_error", timeout: "timeout", blocked: "blocked" } as const;

/** Counts one result into the summary the way the back end does. */
export function countResult(summary: CheckSummary, result: CheckResult): void {
  summary.total_checked++;
  if (result.url_type.endsWith("_html")) summary.pages_checked++;
  else summary.resources_checked++;
  if (result.url_type === "internal_html") summary.links_found += 23;
  if (result.result === "ok") return;
  summary.problem_urls_unique++;
  const side = result.url_type.startsWith("internal_") ? summary.errors_internal : summary.errors_external;
  const key = breakdownKeys[result.result as keyof typeof breakdownKeys];
  if (key) side[key]++;
}

export function reportFiles(outputDir: string, profileName: string, startedAt: string): string[] {
  const date = startedAt.slice(0, 10).replaceAll("-", "");
  return [`${outputDir}/${profileName}_${date}.csv`, `${outputDir}/${profileName}_${date}_detail.csv`];
}

interface PastRun {
  row: RunHistory;
  /** Undefined when the run's result file is gone. */
  results?: CheckResult[];
}

function pastRun(
  index: number,
  profileName: string,
  status: string,
  results: CheckResult[] | undefined,
  daysAgo: number,
): PastRun {
  const started = new Date(Date.UTC(2026, 2, 14, 0, 30 + index * 7, 12) - daysAgo * 86_400_000).toISOString();
  const counted = emptyCheckSummary("", profileName, "crawl", "");
  for (const result of results ?? []) countResult(counted, result);
  return {
    row: {
      run_id: `0d6f3c1a-0000-4c5e-8a1b-00000000000${index}`,
      profile_name: profileName,
      started_at: started,
      execution_status: status,
      problem_urls_unique: counted.problem_urls_unique,
      pages_checked: counted.pages_checked,
      saved_files: reportFiles("~/Documents/linkcheck", profileName, started),
    },
    results,
  };
}

/** The history of an installation that has been in use for a while, newest first. */
export function seedHistory(): PastRun[] {
  const corporate = "https://www.example.co.jp";
  const blog = "https://blog.example.com";
  const allGood = sampleResults(corporate, 40, 3).map((r) => ({
    ...r,
    ...ok,
    url_type: r.url_type || "internal_resource",
  }));
  return [
    pastRun(1, "コーポレートサイト（本番）", "completed", sampleResults(corporate, 5230), 0),
    pastRun(2, "ブログ サイトマップ", "stopped_blocked", sampleResults(blog, 48, 11), 1),
    pastRun(3, "コーポレートサイト（本番）", "limit_reached", sampleResults(corporate, 60, 5), 2),
    pastRun(4, "ブログ サイトマップ", "error", [], 3),
    pastRun(5, "コーポレートサイト（本番）", "completed", allGood, 6),
    pastRun(6, "旧キャンペーンサイト", "stopped_manual", undefined, 20),
  ];
}
