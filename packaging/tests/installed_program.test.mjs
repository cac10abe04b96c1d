// The package's quillmarsh-web, unpacked below QM_PACKAGE_ROOT and started the way a user starts
// the installed program: its data goes to ~/.config/Quillmarsh and never beside the executable,
// and one crawl of a loopback site gives results and reports. The browser mode is driven through
// the end-to-end tests' helpers.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFile, mkdir, mkdtemp, readdir, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, test } from "node:test";
import { RunningApp } from "../../e2e/lib/app.mjs";
import { crawlProfile } from "../../e2e/lib/profiles.mjs";
import { html, linkPage, startSite } from "../../e2e/lib/servers.mjs";

const root = process.env.QM_PACKAGE_ROOT;
if (!root) throw new Error("QM_PACKAGE_ROOT must name the folder the package was unpacked into");
const installed = join(root, "usr/bin/quillmarsh-web");
const startLimitMs = 30_000;

/** Every path below `dir`, relative to it, sorted. */
async function listTree(dir) {
  const entries = await readdir(dir, { recursive: true });
  return entries.sort();
}

/**
 * Starts `program` with nothing but HOME to say where the user's files go (no --data-dir, no
 * XDG_CONFIG_HOME) and reads its start-up lines up to the page's address.
 */
async function startAsUser(program) {
  const home = await mkdtemp(join(tmpdir(), "qm-package-home-"));
  const outputDir = await mkdtemp(join(tmpdir(), "qm-package-out-"));
  const env = { ...process.env, HOME: home, NO_PROXY: "127.0.0.1", no_proxy: "127.0.0.1" };
  for (const name of ["XDG_CONFIG_HOME", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"]) {
    delete env[name];
  }
  const child = spawn(program, ["--port", "0"], { env, stdio: ["ignore", "pipe", "pipe"] });
  const stderr = [];
  child.stderr.setEncoding("utf8").on("data", (chunk) => stderr.push(chunk));
  const killer = setTimeout(() => child.kill("SIGKILL"), startLimitMs);
  const lines = [];
  for await (const line of createInterface({ input: child.stdout })) {
    lines.push(line);
    if (line.startsWith("[info] url: ")) break;
  }
  clearTimeout(killer);
  const value = (prefix) => lines.find((line) => line.startsWith(prefix))?.slice(prefix.length);
  const url = value("[info] url: ");
  if (!url) {
    child.kill("SIGKILL");
    throw new Error(`${program} served no page within ${startLimitMs} ms: ${lines.join(" | ")} ${stderr.join("")}`);
  }
  const appDir = value("[info] appDir: ");
  return new RunningApp({ child, url, appDir, dataDir: appDir, outputDir, home, stderr });
}

const site = await startSite({
  "/": linkPage(["/a", "/missing"], '<img src="/p.png" alt="">'),
  "/a": html("<p>a</p>"),
  "/p.png": { status: 200, type: "image/png", body: "png" },
});
after(() => site.close());

test("a copy outside the installed layout keeps its data beside itself, so the folder proves the rule", async () => {
  // Without this, a temporary folder or a development checkout near the unpacked package
  // would send the data to the configuration folder for another reason.
  const portable = join(root, "opt/portable/quillmarsh-web");
  await mkdir(join(root, "opt/portable"), { recursive: true });
  await copyFile(installed, portable);
  const app = await startAsUser(portable);
  try {
    assert.equal(app.appDir, join(root, "opt/portable/data"));
  } finally {
    await app.stop();
    await rm(join(root, "opt"), { recursive: true, force: true });
  }
});

test("the installed program keeps its data in ~/.config/Quillmarsh and a crawl gives results", async () => {
  const packaged = await listTree(join(root, "usr"));
  const app = await startAsUser(installed);
  try {
    assert.equal(app.appDir, join(app.home, ".config/Quillmarsh"));
    const profile = await app.call("SaveProfile", crawlProfile({ name: "パッケージ", startUrl: site.url("/"), outputDir: app.outputDir }));
    const { run_id: runId } = await app.call("StartCrawl", profile.id);
    const row = await app.historyRowOf(runId);
    assert.equal(row.execution_status, "completed");

    const page = await app.call("GetRunResult", runId, 0, 100);
    const labels = Object.fromEntries(page.results.map((r) => [new URL(r.target_url).pathname, r.result]));
    assert.deepEqual(labels, { "/": "ok", "/a": "ok", "/missing": "404", "/p.png": "ok" });
    assert.equal(row.saved_files.length, 2);
    for (const file of row.saved_files) assert.ok((await stat(file)).size > 0, file);

    const stored = await listTree(app.appDir);
    for (const path of ["profiles", `profiles/${profile.id}.json`, "results", `results/${runId}.json`, "run_history.json"]) {
      assert.ok(stored.includes(path), `${path} in ${app.appDir}: ${stored.join(", ")}`);
    }
  } finally {
    const ended = await app.stop();
    assert.deepEqual(ended, { code: 0, signal: null }, app.stderr.join(""));
  }
  assert.deepEqual(await listTree(join(root, "usr")), packaged, "files appeared beside the installed program");
});
