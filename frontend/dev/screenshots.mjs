// Serves the page on the simulated back end and saves 1200 × 800 screenshots of each
// screen state: node dev/screenshots.mjs [output folder]
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { createServer } from "vite";

const out = process.argv[2] ?? "/tmp/quillmarsh-screens";
mkdirSync(out, { recursive: true });

const server = await createServer({ server: { host: "127.0.0.1", port: 0 }, logLevel: "warn" });
await server.listen();
const { port } = server.httpServer.address();
const base = `http://127.0.0.1:${port}/dev/index.html`;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ],
});

async function shot(name, query, act = async () => {}) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(`${base}${query}`);
  await page.getByRole("heading").first().waitFor();
  await act(page);
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(out, `${name}.png`) });
  await page.close();
  console.log(`${name}.png`);
}

const loaded = (page) => page.getByText("起点URL").first().waitFor();

async function openDetails(page) {
  await loaded(page);
  await page.getByRole("button", { name: "詳細設定 →" }).click();
  await page.getByRole("button", { name: /詳細設定（/ }).click();
}

try {
  await shot("home", "", loaded);
  await shot("home-empty", "?empty", (p) => p.getByText("対象URLが設定されていません").waitFor());
  await shot("home-config-missing", "", async (p) => {
    await loaded(p);
    await p.getByLabel("プロファイル").selectOption({ label: "ステージング（未設定）" });
    await p.getByText("詳細設定で対象URLを設定してください").waitFor();
  });
  await shot("home-load-failure", "?fail=GetProfile", (p) =>
    p.getByText("プロファイルを読み込めませんでした").waitFor(),
  );
  await shot("home-start-conflict", "?fail=StartCrawl", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.getByRole("alert").waitFor();
  });
  await shot("editor-new", "", async (p) => {
    await p.getByRole("button", { name: "＋ 新規作成" }).click();
    await p.getByRole("heading", { name: "プロファイル新規作成" }).waitFor();
  });
  await shot("editor-validation", "", async (p) => {
    await p.getByRole("button", { name: "＋ 新規作成" }).click();
    await p.getByRole("button", { name: "保存" }).click();
    await p.getByText("入力内容を確認してください").waitFor();
  });
  await shot("editor-details", "", async (p) => {
    await openDetails(p);
    await p.getByLabel("リクエスト間隔（秒）").hover();
    await p.mouse.wheel(0, 500);
  });
  await shot("editor-details-bottom", "", async (p) => {
    await openDetails(p);
    await p.getByLabel("CSV 出力").uncheck();
    await p.mouse.wheel(0, 2000);
    await p.getByText("robots.txt を尊重する").locator("xpath=..").getByText("?").hover();
  });
  await shot("editor-sitemap-hint", "", async (p) => {
    await p.getByLabel("プロファイル").selectOption({ label: "ブログ サイトマップ" });
    await p.getByText("https://blog.example.com/sitemap.xml").waitFor();
    await p.getByRole("button", { name: "詳細設定 →" }).click();
    await p.getByText("?").first().hover();
  });
  await shot("editor-save-conflict", "", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "＋ 新規作成" }).click();
    await p.getByLabel("プロファイル名").fill("コーポレートサイト（本番）");
    await p.getByLabel("起点URL").fill("www.example.co.jp/news");
    await p.getByLabel("起点URL").blur();
    await p.getByRole("button", { name: "保存" }).click();
    await p.getByRole("alert").waitFor();
  });
  await shot("running", "?steps=100000&step=150", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.getByRole("heading", { name: "実行中" }).waitFor();
    await p.waitForTimeout(2500);
  });
  await shot("running-stopping", "?steps=100000&step=2000", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.getByRole("button", { name: "実行を停止" }).click();
  });
  await shot("after-run", "?steps=3&step=50", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.getByRole("heading", { name: "実行結果" }).waitFor();
  });
} finally {
  await browser.close();
  await server.close();
}
