// The profile list: duplicating, reordering by dragging the handle and deleting after the
// confirmation, all of which must still hold after the page is loaded again.
import assert from "node:assert/strict";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { button, openApp, screenTitle, tableRows, waitFor } from "../lib/ui.mjs";

async function shownNames(page) {
  return (await tableRows(page)).map((cells) => cells[1]);
}

async function storedNames(app) {
  return (await app.call("GetProfiles")).map((p) => p.profile_name);
}

async function openList(page) {
  await button(page, "管理").click();
  await screenTitle(page, "プロファイル一覧");
  await page.getByRole("table").waitFor();
}

/** Drags a row by its handle onto another row, in small pointer steps as a hand would. */
async function dragRow(page, fromName, ontoName) {
  const handle = page.getByRole("row").filter({ hasText: fromName }).getByTitle("ドラッグして並べ替え");
  const from = await handle.boundingBox();
  const onto = await page.getByRole("row").filter({ hasText: ontoName }).boundingBox();
  const x = from.x + from.width / 2;
  const y = from.y + from.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  // A drag starts only after the pointer moved 5 px.
  await page.mouse.move(x, y + 8, { steps: 4 });
  await page.mouse.move(x, onto.y + onto.height / 2, { steps: 12 });
  await screenshot(page, "profile-list-dragging");
  await page.mouse.up();
}

test("profiles are duplicated, reordered by dragging and deleted, and stay so after a reload", journeyOptions, () =>
  journey({ name: "profile-list" }, async ({ app, page }) => {
    for (const name of ["アルファ", "ブラボー", "チャーリー"]) {
      await saveCrawlProfile(app, { name, startUrl: "http://127.0.0.1:9/", changes: { memo: `${name}のメモ` } });
    }
    await openApp(page, app);
    await openList(page);
    assert.deepEqual(await shownNames(page), ["アルファ", "ブラボー", "チャーリー"]);
    const [firstRow] = await tableRows(page);
    assert.deepEqual(firstRow.slice(1, 4), ["アルファ", "クロール", "アルファのメモ"]);

    // The copy goes to the end of the list under a free name.
    await page.getByRole("row").filter({ hasText: "ブラボー" }).getByRole("button", { name: "複製" }).click();
    await waitFor(() => shownNames(page), (names) => names.length === 4, "list after duplicating");
    assert.deepEqual(await shownNames(page), ["アルファ", "ブラボー", "チャーリー", "ブラボー_コピー"]);
    await screenshot(page, "profile-list");

    // The first row dropped onto the third.
    await dragRow(page, "アルファ", "チャーリー");
    const reordered = ["ブラボー", "チャーリー", "アルファ", "ブラボー_コピー"];
    assert.deepEqual(await shownNames(page), reordered);
    await waitFor(() => storedNames(app), (names) => names.join() === reordered.join(), "stored order");

    await page.getByRole("row").filter({ hasText: "チャーリー" }).getByRole("button", { name: "削除" }).click();
    const dialog = page.getByRole("dialog", { name: "プロファイルを削除しますか？" });
    await dialog.getByText("「チャーリー」を削除します。この操作は元に戻せません。", { exact: true }).waitFor();
    await screenshot(page, "profile-list-delete");
    // Cancelling keeps the profile.
    await dialog.getByRole("button", { name: "キャンセル" }).click();
    await dialog.waitFor({ state: "hidden" });
    assert.deepEqual(await shownNames(page), reordered);
    await page.getByRole("row").filter({ hasText: "チャーリー" }).getByRole("button", { name: "削除" }).click();
    await dialog.getByRole("button", { name: "削除" }).click();
    await dialog.waitFor({ state: "hidden" });
    const remaining = ["ブラボー", "アルファ", "ブラボー_コピー"];
    await waitFor(() => shownNames(page), (names) => names.join() === remaining.join(), "list after deleting");

    await page.reload();
    await screenTitle(page, "Quillmarsh");
    assert.equal(await page.getByRole("combobox").locator("option:checked").textContent(), "ブラボー");
    await openList(page);
    assert.deepEqual(await shownNames(page), remaining);
    assert.deepEqual(await storedNames(app), remaining);
  }),
);
