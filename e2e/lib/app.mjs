// Starts the browser mode of Quillmarsh on a fresh data folder and talks to its commands.
import { spawn } from "node:child_process";
import { access, constants, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const e2eDir = fileURLToPath(new URL("..", import.meta.url));

/** The program under test: $QUILLMARSH_WEB, else the release build beside this folder. */
export const webProgram = process.env.QUILLMARSH_WEB
  ? resolve(process.env.QUILLMARSH_WEB)
  : resolve(e2eDir, "../build/release/quillmarsh-web");

/** The program is the Windows one under Wine ($QUILLMARSH_WEB_WINDOWS=1), which shows paths with backslashes. */
const windowsProgram = process.env.QUILLMARSH_WEB_WINDOWS === "1";

const startLimitMs = 30_000;
const stopLimitMs = 30_000;

// The checks and the feedback request go to loopback servers only: no proxy may stand between.
function loopbackEnvironment(home) {
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config") };
  for (const name of ["http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"]) {
    delete env[name];
  }
  env.NO_PROXY = env.no_proxy = "127.0.0.1";
  return env;
}

/** Reads the start-up lines until the page's address is known. */
function readStartupLines(child) {
  return new Promise((resolvePromise, reject) => {
    const lines = [];
    let buffered = "";
    const timer = setTimeout(() => fail(new Error(`no address within ${startLimitMs} ms; output: ${lines.join(" | ")}`)), startLimitMs);
    function fail(error) {
      clearTimeout(timer);
      child.stdout.off("data", onData);
      reject(error);
    }
    function onData(chunk) {
      buffered += chunk;
      let end;
      while ((end = buffered.indexOf("\n")) >= 0) {
        // The Windows program ends its lines with CR LF.
        lines.push(buffered.slice(0, end).replace(/\r$/, ""));
        buffered = buffered.slice(end + 1);
      }
      if (lines.some((line) => line.startsWith("[info] url: "))) {
        clearTimeout(timer);
        child.stdout.off("data", onData);
        child.off("exit", onEarlyExit);
        resolvePromise(lines);
      }
    }
    function onEarlyExit(code, signal) {
      fail(new Error(`quillmarsh-web ended before serving (code ${code}, signal ${signal}); output: ${lines.join(" | ")}`));
    }
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", onData);
    child.once("exit", onEarlyExit);
  });
}

export class RunningApp {
  constructor({ child, url, appDir, dataDir, outputDir, home, stderr }) {
    Object.assign(this, { child, url, appDir, dataDir, outputDir, home, stderr });
    const address = new URL(url);
    this.origin = address.origin;
    this.token = address.searchParams.get("token");
    this.exit = new Promise((done) => child.once("exit", (code, signal) => done({ code, signal })));
  }

  /** A path of this system as the program shows it. */
  shownPath(path) {
    return windowsProgram ? path.replaceAll("/", "\\") : path;
  }

  /** Calls one command as the page does; answers its data or throws the envelope's error. */
  async call(method, ...args) {
    const response = await fetch(`${this.origin}/api/call`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Quillmarsh-Token": this.token },
      body: JSON.stringify({ method, args }),
    });
    if (response.status !== 200) throw new Error(`${method}: HTTP status ${response.status}`);
    const envelope = await response.json();
    if (envelope.error) throw new Error(`${method}: ${envelope.error.code} ${envelope.error.message}`);
    return envelope.data;
  }

  /** Waits until the run's history row is written, which its finishing step does before its end event. */
  async historyRowOf(runId, limitMs = 120_000) {
    const deadline = Date.now() + limitMs;
    for (;;) {
      const rows = (await this.call("GetRunHistory")) ?? [];
      const row = rows.find((r) => r.run_id === runId);
      if (row) return row;
      if (Date.now() > deadline) throw new Error(`run ${runId} did not finish within ${limitMs} ms`);
      await new Promise((done) => setTimeout(done, 100));
    }
  }

  /** Sends SIGTERM and answers how the process ended; a process that hangs is killed and reported. */
  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill("SIGTERM");
    let timer;
    const hung = new Promise((done) => (timer = setTimeout(() => done(null), stopLimitMs)));
    const ended = await Promise.race([this.exit, hung]);
    clearTimeout(timer);
    if (!ended) {
      this.child.kill("SIGKILL");
      await this.exit;
    }
    await Promise.all([this.dataDir, this.outputDir, this.home].map((dir) => rm(dir, { recursive: true, force: true })));
    return ended ?? { code: null, signal: "hung" };
  }
}

/** Starts quillmarsh-web on port 0 with its own data folder, output folder and home folder. */
export async function startApp({ feedbackUrl }) {
  await access(webProgram, constants.X_OK).catch(() => {
    throw new Error(`no program at ${webProgram}: build it with scripts/build.sh, or name it in QUILLMARSH_WEB`);
  });
  const dataDir = await mkdtemp(join(tmpdir(), "qm-e2e-data-"));
  const outputDir = await mkdtemp(join(tmpdir(), "qm-e2e-out-"));
  const home = await mkdtemp(join(tmpdir(), "qm-e2e-home-"));
  const child = spawn(webProgram, ["--port", "0", "--data-dir", dataDir, "--feedback-url", feedbackUrl], {
    stdio: ["ignore", "pipe", "pipe"],
    env: loopbackEnvironment(home),
  });
  const stderr = [];
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => stderr.push(chunk));
  const spawned = new Promise((done, reject) => {
    child.once("spawn", done);
    child.once("error", reject);
  });
  try {
    await spawned;
    const lines = await readStartupLines(child);
    const url = lines.find((line) => line.startsWith("[info] url: ")).slice("[info] url: ".length);
    const appDir = lines.find((line) => line.startsWith("[info] appDir: "))?.slice("[info] appDir: ".length);
    return new RunningApp({ child, url, appDir, dataDir, outputDir, home, stderr });
  } catch (error) {
    child.kill("SIGKILL");
    await Promise.all([dataDir, outputDir, home].map((dir) => rm(dir, { recursive: true, force: true })));
    throw error;
  }
}
