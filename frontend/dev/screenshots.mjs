// Serves the page on the simulated back end and saves screenshots of each screen state:
// node dev/screenshots.mjs [output folder] [name filter] [window size, 1200x800 unless given]
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { createServer } from "vite";

const out = process.argv[2] ?? "/tmp/quillmarsh-screens";
const only = process.argv[3] ?? "";
const [width, height] = (process.argv[4] ?? "1200x800").split("x").map(Number);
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
  if (!name.includes(only)) return;
  const page = await browser.newPage({ viewport: { width, height } });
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
  await shot("editor-sitemap-new", "", async (p) => {
    await p.getByRole("button", { name: "＋ 新規作成" }).click();
    await p.getByLabel("モード").selectOption({ label: "サイトマップ" });
    await p.getByLabel("sitemap.xml URL").fill("docs.example.com/sitemap_index.xml");
    await p.getByLabel("sitemap.xml URL").blur();
    await p.getByRole("button", { name: "保存" }).click();
    await p.getByText("入力内容を確認してください").waitFor();
  });
  await shot("editor-folder-failed", "?fail=SelectOutputFolder", async (p) => {
    await p.getByRole("button", { name: "＋ 新規作成" }).click();
    await p.getByRole("button", { name: /詳細設定（/ }).click();
    await p.getByRole("button", { name: "参照..." }).click();
    await p.getByRole("alert").waitFor();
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

  // Result screens, reached as the user reaches them: at the end of a run, or from the history.
  const runToResult = async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.getByRole("heading", { name: "実行結果" }).waitFor();
    await p.getByRole("tab").first().waitFor();
  };
  const openFromHistory = (row) => async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行履歴" }).click();
    await p.getByRole("button", { name: "結果を開く →" }).nth(row).click();
    await p.getByRole("tab").first().waitFor();
  };
  await shot("result-completed-many", "?steps=3&step=50&rows=5200", runToResult);
  await shot("result-all-tab", "?steps=3&step=50&rows=5200", async (p) => {
    await runToResult(p);
    await p.getByRole("tab", { name: /^全URL一覧/ }).click();
    await p.mouse.wheel(0, 420);
  });
  await shot("result-copied", "?steps=3&step=50&rows=300", async (p) => {
    await runToResult(p);
    await p.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await p.getByRole("button", { name: "クリップボードにコピー" }).click();
    await p.getByRole("button", { name: "コピーしました" }).waitFor();
  });
  await shot("result-blocked", "?steps=6&step=50&end=blocked", runToResult);
  await shot("result-limit", "?steps=8&step=30&end=limit", runToResult);
  await shot("result-error", "?steps=3&step=50&end=error", runToResult);
  await shot("result-manual", "?steps=100000&step=100", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.waitForTimeout(1000);
    await p.getByRole("button", { name: "実行を停止" }).click();
    await p.getByRole("tab").first().waitFor();
  });
  await shot("result-rerun-failed", "?steps=6&step=50&end=blocked&fail=SaveProfile", async (p) => {
    await runToResult(p);
    await p.getByRole("button", { name: "除外パスに追加して再実行" }).click();
    await p.getByRole("alert").waitFor();
  });
  await shot("result-from-history-all-clear", "", openFromHistory(4));
  await shot("result-load-failed", "?fail=GetRunResult", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行", exact: true }).click();
    await p.getByRole("alert").waitFor();
  });

  await shot("history", "", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行履歴" }).click();
    await p.getByRole("button", { name: "結果を開く →" }).first().waitFor();
  });
  await shot("history-empty", "?empty", async (p) => {
    await p.getByRole("button", { name: "実行履歴" }).click();
    await p.getByText("実行履歴がありません").waitFor();
  });
  await shot("history-open-failed", "", async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "実行履歴" }).click();
    await p.getByRole("button", { name: "結果を開く →" }).last().click();
    await p.getByRole("alert").waitFor();
  });

  const openList = async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "管理" }).click();
    await p.getByRole("heading", { name: "プロファイル一覧" }).waitFor();
  };
  await shot("profile-list", "", async (p) => {
    await openList(p);
    await p.getByRole("button", { name: "複製" }).first().click();
    await p.getByText("コーポレートサイト（本番） (コピー)").waitFor();
  });
  await shot("profile-list-empty", "?empty", async (p) => {
    await p.getByRole("button", { name: "管理" }).click();
    await p.getByText("プロファイルがまだありません").waitFor();
  });
  await shot("profile-list-delete", "", async (p) => {
    await openList(p);
    await p.getByRole("button", { name: "削除" }).nth(1).click();
    await p.getByRole("dialog").waitFor();
  });
  await shot("profile-list-dragging", "", async (p) => {
    await openList(p);
    const handle = p.getByTitle("ドラッグして並べ替え").first();
    const box = await handle.boundingBox();
    await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await p.mouse.down();
    for (let dy = 4; dy <= 70; dy += 6) await p.mouse.move(box.x + box.width / 2 + 3, box.y + box.height / 2 + dy);
  });
  await shot("profile-list-reorder-failed", "?fail=ReorderProfiles", async (p) => {
    await openList(p);
    const from = await p.getByTitle("ドラッグして並べ替え").first().boundingBox();
    const to = await p.getByTitle("ドラッグして並べ替え").nth(2).boundingBox();
    await p.mouse.move(from.x + 5, from.y + 5);
    await p.mouse.down();
    for (let i = 1; i <= 10; i++) await p.mouse.move(from.x + 5, from.y + 5 + ((to.y - from.y) * i) / 10);
    await p.mouse.up();
    await p.getByRole("alert").waitFor();
  });

  const openMenu = async (p) => {
    await loaded(p);
    await p.getByRole("button", { name: "メニュー" }).click();
  };
  await shot("help-menu", "", openMenu);
  await shot("help-version", "", async (p) => {
    await openMenu(p);
    await p.getByRole("menuitem", { name: "バージョン情報" }).click();
  });
  const openFeedback = async (p) => {
    await openMenu(p);
    await p.getByRole("menuitem", { name: "不具合を報告" }).click();
    await p
      .getByRole("textbox")
      .fill("  結果画面で「全URL一覧」に切り替えると表示が遅くなります。\n手順: 5000件のサイトを実行 → 全URL一覧  ");
  };
  await shot("help-feedback", "", openFeedback);
  await shot("help-feedback-failed", "?fail=SubmitFeedback", async (p) => {
    await openFeedback(p);
    await p.getByRole("button", { name: "送信" }).click();
    await p.getByRole("alert").waitFor();
  });
  for (const page of ["クイックガイド", "FAQ", "プライバシーポリシー", "利用規約"]) {
    await shot(`help-page-${page}`, "", async (p) => {
      await openMenu(p);
      await p.getByRole("menuitem", { name: page }).click();
      await p.getByRole("heading", { level: 1, name: page }).waitFor();
    });
  }
  await shot("profile-list-keyboard", "", async (p) => {
    await openList(p);
    await p
      .getByRole("button", { name: /を並べ替え$/ })
      .first()
      .focus();
    await p.keyboard.press("Space");
    await p.keyboard.press("ArrowDown");
  });
  await shot("help-feedback-sent", "", async (p) => {
    await openFeedback(p);
    await p.getByRole("button", { name: "送信" }).click();
    await p.getByText("✓ 送信しました。ご報告ありがとうございます。").waitFor();
  });
} finally {
  await browser.close();
  await server.close();
}
