// The application by keyboard alone: the help menu as a menu button, dialogs that hold the
// focus and close on Escape, help pages, profile rows sorted without a pointer, and a long
// result table walked row by row with Tab.
import assert from "node:assert/strict";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { linkPage, robots } from "../lib/servers.mjs";
import { button, openApp, openResultFromHistory, screenTitle, tableRows, waitFor } from "../lib/ui.mjs";

/** What has the focus: its role or tag and its accessible text, enough to tell the controls apart. */
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    const role = element?.getAttribute("role") ?? element?.tagName.toLowerCase();
    return `${role}: ${element?.getAttribute("aria-label") ?? element?.textContent?.trim() ?? ""}`;
  });
}

async function keys(page, ...names) {
  for (const name of names) await page.keyboard.press(name);
}

test("menus, dialogs, help pages and sorting work from the keyboard", journeyOptions, () =>
  journey({ name: "keyboard" }, async ({ app, page }) => {
    for (const name of ["アルファ", "ブラボー", "チャーリー"]) {
      await saveCrawlProfile(app, { name, startUrl: "http://127.0.0.1:9/" });
    }
    await openApp(page, app);
    const menuButton = button(page, "メニュー");

    // The help menu: opened on its first entry, moved through with the arrows, Home and End.
    await menuButton.focus();
    await keys(page, "Enter");
    assert.equal(await focused(page), "menuitem: クイックガイド");
    for (const [key, entry] of [
      ["ArrowUp", "利用規約"],
      ["ArrowDown", "クイックガイド"],
      ["End", "利用規約"],
      ["Home", "クイックガイド"],
      ["ArrowDown", "FAQ"],
    ]) {
      await keys(page, key);
      assert.equal(await focused(page), `menuitem: ${entry}`, `after ${key}`);
    }
    await screenshot(page, "keyboard-help-menu");
    await keys(page, "Escape");
    assert.equal(await page.getByRole("menu").count(), 0);
    assert.equal(await focused(page), "button: メニュー");

    // The version dialog holds the focus on its one button and gives it back on Escape.
    await keys(page, "ArrowUp", "ArrowUp");
    assert.equal(await focused(page), "menuitem: プライバシーポリシー");
    await keys(page, "ArrowUp", "Enter");
    const version = page.getByRole("dialog", { name: "Quillmarsh" });
    await version.waitFor();
    assert.equal(await focused(page), "button: 閉じる");
    await keys(page, "Tab");
    assert.equal(await focused(page), "button: 閉じる");
    await keys(page, "Escape");
    await version.waitFor({ state: "detached" });
    assert.equal(await focused(page), "button: メニュー");

    // The feedback form: Tab and Shift+Tab go round inside it; Escape cancels.
    await keys(page, "ArrowDown", "ArrowDown", "ArrowDown", "Enter");
    const feedback = page.getByRole("dialog", { name: "不具合を報告" });
    await feedback.waitFor();
    assert.equal(await focused(page), "textarea: 不具合の内容");
    await page.keyboard.type("キーボードだけで操作しています");
    await keys(page, "Tab");
    assert.equal(await focused(page), "button: キャンセル");
    await keys(page, "Tab");
    assert.equal(await focused(page), "button: 送信");
    await keys(page, "Tab");
    assert.equal(await focused(page), "textarea: 不具合の内容");
    await keys(page, "Shift+Tab");
    assert.equal(await focused(page), "button: 送信");
    await screenshot(page, "keyboard-feedback");
    await keys(page, "Escape");
    await feedback.waitFor({ state: "detached" });
    assert.equal(await focused(page), "button: メニュー");

    // A help page takes the focus on its title; going back returns it to the menu button.
    await keys(page, "Enter", "ArrowDown", "Enter");
    await screenTitle(page, "FAQ");
    assert.equal(await focused(page), "h1: FAQ");
    await button(page, "← 戻る").click();
    await screenTitle(page, "Quillmarsh");
    assert.equal(await focused(page), "button: メニュー");

    // Sorting: Space lifts the row, the arrows move it, Space puts it down; the order is saved.
    await button(page, "管理").click();
    await screenTitle(page, "プロファイル一覧");
    const shownNames = async () => (await tableRows(page)).map((cells) => cells[1]);
    await page.getByRole("button", { name: "「アルファ」を並べ替え" }).focus();
    // A hand's pace: each step's rows have slid into place before the next key.
    for (const key of ["Space", "ArrowDown", "ArrowDown"]) {
      await keys(page, key);
      await page.waitForTimeout(400);
    }
    await screenshot(page, "keyboard-sorting");
    await keys(page, "Space");
    const reordered = ["ブラボー", "チャーリー", "アルファ"];
    await waitFor(shownNames, (names) => names.join() === reordered.join(), "order shown after sorting");
    await waitFor(
      async () => (await app.call("GetProfiles")).map((p) => p.profile_name),
      (names) => names.join() === reordered.join(),
      "order stored after sorting",
    );
    await page.getByText("「アルファ」を3件中3番目に置きました。").waitFor({ state: "attached" });

    // The delete confirmation opens on キャンセル, keeps Tab inside, and Escape changes nothing.
    const deleteInRow = page.getByRole("row").filter({ hasText: "ブラボー" }).getByRole("button", { name: "削除" });
    await deleteInRow.focus();
    await keys(page, "Enter");
    const confirm = page.getByRole("dialog", { name: "プロファイルを削除しますか？" });
    await confirm.waitFor();
    assert.equal(await focused(page), "button: キャンセル");
    await keys(page, "Tab");
    assert.equal(await focused(page), "button: 削除");
    await keys(page, "Tab");
    assert.equal(await focused(page), "button: キャンセル");
    await keys(page, "Escape");
    await confirm.waitFor({ state: "detached" });
    assert.ok(await deleteInRow.evaluate((element) => element === document.activeElement));
    assert.deepEqual(await shownNames(), reordered);
  }),
);

