// The result tables on real runs: sorting, filtering and searching, Japanese addresses, the
// tabs by keyboard, the changes since a profile's previous run, the context of a run opened
// from the history, how a stopped run ends, and the contrast of the texts on these screens.
import assert from "node:assert/strict";
import { test } from "node:test";
import { lowContrastTexts } from "../lib/contrast.mjs";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { html, linkPage, robots } from "../lib/servers.mjs";
import {
  button,
  clipboardText,
  definition,
  openApp,
  openResultFromHistory,
  screenTitle,
  tableRows,
  tabLabels,
  waitFor,
} from "../lib/ui.mjs";

const japanesePath = "/ページ/案内";

/** The first cell of each shown row that holds an address. */
async function shownUrls(page) {
  return (await tableRows(page)).map((cells) => cells[1]);
}

async function expectReadable(page, what) {
  assert.deepEqual(await lowContrastTexts(page, "main"), [], `texts below 4.5:1 on ${what}`);
}

test("the problem table sorts, filters and searches a real run, shows Japanese paths readable and copies them exactly", journeyOptions, () =>
  journey(
    {
      name: "result-table",
      site: {
        "/robots.txt": robots("Disallow:"),
        // An external address: the same loopback server under another host name.
        "/": (req) =>
          linkPage(["/missing", japanesePath, "/broken", "/private", "/fine", `http://localhost:${req.socket.localPort}/gone`]),
        "/broken": html("<p>failed</p>", 500),
        "/private": html("<p>members only</p>", 403),
        "/fine": html("<p>fine</p>"),
      },
    },
    async ({ app, site: web, page }) => {
      await saveCrawlProfile(app, { name: "日本語サイト", startUrl: web.url("/") });
      await openApp(page, app);
      await button(page, "実行").click();
      await screenTitle(page, "実行結果");
      await page.getByText("読み込み中...").waitFor({ state: "hidden" });

      const [{ run_id: runId }] = await app.call("GetRunHistory");
      const stored = (await app.call("GetRunResult", runId, 0, 100)).results;
      const encoded = stored.find((r) => r.target_url.includes("%E3%83%9A")).target_url;
      const external = stored.find((r) => r.target_url.includes("localhost")).target_url;
      assert.equal(decodeURI(encoded), web.url(japanesePath));

      const checkingOrder = [web.url("/missing"), web.url(japanesePath), web.url("/broken"), web.url("/private"), external];
      assert.deepEqual(await shownUrls(page), checkingOrder);
      // The whole address on hover: as read, then as stored.
      assert.equal(
        await page.getByRole("cell", { name: web.url(japanesePath), exact: true }).getAttribute("title"),
        `${web.url(japanesePath)}\n${encoded}`,
      );
      await expectReadable(page, "the result screen");
      await screenshot(page, "result-table");

      // Sorting by the result: 404s (in checking order), then 5xx, then blocked; then the other way.
      const resultHeader = page.getByRole("columnheader", { name: /結果/ });
      await resultHeader.getByRole("button").click();
      assert.equal(await resultHeader.getAttribute("aria-sort"), "ascending");
      assert.deepEqual(await shownUrls(page), [web.url("/missing"), web.url(japanesePath), external, web.url("/broken"), web.url("/private")]);
      await resultHeader.getByRole("button").press("Enter");
      assert.equal(await resultHeader.getAttribute("aria-sort"), "descending");
      assert.deepEqual(await shownUrls(page), [web.url("/private"), web.url("/broken"), web.url("/missing"), web.url(japanesePath), external]);
      await resultHeader.getByRole("button").click();
      assert.equal(await resultHeader.getAttribute("aria-sort"), null);
      assert.deepEqual(await shownUrls(page), checkingOrder);

      // Filters by label and by side, then a search for the Japanese words.
      await button(page, "アクセス拒否（1）").click();
      assert.deepEqual(await shownUrls(page), [web.url("/private")]);
      await page.getByText("1件を表示（全5件）").waitFor();
      await button(page, "絞り込みを解除").click();
      await page.getByRole("combobox", { name: "ドメイン" }).selectOption({ label: "外部ドメイン" });
      assert.deepEqual(await shownUrls(page), [external]);
      await page.getByRole("combobox", { name: "ドメイン" }).selectOption({ label: "自ドメイン" });
      await page.getByRole("searchbox").fill("案内");
      await waitFor(() => shownUrls(page), (urls) => urls.length === 1, "rows found by the search");
      assert.deepEqual(await shownUrls(page), [web.url(japanesePath)]);
      await screenshot(page, "result-table-search");

      // The copy holds the address exactly as stored.
      await button(page, "クリップボードにコピー").click();
      assert.equal(
        await clipboardText(page),
        `## リンクチェック結果（エラーURL）\n\n### 対象URL: ${web.url("/")}\n- ${encoded} → 404（アンカー: \`${japanesePath}\`）\n`,
      );
      await page.getByRole("button", { name: `${web.url(japanesePath)} の操作` }).click();
      await page.getByRole("menuitem", { name: "URLをコピー", exact: true }).click();
      await waitFor(() => clipboardText(page), (text) => text === encoded, "the copied address");

      // The tabs by keyboard: the arrow keys move and choose, only the chosen tab takes Tab.
      await page.getByRole("tab", { selected: true }).focus();
      await page.keyboard.press("ArrowRight");
      assert.equal(await page.getByRole("tab", { selected: true }).textContent(), "全URL一覧（全7件）");
      assert.equal(await page.evaluate(() => document.activeElement.textContent), "全URL一覧（全7件）");
      assert.deepEqual(
        await page.getByRole("tab").evaluateAll((tabs) => tabs.map((tab) => tab.tabIndex)),
        [-1, 0],
      );
      await page.keyboard.press("Home");
      assert.equal(await page.getByRole("tab", { selected: true }).textContent(), "エラーURL一覧（5件）");
      await page.keyboard.press("End");
      await page.getByText("チェックした全URLを表示します（正常 200 を含む）").waitFor();
      await expectReadable(page, "the full list");
    },
  ),
);

