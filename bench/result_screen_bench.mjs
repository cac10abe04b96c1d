// How the result screen copes with a large run in Chromium: opening it from the history,
// reading every stored result (and the previous run's, for the changes), switching tabs, and
// scrolling the full list.
//
//   cd e2e && node ../bench/result_screen_bench.mjs [results, default 50000] [rounds, default 3]
//
// Uses the end-to-end tests' helpers (and their playwright-core), the program named by
// $QUILLMARSH_WEB or build/release/quillmarsh-web, and Debian's /usr/bin/chromium. Two runs of
// one profile (the previous one with other problems) are written into a fresh data folder in
// the stores' own format; the newer is opened from the history screen, as a user does.
// Times run from the click to the frame that shows the outcome. Targets: opening and each tab
// switch under one second; no frame dropped and no frame without rows in sight while scrolling.
// The page's live memory is measured with the result screen open and, after each round, back
// on the start screen: what the screen left behind (it should hold none of the results).
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { startApp } from "../e2e/lib/app.mjs";
import { openBrowser } from "../e2e/lib/journey.mjs";
import { openApp, screenTitle } from "../e2e/lib/ui.mjs";

const resultCount = Number(process.argv[2] ?? 50_000);
const rounds = Number(process.argv[3] ?? 3);
const problemEvery = 10; // every tenth result is a problem
const targetMs = 1000;
const scrollFrames = 300;
// Pixels per frame: brisk wheel scrolling (3,600 px/s) and a fast flick (14,400 px/s).
const scrollSteps = [60, 240];

const runs = [
  { runId: "5f1c7a2e-9b3d-4e8a-a6f0-2d4c8b1e7f90", startedAt: "2026-03-14T09:05:07+09:00", shift: 0 },
  { runId: "0b7e4d21-6c3a-4f5e-9d8b-1a2c3e4f5a6b", startedAt: "2026-03-07T09:05:07+09:00", shift: 3 },
];

