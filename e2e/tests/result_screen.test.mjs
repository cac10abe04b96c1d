// A crawl over broken links, redirects and a refused page: the result screen's counts,
// badges and tabs, and the Markdown that each tab copies.
import assert from "node:assert/strict";
import { test } from "node:test";
import { backgroundFamily } from "../lib/colours.mjs";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { html, linkPage, plain, redirect, robots } from "../lib/servers.mjs";
import {
  bodyRows,
  button,
  clipboardText,
  definition,
  openApp,
  screenTitle,
  tableRows,
  tabLabels,
  waitFor,
} from "../lib/ui.mjs";

const site = {
  "/robots.txt": robots("Disallow: /secret"),
  "/": linkPage(
    ["/about", "/missing", "/gone", "/broken", "/moved", "/loop/1", "/private", "/secret"],
    '<img src="/logo.png" alt="">',
  ),
  "/about": linkPage(["/missing", "/team-missing"]),
  "/missing": html("<p>not here</p>", 404),
  "/gone": html("<p>gone</p>", 410),
  "/broken": html("<p>failed</p>", 500),
  "/moved": redirect("/landing"),
  "/landing": html("<p>moved here</p>"),
  "/private": html("<p>members only</p>", 403),
  "/secret": html("<p>not for robots</p>"),
  "/logo.png": plain("\x89PNG", "image/png"),
  "/team-missing": html("<p>not here</p>", 404),
};
// A redirect chain longer than the checker follows.
for (let step = 1; step <= 6; step++) site[`/loop/${step}`] = redirect(`/loop/${step + 1}`, 302);

// What the crawl must find, breadth-first, in the order of checking:
// [path, type label, badge, badge colour, depth, source path]
const expected = [
  ["/", "内部HTML", "200", "green", 0, null],
  ["/about", "内部HTML", "200", "green", 1, "/"],
  ["/missing", "内部HTML", "404", "red", 1, "/"],
  ["/gone", "内部HTML", "410", "red", 1, "/"],
  ["/broken", "内部HTML", "500", "orange", 1, "/"],
  ["/moved", "内部HTML", "200", "green", 1, "/"],
  ["/loop/1", "内部HTML", "リダイレクト過多 (302)", "orange", 1, "/"],
  ["/private", "内部HTML", "アクセス拒否 (403)", "grey", 1, "/"],
  ["/logo.png", "内部リソース", "200", "green", 1, "/"],
  ["/team-missing", "内部HTML", "404", "red", 2, "/about"],
];
const problemPaths = ["/missing", "/gone", "/broken", "/loop/1", "/private", "/team-missing"];
// How many links lead to each URL (one where not said); each link's text is its path.
const referenceCounts = { "/missing": 2 };
const referenceCount = (path) => referenceCounts[path] ?? 1;
// The badge says a detail in words; the copy keeps the detail as the reports have it.
const copiedOutcome = (badge) =>
  ({ "リダイレクト過多 (302)": "redirect_limit (302)", "アクセス拒否 (403)": "blocked (403)" })[badge] ?? badge;

/** The result cells of the shown table whose badge and redirect mark spill over into the next column. */
function spilledResultCells(page) {
  return page.getByRole("table").evaluate((table, selector) => {
    const cells = [...table.querySelectorAll(selector)].map((row) => row.querySelectorAll(':scope > [role="cell"]')[2]);
    if (cells.length === 0) throw new Error("the table shows no rows");
    return cells.filter((cell) => cell.scrollWidth > cell.clientWidth).map((cell) => cell.textContent);
  }, bodyRows);
}