test("a run opened from the history shows its context and its changes since the previous run, and goes back to the history", journeyOptions, () => {
  let round = 1;
  return journey(
    {
      name: "result-changes",
      site: {
        "/robots.txt": robots("Disallow:"),
        "/": linkPage(["/a", "/b", "/c"]),
        // Fixed for the second run.
        "/a": () => html("<p>a</p>", round === 1 ? 404 : 200),
        "/b": html("<p>gone</p>", 404),
        // Broken in the second run.
        "/c": () => html("<p>c</p>", round === 1 ? 200 : 404),
      },
    },
    async ({ app, site: web, page }) => {
      const profile = await saveCrawlProfile(app, { name: "定期チェック", startUrl: web.url("/") });
      const runs = [];
      for (round = 1; round <= 2; round++) {
        const { run_id: runId } = await app.call("StartCrawl", profile.id);
        runs.push(await app.historyRowOf(runId));
      }
      const [first, second] = runs;

      await openApp(page, app);
      await button(page, "実行履歴").click();
      await screenTitle(page, "実行履歴");
      // The newest run is the history's first row (after the header row).
      await page.getByRole("row").nth(1).getByRole("button", { name: "結果を開く →" }).click();
      await screenTitle(page, "実行結果");
      await page.getByText("読み込み中...").waitFor({ state: "hidden" });
      await page.getByText(/^前回の実行（.*）と比べた数です。$/).waitFor();
      assert.equal(await definition(page, "プロファイル").textContent(), "定期チェック");
      assert.equal(await definition(page, "チェックページ数").textContent(), String(second.pages_checked));
      assert.equal(await definition(page, "問題URL数").textContent(), "2");
      assert.equal(await definition(page, "新規の問題").textContent(), "1");
      assert.equal(await definition(page, "解決済み").textContent(), "1");
      await page.getByText("正常完了", { exact: true }).waitFor();
      assert.deepEqual(await tabLabels(page), ["エラーURL一覧（2件）", "全URL一覧（全4件）", "解決済み（1件）"]);
      assert.deepEqual(await tableRows(page), [
        ["内部HTML", web.url("/b"), "404", "", `${web.url("/")}リンク元 1件`, "/b"],
        ["内部HTML", web.url("/c"), "404", "新規", `${web.url("/")}リンク元 1件`, "/c"],
      ]);
      // The history row's report files, with the way to their folder.
      const files = page.getByText("出力ファイル").locator("xpath=..").getByRole("listitem");
      assert.deepEqual(await files.allTextContents(), second.saved_files);
      await button(page, "出力フォルダを開く").waitFor();
      await expectReadable(page, "a run opened from the history");
      await screenshot(page, "result-from-history-changes");

      await button(page, "新規のみコピー").click();
      assert.equal(
        await clipboardText(page),
        `## リンクチェック結果（新規エラーURL）\n\n### 対象URL: ${web.url("/")}\n- ${web.url("/c")} → 404（アンカー: \`/c\`）\n`,
      );
      await page.getByRole("tab", { name: "解決済み（1件）" }).click();
      assert.deepEqual(await tableRows(page), [["内部HTML", web.url("/a"), "404", "200", web.url("/")]]);
      await screenshot(page, "result-resolved");

      await page.getByRole("button", { name: "← 戻る" }).click();
      await screenTitle(page, "実行履歴");
      await page.getByRole("table").waitFor();
      await expectReadable(page, "the history");
      // The profile's first run has nothing to compare with.
      const firstRow = page.getByRole("row").nth(2);
      assert.match(await firstRow.textContent(), /定期チェック/);
      await firstRow.getByRole("button", { name: "結果を開く →" }).click();
      await screenTitle(page, "実行結果");
      await page.getByText("このプロファイルの前回の実行が履歴にないため、前回との比較はありません。").waitFor();
      assert.equal(await definition(page, "問題URL数").textContent(), String(first.problem_urls_unique));
      assert.deepEqual(await tabLabels(page), ["エラーURL一覧（2件）", "全URL一覧（全4件）"]);
    },
  );
});

