// The CSV reports of a run: written into the profile's output folder under names made from the
// profile name and the day, numbered on a second run, and listed by the result screen.
import assert from "node:assert/strict";
import { readdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { saveCrawlProfile } from "../lib/profiles.mjs";
import { html, linkPage, robots } from "../lib/servers.mjs";
import { button, openApp, screenTitle } from "../lib/ui.mjs";

const site = {
  "/robots.txt": robots("Disallow:"),
  "/": linkPage(["/a", "/b", "/c"], '<img src="/p.png" alt="">'),
  "/a": html("<p>a</p>"),
  "/b": html("<p>gone</p>", 404),
  "/c": html("<p>failed, really</p>", 500),
  "/p.png": { status: 404, type: "image/png", body: "" },
};

/** Runs the selected profile from the home screen and answers the report paths the result screen lists. */
async function runAndListReports(page) {
  await button(page, "実行").click();
  await screenTitle(page, "実行結果");
  await page.getByText("出力ファイル", { exact: true }).waitFor();
  // The paths are the screen's only list.
  return page.getByRole("listitem").allTextContents();
}

test("a run writes its CSV reports into the output folder and the result screen lists them", journeyOptions, () =>
  journey({ name: "reports", site }, async ({ app, site: web, page }) => {
    // Slashes and blanks are not kept in file names.
    await saveCrawlProfile(app, { name: "Shop サイト/本番", startUrl: web.url("/") });
    await openApp(page, app);

    const firstFiles = await runAndListReports(page);
    await screenshot(page, "result-reports");
    const [row] = await app.call("GetRunHistory");
    const day = row.started_at.slice(0, 10).replaceAll("-", "");
    const base = join(app.outputDir, `Shop_サイト_本番_${day}`);
    assert.deepEqual(firstFiles, [`${base}.csv`, `${base}_detail.csv`].map((path) => app.shownPath(path)));
    assert.deepEqual(row.saved_files, firstFiles);

    const at = web.url;
    assert.equal(
      await readFile(`${base}.csv`, "utf8"),
      "\uFEFFurl_type,url,result,result_detail,ref_count,representative_source\n" +
        `内部HTML,${at("/b")},404,404,1,${at("/")}\n` +
        `内部HTML,${at("/c")},5xx,500,1,${at("/")}\n` +
        `内部リソース,${at("/p.png")},404,404,1,${at("/")}\n`,
    );
    assert.equal(
      await readFile(`${base}_detail.csv`, "utf8"),
      "\uFEFFsource_url,target_url,url_type,result,result_detail,depth,is_crawl_target\n" +
        `,${at("/")},内部HTML,ok,200,0,true\n` +
        `${at("/")},${at("/a")},内部HTML,ok,200,1,true\n` +
        `${at("/")},${at("/b")},内部HTML,404,404,1,true\n` +
        `${at("/")},${at("/c")},内部HTML,5xx,500,1,true\n` +
        `${at("/")},${at("/p.png")},内部リソース,404,404,1,false\n`,
    );

    // A second run on the same day does not replace the first run's files.
    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    const secondFiles = await runAndListReports(page);
    assert.deepEqual(secondFiles, [`${base}(1).csv`, `${base}_detail(1).csv`].map((path) => app.shownPath(path)));
    assert.deepEqual((await readdir(app.outputDir)).sort(), [
      `Shop_サイト_本番_${day}(1).csv`,
      `Shop_サイト_本番_${day}.csv`,
      `Shop_サイト_本番_${day}_detail(1).csv`,
      `Shop_サイト_本番_${day}_detail.csv`,
    ].sort());
    assert.equal(await readFile(`${base}(1).csv`, "utf8"), await readFile(`${base}.csv`, "utf8"));
  }),
);

test("a run whose results cannot be stored says so on the result screen", journeyOptions, () =>
  journey({ name: "results-not-stored", site }, async ({ app, site: web, page }) => {
    await saveCrawlProfile(app, { name: "保存できない", startUrl: web.url("/") });
    // A file where the results folder belongs: saving fails also for root, who may write anywhere.
    await rm(join(app.dataDir, "results"), { recursive: true, force: true });
    await writeFile(join(app.dataDir, "results"), "");
    await openApp(page, app);

    await button(page, "実行").click();
    await screenTitle(page, "実行結果");
    await page.getByText("⚠ 実行結果を保存できませんでした。", { exact: false }).waitFor();
    await screenshot(page, "result-not-stored");
    // The results cannot be read back (named as missing where the system says the file is not there),
    // and the screen does not call the run clear of problems.
    await page
      .getByRole("alert")
      .getByText(/^(結果の取得に失敗しました|この実行の結果は保存されていません（保存できなかったか、削除されました）)$/)
      .waitFor();
    assert.equal(await page.getByText("チェックした全URLが正常です", { exact: false }).count(), 0);
  }),
);
