// One journey: a fresh application, its loopback servers and a fresh Chromium, all stopped at
// the end whatever happened, with the application's exit status checked.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startApp } from "./app.mjs";
import { startFeedbackServer, startSite } from "./servers.mjs";

export const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
export const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
export const viewport = { width: 1200, height: 800 };

/** Waits are generous: the machine is small and shared. */
export const waitLimitMs = 30_000;
/** node:test options of every journey. */
export const journeyOptions = { timeout: 240_000 };

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

/** A Chromium with its own new profile folder and the window size of the desktop application. */
// `bypassCSP` only for benchmarks that measure with functions of their own inside the page;
// journeys keep the page's policy, so that anything it refuses fails them.
export async function openBrowser({ bypassCSP = false } = {}) {
  const userDataDir = await mkdtemp(join(tmpdir(), "qm-e2e-chromium-"));
  try {
    const context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: chromiumPath,
      args: chromiumArgs,
      headless: true,
      viewport,
      locale: "ja-JP",
      bypassCSP,
    });
    context.setDefaultTimeout(waitLimitMs);
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const page = context.pages()[0] ?? (await context.newPage());
    return {
      context,
      page,
      close: async () => {
        await context.close();
        await rm(userDataDir, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(userDataDir, { recursive: true, force: true });
    throw error;
  }
}

/** Saves a 1200 × 800 picture of what the page shows, for a person to look at. */
export async function screenshot(page, name) {
  await mkdir(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

/**
 * Runs `body` with { app, site, feedback, page, browser }. `site` is the route table of the
 * test's web site (none when absent); `name` names the picture saved when the journey fails;
 * `feedbackService` false starts the application without a feedback service to send to.
 * Everything is stopped afterwards, also after a failure; the application must then end with status 0.
 */
export async function journey({ name = "journey", site: routes, feedbackService = true } = {}, body) {
  const stops = [];
  let failure;
  try {
    const feedback = await startFeedbackServer();
    stops.push(() => feedback.close());
    const site = routes ? await startSite(routes) : null;
    if (site) stops.push(() => site.close());
    const app = await startApp({ feedbackUrl: feedbackService ? feedback.url : "" });
    stops.push(async () => {
      const ended = await app.stop();
      assert.deepEqual(ended, { code: 0, signal: null }, `quillmarsh-web ended badly; stderr: ${app.stderr.join("")}`);
    });
    const browser = await openBrowser();
    stops.push(() => browser.close());
    // The page must work within the server's Content Security Policy: Chromium reports what it refuses.
    const refused = [];
    browser.page.on("console", (message) => {
      if (message.type() === "error" && message.text().includes("Content Security Policy")) refused.push(message.text());
    });
    try {
      await body({ app, site, feedback, browser, page: browser.page });
      assert.deepEqual(refused, [], "the page broke its Content Security Policy");
    } catch (error) {
      // What the page showed when the journey went wrong.
      await screenshot(browser.page, `failed-${name}`).catch(() => {});
      throw error;
    }
  } catch (error) {
    failure = error;
  }
  // In reverse order: the browser first, then the application, then the servers it talked to.
  for (const stop of stops.reverse()) {
    try {
      await stop();
    } catch (error) {
      failure ??= error;
    }
  }
  if (failure) throw failure;
}
