// The run history lists past runs, newest first, and reopens a run's stored results.
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { backgroundFamily, textFamily } from "../lib/colours.mjs";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { html, linkPage, robots } from "../lib/servers.mjs";
import { button, definition, openApp, screenTitle, tableRows, tabLabels } from "../lib/ui.mjs";

const site = {
  "/robots.txt": robots("Disallow:"),
  "/clean": linkPage(["/clean/a"]),
  "/clean/a": html("<p>a</p>"),
  "/broken": linkPage(["/broken/a", "/broken/b"]),
  "/broken/a": html("<p>a</p>"),
  "/broken/b": html("<p>gone</p>", 404),
  "/guarded": linkPage(["/guarded/members"]),
  "/guarded/members": html("<p>members only</p>", 403),
};

/** The Japanese date and time form of the screens, in this machine's time zone. */
function japaneseDateTime(rfc3339) {
  const t = new Date(rfc3339);
  const two = (n) => String(n).padStart(2, "0");
  return `${t.getFullYear()}/${t.getMonth() + 1}/${t.getDate()} ${t.getHours()}:${two(t.getMinutes())}:${two(t.getSeconds())}`;
}

test("the history lists past runs and reopens their results", journeyOptions, () =>
  journey({ name: "history", site }, async ({ app, site: web, page }) => {
    const runs = [];
    for (const [name, path] of [
      ["きれいなサイト", "/clean"],
      ["壊れたサイト", "/broken"],
    ]) {
      const profile = await saveCrawlProfile(app, { name, startUrl: web.url(path) });
      const { run_id: runId } = await app.call("StartCrawl", profile.id);
      runs.push(await app.historyRowOf(runId));
    }
    const [clean, broken] = runs;

    await openApp(page, app);
    await button(page, "実行履歴").click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("table").waitFor();
    assert.deepEqual(await tableRows(page), [
      [japaneseDateTime(broken.started_at), "壊れたサイト", "正常完了", "3", "1", "結果を開く →"],
      [japaneseDateTime(clean.started_at), "きれいなサイト", "正常完了", "2", "0", "結果を開く →"],
    ]);
    const problemCount = (name) => page.getByRole("row").filter({ hasText: name }).getByRole("cell").nth(4).locator("span");
    assert.equal(await textFamily(problemCount("壊れたサイト")), "red");
    assert.equal(await textFamily(problemCount("きれいなサイト")), "grey");
    assert.equal(await backgroundFamily(page.getByText("正常完了").first()), "green");
    await screenshot(page, "history");

    await page.getByRole("row").filter({ hasText: "壊れたサイト" }).getByRole("button", { name: "結果を開く →" }).click();
    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });
    assert.deepEqual(await tabLabels(page), ["エラーURL一覧（1件）", "全URL一覧（全3件）"]);
    assert.deepEqual(await tableRows(page), [
      ["内部HTML", web.url("/broken/b"), "404", `${web.url("/broken")}リンク元 1件`, "/broken/b"],
    ]);
    // Opened from the history, the screen tells what the history row knows, lists its report
    // files and goes back to the history.
    assert.equal(await definition(page, "プロファイル").textContent(), "壊れたサイト");
    assert.equal(await definition(page, "実行日時").textContent(), japaneseDateTime(broken.started_at));
    assert.equal(await definition(page, "チェックページ数").textContent(), "3");
    assert.equal(await definition(page, "問題URL数").textContent(), "1");
    await page.getByText("正常完了", { exact: true }).waitFor();
    const files = page.getByText("出力ファイル").locator("xpath=..").getByRole("listitem");
    assert.deepEqual(await files.allTextContents(), broken.saved_files);
    await screenshot(page, "result-from-history");

    // A run whose stored results are gone cannot be opened; the history stays.
    await rm(join(app.dataDir, "results", `${clean.run_id}.json`));
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("row").filter({ hasText: "きれいなサイト" }).getByRole("button", { name: "結果を開く →" }).click();
    await page
      .getByRole("alert")
      .getByText("この実行の結果は保存されていません（保存できなかったか、削除されました）", { exact: true })
      .waitFor();
    await screenTitle(page, "実行履歴");
    await screenshot(page, "history-missing-result");
  }),
);

test("the history and the result opened from it tell why a run stopped", journeyOptions, () =>
  journey({ name: "history-stop-reason", site }, async ({ app, site: web, page }) => {
    const profile = await saveCrawlProfile(app, {
      name: "会員サイト",
      startUrl: web.url("/guarded"),
      changes: { check: { stop_on_blocked: true } },
    });
    const { run_id: runId } = await app.call("StartCrawl", profile.id);
    const row = await app.historyRowOf(runId);
    const blockedUrl = web.url("/guarded/members");
    assert.equal(row.stop_reason, `blocked (403) at ${blockedUrl}`);

    await openApp(page, app);
    await button(page, "実行履歴").click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("table").waitFor();
    const [, , status] = (await tableRows(page))[0];
    assert.equal(status, `アクセス拒否で停止アクセス拒否 (403): ${blockedUrl}`);
    await screenshot(page, "history-stop-reason");

    await button(page, "結果を開く →").click();
    await screenTitle(page, "実行結果");
    const notice = page.getByRole("status").filter({ hasText: "🚫" });
    assert.equal(
      await notice.locator("p").first().textContent(),
      `🚫 アクセス拒否が検出されたため停止しました。（アクセス拒否 (403): ${blockedUrl}）`,
    );
  }),
);
