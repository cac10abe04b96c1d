// A page loaded again while a run goes on returns to that run's running screen, which still stops it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { slowSite } from "../lib/servers.mjs";
import { button, openApp, screenTitle, tileNumber, waitFor } from "../lib/ui.mjs";

// Every page behind the start page answers slowly, so the run is still going after the reload.
const pageCount = 30;
const site = slowSite(pageCount, 1000);

test("a run under way survives a reload of the page and can be stopped afterwards", journeyOptions, () =>
  journey({ name: "resume-run", site }, async ({ app, site: web, page }) => {
    await saveCrawlProfile(app, {
      name: "長い実行",
      startUrl: web.url("/slow"),
    });
    await openApp(page, app);
    await button(page, "実行").click();
    await screenTitle(page, "実行中");
    const seen = await waitFor(
      () => tileNumber(page, "チェックページ数"),
      (n) => n >= 2,
      "pages checked",
    );

    await page.reload();
    await screenTitle(page, "実行中");
    await page.getByRole("heading", { name: "長い実行" }).waitFor();
    // The counters go on from where the run is, not from zero.
    assert.ok((await tileNumber(page, "チェックページ数")) >= seen);
    await waitFor(
      () => tileNumber(page, "チェックページ数"),
      (n) => n > seen,
      "pages checked after the reload",
    );
    await screenshot(page, "running-after-reload");

    await button(page, "実行を停止").click();
    await screenTitle(page, "実行結果");
    await page.getByText("⏹ 実行を手動で停止しました。").waitFor();

    // Loaded again with no run under way, the page stays on the home screen.
    await page.reload();
    await screenTitle(page, "Quillmarsh");
    assert.equal(await app.call("GetActiveRun"), undefined);
  }),
);
