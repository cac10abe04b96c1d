// Small ways of reading the screens, shared by the journeys.
import { waitLimitMs } from "./journey.mjs";

/** Opens the application's page and waits for the home screen. */
export async function openApp(page, app) {
  await page.goto(app.url);
  await screenTitle(page, "Quillmarsh");
  await page.getByText("読み込み中...").first().waitFor({ state: "hidden" });
}

/** Waits until the header shows the given screen title. */
export async function screenTitle(page, title) {
  await page.getByRole("heading", { level: 1, name: title, exact: true }).waitFor();
}

export function button(page, name) {
  return page.getByRole("button", { name, exact: true });
}

/** Opens, from the history screen, the result of the run whose row holds `rowText`, and waits until it is read. */
export async function openResultFromHistory(page, rowText) {
  await button(page, "実行履歴").click();
  await screenTitle(page, "実行履歴");
  await page.getByRole("row").filter({ hasText: rowText }).getByRole("button", { name: "結果を開く →" }).click();
  await screenTitle(page, "実行結果");
  await page.getByText("読み込み中...").waitFor({ state: "hidden" });
}

/** Polls `read` until `accept` holds for its value; answers that value. */
export async function waitFor(read, accept, what, limitMs = waitLimitMs) {
  const deadline = Date.now() + limitMs;
  let value;
  for (;;) {
    value = await read();
    if (accept(value)) return value;
    if (Date.now() > deadline) throw new Error(`${what}: gave up after ${limitMs} ms; last value ${JSON.stringify(value)}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

/** The body rows of a table, inside their row group (each block of rows in an element of its own). */
export const bodyRows = '[role="rowgroup"]:last-child [role="row"]';

/**
 * The cell texts of each body row of the table that is shown (a hidden tab's table is left
 * out, as it is for assistive technology). An empty table gives its one message row.
 */
export async function tableRows(page) {
  const table = page.getByRole("table");
  await table.waitFor();
  return table.evaluate(
    (element, selector) =>
      [...element.querySelectorAll(selector)].map((row) =>
        [...row.querySelectorAll(':scope > [role="cell"]')].map((cell) => cell.textContent.trim()),
      ),
    bodyRows,
  );
}

/** The number shown by a counter tile of the running screen, without grouping. */
export async function tileNumber(page, label) {
  const text = await page
    .getByText(label, { exact: true })
    .locator("xpath=following-sibling::span[1]")
    .textContent();
  return Number(text.replaceAll(",", ""));
}

/** The value beside a label in a definition list (the summary card, the home screen's settings). */
export function definition(page, label) {
  return page.locator("dt", { hasText: new RegExp(`^${label}$`) }).locator("xpath=following-sibling::dd[1]");
}

/** The labels of the two result tabs, as shown. */
export async function tabLabels(page) {
  return page.getByRole("tab").allTextContents();
}

/** What the page's clipboard holds. */
export function clipboardText(page) {
  return page.evaluate(() => navigator.clipboard.readText());
}
