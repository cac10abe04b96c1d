// The editor's controls stay within reach while its failure banner is shown, in both window
// sizes the application is used at; wrong fields are marked and the back end's words shown.
import assert from "node:assert/strict";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { button, openApp, screenTitle } from "../lib/ui.mjs";

/** Why a pointer at the element's centre would not reach it, or null when it would. */
function obstruction(locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (y < 0 || y > window.innerHeight || x < 0 || x > window.innerWidth) return "outside the window";
    const hit = document.elementFromPoint(x, y);
    return element.contains(hit) ? null : `covered by ${hit?.outerHTML.slice(0, 120)}`;
  });
}

const isFocused = (locator) => locator.evaluate((element) => element === document.activeElement);

for (const viewport of [
  { width: 1200, height: 800 },
  { width: 1024, height: 640 },
]) {
  const size = `${viewport.width}x${viewport.height}`;
  test(`at ${size} the banner never hides 保存 or 参照, and the editor says what is wrong`, journeyOptions, () =>
    journey({ name: `editor-controls-${size}` }, async ({ app, page }) => {
      await page.setViewportSize(viewport);
      await saveCrawlProfile(app, { name: "既存", startUrl: "http://127.0.0.1:9/" });
      await openApp(page, app);
      await button(page, "＋ 新規作成").click();
      await screenTitle(page, "プロファイル新規作成");

      // A failed check focuses the first wrong field, which its message describes.
      await button(page, "保存").click();
      const name = page.getByLabel("プロファイル名");
      assert.ok(await isFocused(name));
      assert.equal(await name.getAttribute("aria-invalid"), "true");
      const hosts = page.getByLabel("内部ホスト");
      assert.equal(await hosts.getAttribute("aria-invalid"), "true");

      // An address without scheme is completed, and the field says so.
      await name.fill("既存");
      const start = page.getByLabel("起点URL");
      await start.fill("127.0.0.1:9/top");
      await start.blur();
      assert.equal(await start.inputValue(), "https://127.0.0.1:9/top");
      await page.getByText("先頭に https:// を補いました").waitFor();
      assert.equal(await hosts.inputValue(), "127.0.0.1");

      // The name is taken: the banner shows the back end's words without their code.
      await button(page, "保存").click();
      const banner = page.getByRole("alert").filter({ hasText: "既に使用されています" });
      assert.equal(await banner.locator("p").textContent(), "プロファイル名「既存」は既に使用されています");
      assert.ok(await isFocused(name));

      await page.getByRole("button", { name: /^詳細設定（/ }).click();
      const browse = button(page, "参照...");
      const save = button(page, "保存");
      // Scrolled to the very end, as far as the window goes, both stand above the banner.
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await page.waitForTimeout(100);
      assert.equal(await obstruction(save), null, "保存 at the end of the page");
      assert.equal(await obstruction(browse), null, "参照 at the end of the page");
      await screenshot(page, `editor-banner-bottom-${size}`);
      // Reached with the keyboard from the top, each is moved out from under the banner.
      for (const [control, what] of [
        [browse, "参照"],
        [save, "保存"],
      ]) {
        await page.evaluate(() => window.scrollTo(0, 0));
        await control.focus();
        await page.waitForTimeout(100);
        assert.equal(await obstruction(control), null, `${what} after it took the focus`);
      }

      // Without a display the folder dialog cannot open: the back end says what to do instead.
      await browse.click({ timeout: 5000 });
      const folderField = page.getByLabel("出力先フォルダ");
      await page.getByRole("alert").filter({ hasText: "出力先のパスを直接入力してください" }).waitFor();
      const folderMessage = page.locator(`#${await folderField.getAttribute("aria-describedby")}`);
      assert.match(await folderMessage.textContent(), /出力先のパスを直接入力してください/);
      await screenshot(page, `editor-folder-message-${size}`);

      await name.fill("新しい名前");
      await save.click({ timeout: 5000 });
      await screenTitle(page, "プロファイル一覧");
      await page.getByRole("row").filter({ hasText: "新しい名前" }).waitFor();
    }),
  );
}
