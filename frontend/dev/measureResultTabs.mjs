// Times the result screen with a full page of 5000 results in a production build on the
// simulated back end: entering the screen and switching between its two tabs.
//   node dev/measureResultTabs.mjs [wait ms before the first switch, default 1000]
import { chromium } from "playwright-core";
import { build, preview } from "vite";

const settle = Number(process.argv[2] ?? 1000);
const root = new URL("..", import.meta.url).pathname;
const outDir = "/tmp/quillmarsh-measure";

await build({
  root,
  logLevel: "warn",
  build: { outDir, emptyOutDir: true, rolldownOptions: { input: `${root}dev/index.html` } },
});
const server = await preview({ root, build: { outDir }, preview: { host: "127.0.0.1", port: 0 }, logLevel: "warn" });
const { port } = server.httpServer.address();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});

// From the press to the frame that shows the new tab.
function switchTab(page, name) {
  return page.evaluate(async (prefix) => {
    const tab = [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.startsWith(prefix));
    const start = performance.now();
    tab.click();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return Math.round(performance.now() - start);
  }, name);
}

try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(`http://127.0.0.1:${port}/dev/index.html?steps=1&step=10&rows=5200&latency=0`);
  await page.getByText("起点URL").first().waitFor();
  const started = Date.now();
  await page.getByRole("button", { name: "実行", exact: true }).click();
  await page.getByRole("tab").first().waitFor();
  console.log(`run end to result screen shown: ${Date.now() - started} ms`);
  await page.waitForTimeout(settle);
  for (let i = 0; i < 3; i++) {
    console.log(`to all:      ${await switchTab(page, "全URL")} ms`);
    console.log(`to problems: ${await switchTab(page, "エラー")} ms`);
  }
} finally {
  await browser.close();
  await new Promise((resolve) => server.httpServer.close(resolve));
}