test("a crawl's result screen shows its counts, badges and tabs and copies each tab as Markdown", journeyOptions, () =>
  journey({ name: "result-screen", site }, async ({ app, site: web, page }) => {
    const at = (path) => (path === null ? "" : web.url(path));
    await saveCrawlProfile(app, { name: "リンク集", startUrl: web.url("/"), changes: { crawl: { max_depth: 2 } } });

    await openApp(page, app);
    await button(page, "実行").click();
    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });
    await screenshot(page, "result-problems");

    // The summary that the end event carried.
    const summary = {
      プロファイル: "リンク集",
      モード: "クロール",
      開始URL: web.url("/"),
      チェックページ数: "9",
      チェックリソース数: "1",
      検出リンク数: "10",
      問題URL数: "6",
    };
    for (const [label, value] of Object.entries(summary)) {
      assert.equal(await definition(page, label).textContent(), value, label);
    }
    assert.equal(await page.getByText("正常完了", { exact: true }).count(), 1);
    await page.getByText("自ドメイン — 404/410: 3　5xx: 2　タイムアウト: 0　アクセス拒否: 1", { exact: true }).waitFor();
    await page.getByText("外部ドメイン — 404/410: 0　5xx: 0　タイムアウト: 0　アクセス拒否: 0", { exact: true }).waitFor();
    // A completed run has no notice about how it ended.
    assert.equal(await page.getByText(/スキャン上限|アクセス拒否が検出/).count(), 0);

    assert.deepEqual(await tabLabels(page), ["エラーURL一覧（6件）", "全URL一覧（全10件）", "リダイレクト（1件）"]);
    assert.equal(await definition(page, "要更新リダイレクト").textContent(), "1");
    assert.equal(await page.getByRole("tab", { selected: true }).textContent(), "エラーURL一覧（6件）");

    const problems = expected.filter(([path]) => problemPaths.includes(path));
    assert.deepEqual(
      await tableRows(page),
      problems.map(([path, type, badge, , , source]) => [
        type,
        at(path),
        badge,
        `${at(source)}リンク元 ${referenceCount(path)}件`,
        path,
      ]),
    );
    for (const [path, , badge, colour] of problems) {
      const row = page.getByRole("row").filter({ hasText: at(path) + badge });
      assert.equal(await backgroundFamily(row.getByText(badge, { exact: true })), colour, `badge of ${path}`);
    }

    assert.deepEqual(await spilledResultCells(page), []);

    // Where to fix a broken link: every page that links to it, with the link's text there.
    await page.getByRole("row").filter({ hasText: at("/missing") }).getByRole("button", { name: "リンク元 2件" }).click();
    const dialog = page.getByRole("dialog", { name: "リンク元（2件）" });
    await dialog.getByRole("table", { name: "リンク元一覧" }).waitFor();
    const referenceRows = await dialog.locator("tbody tr").evaluateAll((rows) =>
      rows.map((row) => [...row.querySelectorAll("td")].map((cell) => cell.textContent.trim())),
    );
    assert.deepEqual(referenceRows, [
      [at("/"), "/missing"],
      [at("/about"), "/missing"],
    ]);
    await screenshot(page, "result-references");
    await dialog.getByRole("button", { name: `${at("/about")} の操作` }).click();
    const [opened] = await Promise.all([
      page.context().waitForEvent("page"),
      page.getByRole("menuitem", { name: "リンク元をブラウザで開く" }).click(),
    ]);
    await waitFor(() => Promise.resolve(opened.url()), (url) => url === at("/about"), "the linking page opened");
    await opened.close();
    await dialog.getByRole("button", { name: `${at("/")} の操作` }).click();
    await page.getByRole("menuitem", { name: "リンク元URLをコピー" }).click();
    await waitFor(() => clipboardText(page), (text) => text === at("/"), "copied linking page");
    await dialog.getByRole("button", { name: "閉じる" }).click();
    await dialog.waitFor({ state: "hidden" });

    await button(page, "クリップボードにコピー").click();
    await button(page, "コピーしました").waitFor();
    const problemsMarkdown =
      "## リンクチェック結果（エラーURL）\n\n" +
      `### 対象URL: ${at("/")}\n` +
      `- ${at("/missing")} → 404（アンカー: \`/missing\`）\n` +
      `- ${at("/gone")} → 410（アンカー: \`/gone\`）\n` +
      `- ${at("/broken")} → 500（アンカー: \`/broken\`）\n` +
      `- ${at("/loop/1")} → redirect_limit (302)（アンカー: \`/loop/1\`）\n` +
      `- ${at("/private")} → blocked (403)（アンカー: \`/private\`）\n` +
      "\n" +
      `### 対象URL: ${at("/about")}\n` +
      `- ${at("/team-missing")} → 404（アンカー: \`/team-missing\`）\n`;
    assert.equal(await clipboardText(page), problemsMarkdown);
    // The label goes back after its two seconds.
    await button(page, "クリップボードにコピー").waitFor();

    await page.getByRole("tab", { name: "全URL一覧（全10件）" }).click();
    await page.getByText("チェックした全URLを表示します（正常 200 を含む）").waitFor();
    assert.deepEqual(
      await tableRows(page),
      expected.map(([path, type, badge, , depth, source]) => [
        type,
        at(path),
        badge,
        String(depth),
        at(source) + (referenceCount(path) > 1 ? `ほか${referenceCount(path) - 1}件` : ""),
      ]),
    );
    for (const [path, , badge, colour] of expected.filter(([, , b]) => b === "200")) {
      const row = page.getByRole("row").filter({ hasText: at(path) + badge });
      assert.equal(await backgroundFamily(row.getByText(badge, { exact: true })), colour, `badge of ${path}`);
    }
    // A followed redirect is marked beside its badge with where it led.
    const movedRow = page.getByRole("row").filter({ hasText: at("/moved") });
    assert.equal(await movedRow.getByRole("img").getAttribute("aria-label"), `301 → ${at("/landing")}`);
    assert.deepEqual(await spilledResultCells(page), []);
    await screenshot(page, "result-all");

    await button(page, "クリップボードにコピー").click();
    // Each line names its link's text: the address as the page writes it, "img src" for an image, none for the start page.
    const anchorOf = (path) => (path === "/" ? "" : `（アンカー: ${path.endsWith(".png") ? "img src" : `\`${path}\``}）`);
    const allMarkdown =
      "## リンクチェック結果（全URL）\n\n" +
      expected.map(([path, , badge]) => `- ${at(path)} → ${copiedOutcome(badge)}${anchorOf(path)}\n`).join("");
    await waitFor(() => clipboardText(page), (text) => text === allMarkdown, "copied list of all URLs");

    // The link answered by a permanent redirect is listed to be updated, with where it ends.
    await page.getByRole("tab", { name: "リダイレクト（1件）" }).click();
    await page.getByText(/^恒久リダイレクト（301・308）/).waitFor();
    assert.deepEqual(await tableRows(page), [
      ["内部HTML", at("/moved"), `301 → ${at("/landing")}`, `${at("/")}リンク元 1件`, "/moved"],
    ]);
    await screenshot(page, "result-redirects");
    await button(page, "クリップボードにコピー").click();
    await waitFor(
      () => clipboardText(page),
      (text) =>
        text ===
        `## リンクチェック結果（リダイレクト）\n\n### 対象URL: ${at("/")}\n- ${at("/moved")} → 301 → ${at("/landing")}\n`,
      "copied list of redirects",
    );

    // The robots.txt rule kept the crawler away from the disallowed page.
    assert.ok(!web.requests.includes("/secret"), "the disallowed page was requested");
  }),
);
