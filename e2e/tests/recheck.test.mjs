// Re-checking only the problem URLs of a run: from its result screen, with the profile's
// settings, as a new run in the history whose fixed URLs show as resolved.
import assert from "node:assert/strict";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { html, linkPage, robots } from "../lib/servers.mjs";
import { button, definition, openApp, screenTitle, tableRows, tabLabels } from "../lib/ui.mjs";

test("a re-check of the problem URLs requests only them and shows what is fixed now as resolved", journeyOptions, () => {
  let fixed = false;
  return journey(
    {
      name: "recheck",
      site: {
        "/robots.txt": robots("Disallow:"),
        "/": linkPage(["/a", "/fixed-later", "/still-broken"]),
        "/a": linkPage(["/still-broken"]),
        "/fixed-later": () => html("<p>here again</p>", fixed ? 200 : 404),
        "/still-broken": html("<p>failed</p>", 500),
      },
    },
    async ({ app, site: web, page }) => {
      await saveCrawlProfile(app, { name: "再確認", startUrl: web.url("/"), changes: { crawl: { max_depth: 2 } } });
      await openApp(page, app);
      await button(page, "実行").click();
      await screenTitle(page, "実行結果");
      await page.getByText("読み込み中...").waitFor({ state: "hidden" });
      assert.deepEqual(await tabLabels(page), ["エラーURL一覧（2件）", "全URL一覧（全4件）"]);

      fixed = true;
      const before = web.requests.length;
      await button(page, "問題URLのみ再チェック").click();
      await screenTitle(page, "実行結果");
      await page.getByText(/^前回の実行（.*）と比べた数です。$/).waitFor();
      assert.deepEqual(web.requests.slice(before).filter((path) => path !== "/robots.txt"), [
        "/fixed-later",
        "/still-broken",
      ]);

      assert.equal(await definition(page, "モード").textContent(), "クロール・問題URLの再チェック");
      assert.equal(await definition(page, "問題URL数").textContent(), "1");
      assert.equal(await definition(page, "解決済み").textContent(), "1");
      assert.deepEqual(await tabLabels(page), ["エラーURL一覧（1件）", "全URL一覧（全2件）", "解決済み（1件）"]);
      // The problem keeps its linking pages from the first run.
      assert.deepEqual(await tableRows(page), [
        ["内部HTML", web.url("/still-broken"), "500", "", `${web.url("/")}リンク元 2件`, "/still-broken"],
      ]);
      await page.getByRole("tab", { name: "解決済み（1件）" }).click();
      assert.deepEqual(await tableRows(page), [["内部HTML", web.url("/fixed-later"), "404", "200", web.url("/")]]);
      await screenshot(page, "recheck-resolved");

      // The history lists the re-check as a run of its own.
      await button(page, "← 戻る").click();
      await screenTitle(page, "ホーム").catch(() => {});
      await button(page, "実行履歴").click();
      await screenTitle(page, "実行履歴");
      const newest = page.getByRole("row").nth(1);
      assert.match(await newest.textContent(), /再確認問題URLの再チェック/);
    },
  );
});
