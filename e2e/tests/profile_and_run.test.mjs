// A new profile made in the editor, shown on the home screen, run with live counters and stopped.
import assert from "node:assert/strict";
import { test } from "node:test";
import { backgroundFamily } from "../lib/colours.mjs";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { slowSite } from "../lib/servers.mjs";
import { button, definition, openApp, screenTitle, tabLabels, tileNumber, waitFor } from "../lib/ui.mjs";

// Every page behind the start page answers slowly, so the counters can be watched as they move.
const pageCount = 30;
const site = slowSite(pageCount, 1500);

test("a profile made in the editor runs from the home screen and can be stopped", journeyOptions, () =>
  journey({ name: "profile-and-run", site }, async ({ app, site: web, page }) => {
    const startUrl = web.url("/slow");
    const hostAndPath = startUrl.slice("http://".length);

    await openApp(page, app);
    assert.equal(await page.getByRole("combobox").textContent(), "（プロファイルがありません）");
    await page.getByText("プロファイル管理から新しいプロファイルを作成してください").waitFor();
    assert.ok(await button(page, "実行").isDisabled());
    await screenshot(page, "home-empty");

    await button(page, "＋ 新規作成").click();
    await screenTitle(page, "プロファイル新規作成");
    await button(page, "保存").click();
    const messages = page.getByRole("alert").getByRole("listitem");
    await messages.first().waitFor();
    assert.deepEqual(await messages.allTextContents(), [
      "プロファイル名を入力してください",
      "起点URLを入力してください",
      "内部ホストを入力してください",
    ]);
    await screenshot(page, "editor-validation");

    await page.getByLabel("プロファイル名").fill("ステージング");
    await page.getByLabel("メモ").fill("夜間チェック");
    // An address typed without its scheme gets https:// on leaving the field; the hosts follow it.
    const startField = page.getByLabel("起点URL");
    const hostsField = page.getByLabel("内部ホスト");
    await startField.fill(hostAndPath);
    await startField.blur();
    assert.equal(await startField.inputValue(), `https://${hostAndPath}`);
    assert.equal(await hostsField.inputValue(), "127.0.0.1");
    await startField.fill(startUrl);
    await startField.blur();
    assert.equal(await startField.inputValue(), startUrl);
    assert.equal(await hostsField.inputValue(), "127.0.0.1");

    await page.getByRole("button", { name: /^詳細設定（除外設定・実行設定・出力設定）/ }).click();
    await page.getByLabel("リクエスト間隔（秒）").fill("0");
    await page.getByLabel("出力先フォルダ").fill(app.outputDir);
    await screenshot(page, "editor-filled");
    await button(page, "保存").click();

    await screenTitle(page, "プロファイル一覧");
    const row = page.getByRole("row").filter({ hasText: "ステージング" });
    await row.waitFor();
    assert.match(await row.textContent(), /ステージングクロール夜間チェック/);
    await screenshot(page, "profile-list-one");

    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    await definition(page, "起点URL").waitFor();
    assert.equal(await page.getByRole("combobox").locator("option:checked").textContent(), "ステージング");
    assert.equal(await definition(page, "モード").textContent(), "クロール");
    assert.equal(await definition(page, "起点URL").textContent(), startUrl);
    assert.equal(await definition(page, "内部ホスト").textContent(), "127.0.0.1");
    assert.equal(await definition(page, "除外ファイル").textContent(), "zipexe");
    assert.equal(await definition(page, "出力先").textContent(), app.outputDir);
    await screenshot(page, "home");

    await button(page, "実行").click();
    await screenTitle(page, "実行中");
    const seen = await waitFor(() => tileNumber(page, "チェックページ数"), (n) => n >= 2, "pages checked");
    await waitFor(() => tileNumber(page, "チェックページ数"), (n) => n > seen, "pages checked moving on");
    // The back end names each URL as its request starts: the card shows a page of the site
    // in flight, or the one checked last.
    const activity = page.getByText("現在処理中 URL").locator("..");
    await waitFor(
      () => activity.textContent(),
      (text) => new RegExp(`^現在処理中 URL(直前にチェックした URL: )?${startUrl}/\\d+`).test(text),
      "a checked URL in the activity card",
    );
    assert.ok((await tileNumber(page, "検出リンク数")) >= pageCount);
    assert.equal(await tileNumber(page, "問題URL数"), 0);
    await screenshot(page, "running");

    // A stop cuts the request in flight short, so the stopping state may last only until the
    // end event arrives: it is watched from inside the page rather than polled.
    await page.evaluate(() => {
      window.stoppingSeen = [];
      new MutationObserver(() => {
        const stopping = [...document.querySelectorAll("button")].find((b) => b.textContent === "停止中...");
        if (stopping && document.body.textContent.includes("現在のリクエスト完了後に停止します")) {
          window.stoppingSeen.push(stopping.disabled);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await button(page, "実行を停止").click();

    await screenTitle(page, "実行結果");
    const stoppingSeen = await page.evaluate(() => window.stoppingSeen);
    assert.ok(stoppingSeen.length > 0 && stoppingSeen.every(Boolean), "the disabled stop button and its note were shown");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });
    const badge = page.getByText("手動停止", { exact: true });
    assert.equal(await backgroundFamily(badge), "grey");
    assert.equal(await page.getByText(/スキャン上限|アクセス拒否が検出/).count(), 0, "a run stopped by hand has no such notice");
    const pages = Number(await definition(page, "チェックページ数").textContent());
    assert.ok(pages >= 3 && pages < pageCount + 1, `pages checked: ${pages}`);
    assert.deepEqual(await tabLabels(page), ["エラーURL一覧（0件）", `全URL一覧（全${pages}件）`]);
    // Stopped midway, the run is not called all clear.
    await page.getByText("⏹ 実行を手動で停止しました。").waitFor();
    assert.equal(await page.getByText("問題は検出されませんでした。チェックした全URLが正常です。").count(), 0);
    await screenshot(page, "result-stopped");
  }),
);
