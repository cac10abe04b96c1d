// A sitemap check made in the editor: a sitemap index over two sitemaps, every listed page
// checked and the links of each page right after it, the site's own pages told from other
// hosts' by the hosts that the editor filled in, and a listed address that tries to write
// Markdown of its own into the copied problem list.
import assert from "node:assert/strict";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { html, linkPage } from "../lib/servers.mjs";
import { button, clipboardText, definition, openApp, screenTitle, tableRows, tabLabels } from "../lib/ui.mjs";

const xml = (body) => ({ status: 200, type: "application/xml", body: `<?xml version="1.0" encoding="UTF-8"?>\n${body}` });
const ns = 'xmlns="http://www.sitemaps.org/schemas/sitemap/0.9"';
// A listed address with a line break, a link, emphasis and HTML in it (the sitemap's XML escapes the "<").
const hostilePath = "/x\n### 偽の見出し [ログイン](https://evil.example/) *強調* <b>";

function sitemapSite(origin) {
  // Another host: the same loopback server under another name.
  const elsewhere = `http://localhost:${new URL(origin).port}`;
  const urlSet = (paths) =>
    xml(`<urlset ${ns}>${paths.map((p) => `<url><loc>${origin}${p}</loc><lastmod>2026-01-01</lastmod></url>`).join("")}</urlset>`);
  return {
    "/sitemap_index.xml": xml(`<sitemapindex ${ns}><sitemap><loc>${origin}/sitemaps/pages.xml</loc></sitemap>` +
      `<sitemap><loc>${origin}/sitemaps/more.xml</loc></sitemap></sitemapindex>`),
    "/sitemaps/pages.xml": urlSet(["/docs/a", "/docs/b"]),
    "/sitemaps/more.xml": urlSet(["/docs/c", hostilePath.replace("<", "&lt;")]),
    "/docs/a": linkPage(["/docs/a-missing", "/docs/b"], '<img src="/docs/pic.png" alt="">'),
    "/docs/b": linkPage([`${elsewhere}/docs/gone`]),
    "/docs/gone": html("<p>gone</p>", 404),
    "/docs/c": html("<p>gone</p>", 404),
    "/docs/a-missing": html("<p>gone</p>", 404),
    "/docs/pic.png": { status: 200, type: "image/png", body: "png" },
  };
}

