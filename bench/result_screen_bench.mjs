// How fast the result screen shows a run of 5,000 stored results in Chromium.
//
//   cd e2e && node ../bench/result_screen_bench.mjs [rounds]
//
// Uses the end-to-end tests' helpers (and their playwright-core), the program named by
// $QUILLMARSH_WEB or build/release/quillmarsh-web, and Debian's /usr/bin/chromium. The run's
// result file and history row are written into a fresh data folder in the stores' own format;
// then the run is opened from the history screen, as a user does, and each tab is shown in turn.
// Times are from the click to the frame after the active tab's table holds all its rows.
// Target: under one second for each.
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { startApp } from "../e2e/lib/app.mjs";
import { openBrowser } from "../e2e/lib/journey.mjs";
import { openApp, screenTitle } from "../e2e/lib/ui.mjs";

const resultCount = 5000;
const problemEvery = 10; // every tenth result is a problem: 500 rows in the problems tab
const rounds = Number(process.argv[2] ?? 5);
const targetMs = 1000;

const runId = "5f1c7a2e-9b3d-4e8a-a6f0-2d4c8b1e7f90";

function storedResults() {
  const results = [];
  for (let i = 0; i < resultCount; i++) {
    const section = Math.floor(i / 100);
    const problem = i % problemEvery === problemEvery - 1;
    const page = i % 3 !== 0;
    const target = `https://shop.example.jp/catalogue/section-${section}/${page ? `item-${i}` : `images/photo-${i}.jpg`}`;
    results.push({
      source_url: i === 0 ? "" : `https://shop.example.jp/catalogue/section-${section}`,
      target_url: target,
      final_url: target,
      url_type: page ? "internal_html" : "internal_resource",
      status_code: problem ? 404 : 200,
      result: problem ? "404" : "ok",
      result_detail: problem ? "404" : "200",
      depth: i === 0 ? 0 : 1 + (i % 2),
      is_crawl_target: page,
      anchor_text: "",
    });
  }
  return results;
}

/** Writes the run's result file (compact) and history row (two-space indentation) as the stores do. */
async function storeRun(dataDir) {
  await mkdir(join(dataDir, "results"), { recursive: true });
  await writeFile(join(dataDir, "results", `${runId}.json`), JSON.stringify(storedResults()), { mode: 0o644 });
  const row = {
    run_id: runId,
    profile_name: "大規模サイト",
    started_at: "2026-03-14T09:05:07+09:00",
    execution_status: "completed",
    problem_urls_unique: resultCount / problemEvery,
    pages_checked: resultCount - Math.ceil(resultCount / 3),
  };
  await writeFile(join(dataDir, "run_history.json"), JSON.stringify([row], null, 2), { mode: 0o644 });
}

/**
 * Clicks the element inside the page, so that the clock starts with the click itself, and
 * answers the milliseconds until the frame after the shown table holds `rows` rows.
 */
async function timeUntilTableDrawn(page, clickSelector, rows) {
  return page.evaluate(
    ([selector, expected]) =>
      new Promise((done) => {
        const start = performance.now();
        document.querySelector(selector).click();
        const shownRows = () => {
          const table = [...document.querySelectorAll('[role="table"]')].find((t) => !t.closest('[aria-hidden="true"]'));
          return table ? table.querySelectorAll('[role="rowgroup"]:last-child > [role="row"]').length : 0;
        };
        const check = () => {
          if (shownRows() !== expected) return requestAnimationFrame(check);
          // The next frame is the one that shows it.
          requestAnimationFrame(() => done(performance.now() - start));
        };
        requestAnimationFrame(check);
      }),
    [clickSelector, rows],
  );
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return { median: Math.round(median), max: Math.round(sorted.at(-1)), met: sorted.at(-1) < targetMs };
}

/** Milliseconds the page waited for each GetRunResult answer, collected while it runs. */
function watchResultAnswers(page) {
  const waits = [];
  page.on("requestfinished", (request) => {
    if (request.url().endsWith("/api/call") && request.postData()?.includes('"GetRunResult"')) {
      waits.push(request.timing().responseEnd);
    }
  });
  return waits;
}

const app = await startApp({ feedbackUrl: "http://127.0.0.1:9/feedback" });
const browser = await openBrowser();
const page = browser.page;
const times = { open: [], answers: [], toAll: [], toProblems: [], toAllAgain: [] };
const problemRows = resultCount / problemEvery;
try {
  await storeRun(app.dataDir);
  await openApp(page, app);
  const answerWaits = watchResultAnswers(page);
  for (let round = 0; round < rounds; round++) {
    await page.getByRole("button", { name: "実行履歴", exact: true }).click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("button", { name: "結果を開く →" }).waitFor();
    answerWaits.length = 0;
    times.open.push(await timeUntilTableDrawn(page, '[role="row"] button', problemRows));
    // The history screen asks once whether the results can be read, the result screen once for them.
    times.answers.push(answerWaits.reduce((sum, ms) => sum + ms, 0));
    await screenTitle(page, "実行結果");
    // At once, as a user who goes straight to the full list; then back; then again, both tables drawn.
    times.toAll.push(await timeUntilTableDrawn(page, '[role="tab"]:nth-child(2)', resultCount));
    times.toProblems.push(await timeUntilTableDrawn(page, '[role="tab"]:nth-child(1)', problemRows));
    times.toAllAgain.push(await timeUntilTableDrawn(page, '[role="tab"]:nth-child(2)', resultCount));
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
  }
} finally {
  await browser.close();
  await app.stop();
}

const rows = [
  ["open from the history, problems table drawn", times.open],
  ["  of which waiting for the two GetRunResult answers", times.answers],
  ["switch to all 5,000 results at once", times.toAll],
  ["switch back to the problems", times.toProblems],
  ["switch to all 5,000 results again", times.toAllAgain],
];
console.log(`result screen, ${resultCount} stored results, ${rounds} rounds (target: under ${targetMs} ms)`);
for (const [what, list] of rows) {
  const { median, max, met } = summary(list);
  const verdict = what.startsWith(" ") ? "" : met ? "ok" : "OVER TARGET";
  console.log(`${what.padEnd(52)} median ${String(median).padStart(5)} ms  max ${String(max).padStart(5)} ms  ${verdict}`);
}