/** The row of the focused element: its place in the table, or null outside any row. */
function focusedRow(page) {
  return page.evaluate(
    () => Number(document.activeElement?.closest('[role="row"]')?.getAttribute("aria-rowindex")) || null,
  );
}

test("Tab walks a long result table row by row, past the rows first drawn, and back", journeyOptions, () => {
  const missing = Array.from({ length: 90 }, (_, i) => `/missing-${String(i).padStart(2, "0")}`);
  return journey(
    { name: "keyboard-long-table", site: { "/robots.txt": robots("Disallow:"), "/": linkPage(missing) } },
    async ({ app, site, page }) => {
      const profile = await saveCrawlProfile(app, {
        name: "長い一覧",
        startUrl: site.url("/"),
        changes: { crawl: { max_pages: 200 } },
      });
      const { run_id: runId } = await app.call("StartCrawl", profile.id);
      await app.historyRowOf(runId);
      await openApp(page, app);
      await openResultFromHistory(page, "長い一覧");
      await page.getByRole("tab", { name: "エラーURL一覧（90件）" }).waitFor();

      // Each problem row holds two buttons: its linking pages and its menu. Tab goes through
      // them in the order of the rows, while rows come into the page and leave it.
      await page.getByRole("row").nth(1).getByRole("button").first().focus();
      const visited = [await focusedRow(page)];
      for (let i = 0; i < 2 * 90 - 1; i++) {
        await keys(page, "Tab");
        visited.push(await focusedRow(page));
      }
      const expected = Array.from({ length: 2 * 90 }, (_, i) => 2 + Math.floor(i / 2));
      assert.deepEqual(visited, expected);
      assert.equal(await focused(page), `button: ${site.url(missing.at(-1))} の操作`);

      // And back up with Shift+Tab, past the rows drawn when the walk began.
      const back = [];
      for (let i = 0; i < 2 * 60; i++) {
        await keys(page, "Shift+Tab");
        back.push(await focusedRow(page));
      }
      assert.deepEqual(back, expected.slice(2 * 90 - 1 - 2 * 60, 2 * 90 - 1).reverse());
    },
  );
});