function storedResults(shift) {
  const results = [];
  for (let i = 0; i < resultCount; i++) {
    const section = Math.floor(i / 100);
    const problem = (i + shift) % problemEvery === problemEvery - 1;
    const page = i % 3 !== 0;
    // Some paths are Japanese, percent-encoded as stored.
    const name = i % 7 === 0 ? `%E5%95%86%E5%93%81-${i}` : `item-${i}`;
    const target = `https://shop.example.jp/catalogue/section-${section}/${page ? name : `images/photo-${i}.jpg`}`;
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

/** Writes the runs' result files (compact) and history rows (two-space indentation), newest first. */
async function storeRuns(dataDir) {
  await mkdir(join(dataDir, "results"), { recursive: true });
  const rows = [];
  for (const { runId, startedAt, shift } of runs) {
    const results = storedResults(shift);
    await writeFile(join(dataDir, "results", `${runId}.json`), JSON.stringify(results), { mode: 0o644 });
    rows.push({
      run_id: runId,
      profile_name: "大規模サイト",
      started_at: startedAt,
      execution_status: "completed",
      problem_urls_unique: results.filter((r) => r.result !== "ok").length,
      pages_checked: results.filter((r) => r.url_type === "internal_html").length,
    });
  }
  await writeFile(join(dataDir, "run_history.json"), JSON.stringify(rows, null, 2), { mode: 0o644 });
}

/**
 * Clicks the element inside the page, so that the clock starts with the click itself, and
 * answers the milliseconds until the frame after the page-side expression `ready` holds.
 */
function timeUntil(page, clickSelector, ready) {
  return page.evaluate(
    ([selector, readyExpression]) =>
      new Promise((done) => {
        const isReady = new Function(`return ${readyExpression};`);
        const start = performance.now();
        document.querySelector(selector).click();
        const check = () => {
          if (!isReady()) return requestAnimationFrame(check);
          // The next frame is the one that shows it.
          requestAnimationFrame(() => done(performance.now() - start));
        };
        requestAnimationFrame(check);
      }),
    [clickSelector, ready],
  );
}

// Page-side conditions.
const drawnRows = `document.querySelectorAll('[role="table"] [aria-rowindex]').length > 1`;
const tableShowsRows = drawnRows;
const tableHoldsAll = (count) =>
  `document.querySelector('[role="table"]')?.getAttribute("aria-rowcount") === "${count + 1}" && ${drawnRows}`;
const everythingRead =
  `!document.querySelector("progress") && ` +
  `[...document.querySelectorAll('[role="tab"]')].some((t) => t.textContent.startsWith("解決済み"))`;

/**
 * Scrolls the full list by a fixed step in every frame and answers the frame intervals and
 * the number of frames in which the rows in sight were not drawn.
 */
function scrollThrough(page, step) {
  return page.evaluate(
    ([frames, step]) =>
      new Promise((done) => {
        const box = document.querySelector('[role="region"]');
        const intervals = [];
        let blank = 0;
        // Time spent in the check itself (it makes the browser lay out the page, as drawing would).
        let checkMs = 0;
        let last = performance.now();
        let frame = 0;
        const covered = () => {
          // The body's rows: every row but the header.
          const rows = [...box.querySelectorAll("[aria-rowindex]")].filter((r) => r.ariaRowIndex !== "1");
          const view = box.getBoundingClientRect();
          const boxes = rows.map((r) => r.getBoundingClientRect());
          const top = Math.min(...boxes.map((b) => b.top));
          const bottom = Math.max(...boxes.map((b) => b.bottom));
          return rows.length > 0 && top <= view.top + 40 && bottom >= view.bottom - 1;
        };
        const tick = (now) => {
          intervals.push(now - last);
          last = now;
          const checkStart = performance.now();
          if (!covered()) blank++;
          checkMs += performance.now() - checkStart;
          if (++frame > frames) return done({ intervals: intervals.slice(1), blank, checkMs });
          box.scrollTop += step;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame((now) => {
          last = now;
          requestAnimationFrame(tick);
        });
      }),
    [scrollFrames, step],
  );
}

/** The frame interval of the idle page, the budget against which dropped frames are counted. */
function idleFrameInterval(page) {
  return page.evaluate(
    () =>
      new Promise((done) => {
        const times = [];
        const tick = (now) => {
          times.push(now);
          if (times.length < 61) return requestAnimationFrame(tick);
          const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
          done(gaps[Math.floor(gaps.length / 2)]);
        };
        requestAnimationFrame(tick);
      }),
  );
}

/**
 * Runs `action` while Chromium traces, and answers its value with the CPU time that the
 * page's main thread spent meanwhile: on a machine shared with other work, dropped frames
 * also count the time the thread waited for a processor, this does not.
 */
async function withMainThreadCpu(page, action) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const complete = new Promise((done) => cdp.once("Tracing.tracingComplete", done));
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline", transferMode: "ReportEvents" });
  const value = await action();
  await cdp.send("Tracing.end");
  await complete;
  await cdp.detach();
  // The busiest renderer main thread is the page's.
  const mainThreads = new Set(
    events.filter((e) => e.ph === "M" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}/${e.tid}`),
  );
  const cpuByThread = new Map();
  for (const e of events) {
    const thread = `${e.pid}/${e.tid}`;
    if (e.ph === "X" && e.name === "RunTask" && mainThreads.has(thread)) {
      cpuByThread.set(thread, (cpuByThread.get(thread) ?? 0) + (e.tdur ?? 0) / 1000);
    }
  }
  const cpuMs = Math.max(0, ...cpuByThread.values());
  const busiest = [...cpuByThread].find(([, ms]) => ms === cpuMs)?.[0];
  const threadEvents = events.filter((e) => `${e.pid}/${e.tid}` === busiest);
  return {
    value,
    cpuMs,
    cpuByKind: selfTimeByKind(threadEvents),
    cpuByFrame: cpuByFrame(threadEvents),
    collections: collections(threadEvents),
  };
}

/**
 * The thread's garbage collections, each kind with its number and CPU time: a major one (the
 * whole heap, the page's elements with it) takes a frame's budget on its own.
 */
function collections(threadEvents) {
  const kinds = { major: "MajorGC", minor: "MinorGC" };
  return Object.fromEntries(
    Object.entries(kinds).map(([kind, name]) => {
      const runs = threadEvents.filter((e) => e.ph === "X" && e.name === name);
      const cpu = runs.map((e) => (e.tdur ?? 0) / 1000);
      return [kind, { count: runs.length, ms: cpu.reduce((sum, ms) => sum + ms, 0), longest: Math.max(0, ...cpu) }];
    }),
  );
}

/**
 * The thread's CPU time in each frame: a frame's task (the one that runs the animation frame
 * callbacks, then style, layout and paint) and every task after it until the next frame's.
 * The last frame has no next one to end it (the trace's own tasks follow): it is left out.
 */
function cpuByFrame(threadEvents) {
  const tasks = threadEvents.filter((e) => e.ph === "X" && e.name === "RunTask").sort((a, b) => a.ts - b.ts);
  const frameStarts = threadEvents.filter((e) => e.name === "FireAnimationFrame").map((e) => e.ts).sort((a, b) => a - b);
  const frames = [];
  let next = 0;
  for (const task of tasks) {
    const end = task.ts + (task.dur ?? 0);
    let startsFrame = false;
    while (next < frameStarts.length && frameStarts[next] <= end) {
      startsFrame ||= frameStarts[next] >= task.ts;
      next++;
    }
    if (startsFrame) frames.push(0);
    if (frames.length > 0) frames[frames.length - 1] += (task.tdur ?? 0) / 1000;
  }
  return frames.slice(0, -1);
}

// What kind of work a trace event is, by its name.
const kindsOfEvent = [
  ["style", /^(UpdateLayoutTree|RecalculateStyles|ParseAuthorStyleSheet)$/],
  ["layout", /^(Layout|UpdateLayout|IntersectionObserverController)/],
  ["paint", /^(Paint|PrePaint|PaintImage|Layerize|UpdateLayer|CompositeLayers|Commit|ProxyMain|ScrollLayer)/],
  ["script", /^(FunctionCall|EvaluateScript|FireAnimationFrame|EventDispatch|TimerFire|RunMicrotasks|V8|v8|.*GC)/],
];
const kindOf = (name) => kindsOfEvent.find(([, pattern]) => pattern.test(name))?.[0] ?? "other";

/**
 * The thread's CPU time split by kind of work: each event counts its own time, without the
 * events nested in it (a layout forced by a script counts as layout).
 */
function selfTimeByKind(threadEvents) {
  const spans = threadEvents.filter((e) => e.ph === "X" && e.tdur !== undefined).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const byKind = new Map();
  const open = [];
  const add = (span) => byKind.set(span.kind, (byKind.get(span.kind) ?? 0) + span.self / 1000);
  for (const e of spans) {
    while (open.length > 0 && open.at(-1).end <= e.ts) add(open.pop());
    const span = { kind: kindOf(e.name), end: e.ts + (e.dur ?? 0), self: e.tdur };
    if (open.length > 0) open.at(-1).self -= e.tdur;
    open.push(span);
  }
  open.forEach(add);
  return byKind;
}

/** Milliseconds from sending each GetRunResult to its answer's end, collected while the page runs. */
function watchResultAnswers(page) {
  const waits = [];
  page.on("requestfinished", (request) => {
    if (request.url().endsWith("/api/call") && request.postData()?.includes('"GetRunResult"')) {
      waits.push(request.timing().responseEnd);
    }
  });
  return waits;
}

function droppedFrames(intervals, budget) {
  return intervals.reduce((sum, gap) => sum + Math.max(0, Math.round(gap / budget) - 1), 0);
}

/** The page's live JavaScript heap and DOM node count, after full collections. */
async function liveMemory(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    // Weak maps and finalisers can leave garbage that only a later collection frees.
    for (let i = 0; i < 3; i++) await cdp.send("HeapProfiler.collectGarbage");
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");
    const { nodes } = await cdp.send("Memory.getDOMCounters");
    return { heapMB: usedSize / 1e6, nodes };
  } finally {
    await cdp.detach();
  }
}

/** The value below which the share `q` of the values lie (0 for none), and the largest. */
function quantiles(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return { at: sorted[Math.floor(sorted.length * q)] ?? 0, max: sorted.at(-1) ?? 0 };
}

function stats(values) {
  const { at, max } = quantiles(values, 0.5);
  return { median: Math.round(at), max: Math.round(max) };
}

const app = await startApp({ feedbackUrl: "http://127.0.0.1:9/feedback" });
// Its measuring functions run inside the page.
const browser = await openBrowser({ bypassCSP: true });
const page = browser.page;
const times = { open: [], allRead: [], answers: [], toAll: [], toProblems: [] };
const scrolling = [];
// The page's memory with the result screen open (after its scrolls), and on the start screen
// before the first round and after each one.
const heldOpen = [];
const leftBehind = [];
const problemRows = resultCount / problemEvery;
try {
  await storeRuns(app.dataDir);
  await openApp(page, app);
  const answerWaits = watchResultAnswers(page);
  leftBehind.push(await liveMemory(page));
  for (let round = 0; round < rounds; round++) {
    await page.getByRole("button", { name: "実行履歴", exact: true }).click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("button", { name: "結果を開く →" }).first().waitFor();
    answerWaits.length = 0;
    const opened = Date.now();
    times.open.push(await timeUntil(page, '[role="row"] button', tableShowsRows));
    await page.waitForFunction(everythingRead, null, { timeout: 120_000, polling: "raf" });
    times.allRead.push(Date.now() - opened);
    // The pages are asked for one after another, so their waits add up.
    times.answers.push(answerWaits.reduce((sum, ms) => sum + ms, 0));
    await screenTitle(page, "実行結果");
    await page.getByRole("tab", { name: `エラーURL一覧（${problemRows}件）` }).waitFor();
    times.toAll.push(await timeUntil(page, '[role="tab"]:nth-child(2)', tableHoldsAll(resultCount)));
    const budget = await idleFrameInterval(page);
    // The same frames standing still: what the machine drops without any work of the page.
    const idle = await scrollThrough(page, 0);
    for (const step of scrollSteps) {
      const { value, cpuMs, cpuByKind, cpuByFrame, collections } = await withMainThreadCpu(page, () => scrollThrough(page, step));
      const { intervals, blank, checkMs } = value;
      scrolling.push({
        step,
        budget,
        idleDropped: droppedFrames(idle.intervals, budget),
        dropped: droppedFrames(intervals, budget),
        blank,
        worst: Math.max(...intervals),
        cpuPerFrame: cpuMs / intervals.length,
        frameCpu: quantiles(cpuByFrame, 0.95),
        kindsPerFrame: [...cpuByKind].map(([kind, ms]) => [kind, ms / intervals.length]),
        checkPerFrame: checkMs / intervals.length,
        collections,
      });
      await page.evaluate(() => (document.querySelector('[role="region"]').scrollTop = 0));
    }
    times.toProblems.push(await timeUntil(page, '[role="tab"]:nth-child(1)', tableHoldsAll(problemRows)));
    heldOpen.push(await liveMemory(page));
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    leftBehind.push(await liveMemory(page));
  }
} finally {
  await browser.close();
  await app.stop();
}

console.log(`result screen, ${resultCount} stored results (and as many in the previous run), ${rounds} rounds`);
const rows = [
  ["open from the history, first rows drawn", times.open, true],
  ["every result of both runs read and compared", times.allRead, false],
  ["  of which waiting for the GetRunResult answers", times.answers, false],
  [`switch to all ${resultCount} results`, times.toAll, true],
  ["switch back to the problems", times.toProblems, true],
];
for (const [what, list, targeted] of rows) {
  const { median, max } = stats(list);
  const verdict = targeted ? (max < targetMs ? "ok" : "OVER TARGET") : "";
  console.log(`${what.padEnd(48)} median ${String(median).padStart(6)} ms  max ${String(max).padStart(6)} ms  ${verdict}`);
}
for (const { step, budget, idleDropped, dropped, blank, worst, cpuPerFrame, frameCpu, kindsPerFrame, checkPerFrame, collections } of scrolling) {
  const verdict = dropped === 0 && blank === 0 ? "ok" : "OVER TARGET";
  console.log(
    `scroll ${scrollFrames} frames of ${String(step).padStart(3)} px, frame ${budget.toFixed(1)} ms: ` +
      `${dropped} dropped (${idleDropped} standing still), ${blank} without rows in sight, ` +
      `worst frame ${Math.round(worst)} ms, main thread CPU ${cpuPerFrame.toFixed(1)} ms a frame  ${verdict}`,
  );
  const kinds = kindsPerFrame
    .sort((a, b) => b[1] - a[1])
    .map(([kind, ms]) => `${kind} ${ms.toFixed(2)}`)
    .join(", ");
  console.log(`    CPU a frame by kind (ms): ${kinds}; the benchmark's own row check ${checkPerFrame.toFixed(2)} ms`);
  console.log(`    CPU of one frame: 95th percentile ${frameCpu.at.toFixed(1)} ms, busiest ${frameCpu.max.toFixed(1)} ms`);
  const { major, minor } = collections;
  console.log(
    `    garbage collections: ${major.count} major (${major.ms.toFixed(1)} ms CPU, longest ${major.longest.toFixed(1)} ms), ` +
      `${minor.count} minor (${minor.ms.toFixed(1)} ms CPU, longest ${minor.longest.toFixed(1)} ms)`,
  );
}
const memoryText = (list) => list.map(({ heapMB, nodes }) => `${heapMB.toFixed(1)} MB, ${nodes} nodes`).join(" / ");
console.log(`live memory with the result screen open, each round: ${memoryText(heldOpen)}`);
console.log(
  `on the start screen, before the first round: ${memoryText(leftBehind.slice(0, 1))}; ` +
    `after each round: ${memoryText(leftBehind.slice(1))}`,
);
