// A run stopped on a refused page, and the re-run that excludes the refused path.
import assert from "node:assert/strict";
import { test } from "node:test";
import { backgroundFamily } from "../lib/colours.mjs";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { html, linkPage, robots } from "../lib/servers.mjs";
import { button, definition, openApp, screenTitle, tabLabels } from "../lib/ui.mjs";

const site = {
  "/robots.txt": robots("Disallow:"),
  "/": linkPage(["/news", "/members/area?tab=1", "/contact"]),
  "/news": html("<p>news</p>"),
  "/members/area": html("<p>members only</p>", 403),
  // Slow, so that the re-run stays on the running screen for a moment.
  "/contact": { ...html("<p>contact</p>"), delayMs: 1500 },
};

test("a run stopped on a blocked page offers the re-run that excludes its path", journeyOptions, () =>
  journey({ name: "blocked-rerun", site }, async ({ app, site: web, page }) => {
    const profile = await saveCrawlProfile(app, {
      name: "会員サイト",
      startUrl: web.url("/"),
      changes: { check: { stop_on_blocked: true }, exclude: { paths: ["/old"] } },
    });
    const blockedUrl = web.url("/members/area?tab=1");

    await openApp(page, app);
    await button(page, "実行").click();
    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });

    const notice = page.getByRole("status").filter({ hasText: "🚫" });
    assert.equal(
      await notice.locator("p").first().textContent(),
      `🚫 アクセス拒否が検出されたため停止しました。（アクセス拒否 (403): ${blockedUrl}）`,
    );
    await notice.getByText("除外パスに追加するか、サイト管理者にご確認ください。", { exact: true }).waitFor();
    assert.equal(await notice.locator("code").textContent(), "/members/area");
    assert.equal(await backgroundFamily(notice), "orange");
    assert.equal(await backgroundFamily(page.getByText("アクセス拒否で停止", { exact: true })), "orange");
    // The blocked result is recorded before the run stops; /contact is never reached.
    assert.deepEqual(await tabLabels(page), ["エラーURL一覧（1件）", "全URL一覧（全3件）"]);
    await screenshot(page, "result-blocked");

    await button(page, "除外パスに追加して再実行").click();
    await screenTitle(page, "実行中");
    await screenshot(page, "running-rerun");
    const stored = await app.call("GetProfile", profile.id);
    assert.deepEqual(stored.exclude.paths, ["/old", "/members/area"]);

    // The re-run passes by the excluded path and completes.
    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });
    await page.getByText("正常完了", { exact: true }).waitFor();
    // Against the stopped run, the refused page is a problem resolved.
    await page.getByRole("tab", { name: "解決済み（1件）" }).waitFor();
    assert.deepEqual(await tabLabels(page), ["エラーURL一覧（0件）", "全URL一覧（全3件）", "解決済み（1件）"]);
    assert.equal(web.requests.filter((path) => path.startsWith("/members/")).length, 1);
    assert.ok(web.requests.includes("/contact"));

    // The editor shows the path among the excluded ones.
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    await definition(page, "除外パス").waitFor();
    assert.equal(await definition(page, "除外パス").textContent(), "/old/members/area");
    await page.getByRole("button", { name: "詳細設定 →" }).click();
    await screenTitle(page, "プロファイル編集");
    await page.getByRole("button", { name: /^詳細設定（除外設定・実行設定・出力設定）/ }).click();
    const excludedPaths = page.getByLabel("除外パス（前方一致）");
    assert.equal(await excludedPaths.inputValue(), "/old\n/members/area");
    await excludedPaths.scrollIntoViewIfNeeded();
    await screenshot(page, "editor-excluded-path");
  }),
);
