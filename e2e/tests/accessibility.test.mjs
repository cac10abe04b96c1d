// Every screen and dialog, checked with axe-core in Chromium: no serious or critical violation,
// and no text below 4.5:1 against what is painted behind it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { seriousViolations } from "../lib/axe.mjs";
import { lowContrastTexts } from "../lib/contrast.mjs";
import { journey, journeyOptions } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { linkPage } from "../lib/servers.mjs";
import { button, openApp, screenTitle } from "../lib/ui.mjs";

const site = {
  "/": linkPage(["/a", "/b", "/missing", "/c", "/d"]),
  "/a": linkPage([]),
  "/b": linkPage([]),
  "/c": linkPage([]),
  "/d": linkPage([]),
};

test("every screen and dialog passes axe-core without serious or critical violations", journeyOptions, () =>
  journey({ name: "accessibility", site }, async ({ app, site: web, page }) => {
    // A pause between requests keeps the run on the running screen long enough to look at it.
    await saveCrawlProfile(app, {
      name: "本番サイト",
      startUrl: web.url("/"),
      changes: { request: { interval_seconds: 2 } },
    });
    await saveCrawlProfile(app, { name: "ステージング", startUrl: web.url("/a") });
    const found = {};
    const check = async (where) => {
      const violations = await seriousViolations(page);
      const faint = (await lowContrastTexts(page, "body")).map(({ text, ratio }) => `contrast ${ratio}:1: ${text}`);
      if (violations.length + faint.length > 0) found[where] = [...violations, ...faint];
    };
    const openMenuEntry = async (entry) => {
      await button(page, "メニュー").click();
      await page.getByRole("menuitem", { name: entry }).click();
    };

    await openApp(page, app);
    await check("home");
    await button(page, "メニュー").click();
    await page.getByRole("menu").waitFor();
    await check("help menu");
    await page.keyboard.press("Escape");
    await openMenuEntry("バージョン情報");
    await check("version dialog");
    await page.keyboard.press("Escape");
    await openMenuEntry("不具合を報告");
    await page.getByRole("textbox").fill("結果画面が表示されません");
    await check("feedback dialog");
    await page.keyboard.press("Escape");
    for (const help of ["クイックガイド", "FAQ", "プライバシーポリシー", "利用規約"]) {
      await openMenuEntry(help);
      await screenTitle(page, help);
      await check(`help page ${help}`);
      await button(page, "← 戻る").click();
      await screenTitle(page, "Quillmarsh");
    }

    await button(page, "＋ 新規作成").click();
    await screenTitle(page, "プロファイル新規作成");
    await button(page, "保存").click();
    await page.getByText("入力内容を確認してください").waitFor();
    await page.getByRole("button", { name: /^詳細設定（/ }).click();
    await button(page, "参照...").click();
    await page.getByText(/直接入力してください/).waitFor();
    await check("editor with its messages and details");
    await button(page, "キャンセル").click();

    await button(page, "管理").click();
    await screenTitle(page, "プロファイル一覧");
    await page.getByRole("table").waitFor();
    await check("profile list");
    await page.getByRole("row").filter({ hasText: "ステージング" }).getByRole("button", { name: "削除" }).click();
    await page.getByRole("dialog").waitFor();
    await check("delete confirmation");
    await page.keyboard.press("Escape");
    await button(page, "← 戻る").click();

    await screenTitle(page, "Quillmarsh");
    await button(page, "実行").click();
    await screenTitle(page, "実行中");
    await page.getByText(/^待機中/).waitFor();
    await page.getByRole("log", { name: "見つかった問題" }).getByText(web.url("/missing")).waitFor({ timeout: 60_000 });
    await check("running");
    await button(page, "実行を停止").click();

    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });
    await check("result");
    await button(page, "← 戻る").click();
    await button(page, "実行履歴").click();
    await screenTitle(page, "実行履歴");
    await page.getByRole("table").waitFor();
    await check("history");

    assert.deepEqual(found, {});
  }),
);