test("a sitemap check made in the editor lists every sitemap page and the links on them", journeyOptions, async () => {
  // The sitemaps name absolute addresses, so the routes are laid out once the port is known.
  const routes = {};
  await journey({ name: "sitemap", site: routes }, async ({ app, site: web, page }) => {
    Object.assign(routes, sitemapSite(web.origin));
    const at = (path) => (path === "" ? "" : web.url(path));
    const elsewhere = (path) => `http://localhost:${new URL(web.origin).port}${path}`;

    await openApp(page, app);
    await button(page, "＋ 新規作成").click();
    await screenTitle(page, "プロファイル新規作成");
    await page.getByLabel("プロファイル名").fill("ドキュメント");
    await page.getByLabel("モード").selectOption({ label: "サイトマップ" });
    const sitemapField = page.getByLabel("sitemap.xml URL");
    await sitemapField.fill(web.origin);
    await sitemapField.blur();
    await button(page, "保存").click();
    await page.getByRole("alert").getByText("sitemap URLにパスを指定してください（例: /sitemap.xml）").waitFor();
    await sitemapField.fill(web.url("/sitemap_index.xml"));
    await sitemapField.blur();
    // The site's own host, taken from the sitemap's address.
    assert.equal(await page.getByLabel("内部ホスト").inputValue(), "127.0.0.1");
    await page.getByRole("button", { name: /^詳細設定（除外設定・実行設定・出力設定）/ }).click();
    await page.getByLabel("リクエスト間隔（秒）").fill("0");
    await page.getByLabel("出力先フォルダ").fill(app.outputDir);
    await button(page, "保存").click();
    await screenTitle(page, "プロファイル一覧");

    await page.getByRole("button", { name: "← 戻る" }).click();
    await screenTitle(page, "Quillmarsh");
    await definition(page, "起点URL").waitFor();
    assert.equal(await definition(page, "モード").textContent(), "サイトマップ");
    assert.equal(await definition(page, "起点URL").textContent(), web.url("/sitemap_index.xml"));
    assert.equal(await definition(page, "内部ホスト").textContent(), "127.0.0.1");
    await screenshot(page, "home-sitemap");
    await button(page, "実行").click();

    await screenTitle(page, "実行結果");
    await page.getByText("読み込み中...").waitFor({ state: "hidden" });
    await page.getByText("正常完了", { exact: true }).waitFor();
    assert.equal(await definition(page, "モード").textContent(), "サイトマップ");
    assert.equal(await definition(page, "開始URL").textContent(), web.url("/sitemap_index.xml"));
    assert.equal(await definition(page, "チェックページ数").textContent(), "6");
    // The hostile address cannot be requested: a timeout, which has no type and counts as a resource.
    assert.equal(await definition(page, "チェックリソース数").textContent(), "2");
    assert.equal(await definition(page, "検出リンク数").textContent(), "3");
    assert.equal(await definition(page, "問題URL数").textContent(), "4");
    // The site's own 404s count as its own; the other host's as external.
    await page.getByText("自ドメイン — 404/410: 2　5xx: 0　タイムアウト: 0　アクセス拒否: 0", { exact: true }).waitFor();
    await page.getByText("外部ドメイン — 404/410: 1　5xx: 0　タイムアウト: 1　アクセス拒否: 0", { exact: true }).waitFor();
    assert.deepEqual(await tabLabels(page), ["エラーURL一覧（4件）", "全URL一覧（全8件）"]);
    assert.deepEqual(await tableRows(page), [
      ["内部HTML", at("/docs/a-missing"), "404", `${at("/docs/a")}リンク元 1件`, "/docs/a-missing"],
      ["外部HTML", elsewhere("/docs/gone"), "404", `${at("/docs/b")}リンク元 1件`, elsewhere("/docs/gone")],
      ["内部HTML", at("/docs/c"), "404", "", "—"],
      ["", web.url(hostilePath), "タイムアウト", "", "—"],
    ]);
    await screenshot(page, "result-sitemap");

    // The hostile address is copied on its own line, as code: no heading, link, emphasis or HTML of its own.
    await button(page, "クリップボードにコピー").click();
    await button(page, "コピーしました").waitFor();
    assert.equal(
      await clipboardText(page),
      "## リンクチェック結果（エラーURL）\n\n" +
        `### 対象URL: ${at("/docs/a")}\n- ${at("/docs/a-missing")} → 404（アンカー: \`/docs/a-missing\`）\n\n` +
        `### 対象URL: ${at("/docs/b")}\n- ${elsewhere("/docs/gone")} → 404（アンカー: ${elsewhere("/docs/gone")}）\n\n` +
        "### 対象URL: \n" +
        `- ${at("/docs/c")} → 404\n` +
        `- \`${web.origin}/x%0A### 偽の見出し [ログイン](https://evil.example/) *強調* <b>\` → timeout\n`,
    );

    // Each listed page, then the links found on it; a listed page is checked again even when
    // an earlier page linked to it.
    await page.getByRole("tab", { name: "全URL一覧（全8件）" }).click();
    await page.getByText("チェックした全URLを表示します（正常 200 を含む）").waitFor();
    assert.deepEqual(await tableRows(page), [
      ["内部HTML", at("/docs/a"), "200", "0", ""],
      ["内部HTML", at("/docs/a-missing"), "404", "0", at("/docs/a")],
      ["内部HTML", at("/docs/b"), "200", "0", at("/docs/a")],
      ["内部リソース", at("/docs/pic.png"), "200", "0", at("/docs/a")],
      ["内部HTML", at("/docs/b"), "200", "0", ""],
      ["外部HTML", elsewhere("/docs/gone"), "404", "0", at("/docs/b")],
      ["内部HTML", at("/docs/c"), "404", "0", ""],
      ["", web.url(hostilePath), "タイムアウト", "0", ""],
    ]);
  });
});