// Every page behind the start page answers slowly, so that the run can be stopped midway.
const slowSite = { "/robots.txt": robots("Disallow:"), "/": linkPage(Array.from({ length: 20 }, (_, i) => `/p${i}`)) };
for (let i = 0; i < 20; i++) slowSite[`/p${i}`] = { ...html("<p>slow</p>"), delayMs: 800 };

test("a stopped run is not called all clear, now or from the history, and a limited run names its limit", journeyOptions, () =>
  journey({ name: "result-stopped", site: slowSite }, async ({ app, site: web, page }) => {
    await saveCrawlProfile(app, { name: "止める実行", startUrl: web.url("/") });
    await openApp(page, app);
    await button(page, "実行").click();
    await screenTitle(page, "実行中");
    await button(page, "実行を停止").click();
    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });

    const stoppedNotice = page.getByRole("status").filter({ hasText: "⏹ 実行を手動で停止しました。" });
    await stoppedNotice.waitFor();
    assert.equal((await tabLabels(page))[0], "エラーURL一覧（0件）");
    assert.equal(await page.getByText("問題は検出されませんでした。チェックした全URLが正常です。").count(), 0);
    assert.deepEqual(await tableRows(page), [["止まるまでにチェックしたURLに問題は見つかりませんでした"]]);
    await expectReadable(page, "a stopped run");
    await screenshot(page, "result-stopped-no-all-clear");

    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    await openResultFromHistory(page, "止める実行");
    await stoppedNotice.waitFor();
    await page.getByText("手動停止", { exact: true }).waitFor();
    assert.equal(await page.getByText("問題は検出されませんでした。チェックした全URLが正常です。").count(), 0);

    // A run that reaches its page limit ends normally: the all-clear stands, with the real limit named.
    await saveCrawlProfile(app, { name: "上限つき", startUrl: web.url("/"), changes: { crawl: { max_pages: 3 } } });
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    await page.getByRole("combobox").selectOption({ label: "上限つき" });
    await button(page, "実行").click();
    await screenTitle(page, "実行結果");
    await page.getByText(/^⚠️ スキャン上限（3件）に達したため、途中で停止しました。/).waitFor();
    await page.getByText("問題は検出されませんでした。チェックした全URLが正常です。").waitFor();
  }),
);
