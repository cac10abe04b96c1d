// A simulated back end for looking at the page in a browser: a few profiles in memory,
// runs that count up on a timer, and a history of finished runs. Development only.
import { Command, type CommandName } from "../src/api/commandNames";
import type { Transport } from "../src/bridge";
import { ListenerTable } from "../src/bridge/transport";
import type { ActiveRun, CheckResult, CheckSummary, Profile, RunHistory } from "../src/api/types";
import { newProfileDefaults } from "../src/profile/defaults";
import { summaryOf } from "../src/test/profiles";
import { countResult, reportFiles, sampleResults, seedHistory } from "./sampleRuns";
import { checkResult, emptyCheckSummary } from "../src/test/results";

export interface FakeOptions {
  /** Answer time of every command, in milliseconds. */
  latency: number;
  /** Time between two progress events of a run. */
  stepMillis: number;
  /** Progress events before a run completes. */
  steps: number;
  /** Start without any profile and without history. */
  empty: boolean;
  /** How a run ends after its steps: completed (limit_reached past 60 steps), or as named. */
  end: "" | "limit" | "blocked" | "manual" | "error";
  /** Results that a run holds when it ends: the steps' results, filled up to this many. */
  rows: number;
  /** Commands that answer an "INTERNAL" error. */
  failing: CommandName[];
}

export function optionsFromQuery(search: string): FakeOptions {
  const q = new URLSearchParams(search);
  const num = (key: string, fallback: number) => (q.has(key) ? Number(q.get(key)) : fallback);
  return {
    latency: num("latency", 120),
    stepMillis: num("step", 400),
    steps: num("steps", 25),
    empty: q.has("empty"),
    end: (q.get("end") ?? "") as FakeOptions["end"],
    rows: num("rows", 0),
    failing: (q.get("fail") ?? "").split(",").filter(Boolean) as CommandName[],
  };
}

function profile(id: string, name: string, memo: string, sortOrder: number, changes: (p: Profile) => void): Profile {
  const p: Profile = { ...newProfileDefaults(), id, profile_name: name, memo, sort_order: sortOrder };
  p.updated_at = new Date(Date.UTC(2026, 2, 10 + sortOrder, 1, 23, 45)).toISOString();
  changes(p);
  return p;
}

function seedProfiles(): Profile[] {
  return [
    profile("7f9c2c1e-1111-4b1a-9d7e-000000000001", "コーポレートサイト（本番）", "毎週月曜に確認", 1, (p) => {
      p.crawl.start_urls = ["https://www.example.co.jp/"];
      p.crawl.allow_hosts = ["www.example.co.jp", "example.co.jp"];
      p.exclude.paths = ["/admin", "/wp-login.php", "/search"];
      p.exclude.extensions = [".zip", ".exe", ".pdf"];
      p.output.output_dir = "~/Documents/linkcheck";
    }),
    profile("7f9c2c1e-2222-4b1a-9d7e-000000000002", "ブログ サイトマップ", "", 2, (p) => {
      p.mode = "sitemap";
      p.sitemap.sitemap_url = "https://blog.example.com/sitemap.xml";
      p.sitemap.max_pages = 200;
    }),
    profile("7f9c2c1e-3333-4b1a-9d7e-000000000003", "ステージング（未設定）", "URL 未入力", 3, () => {}),
  ];
}

const uuid = () => crypto.randomUUID();

export function createFakeBackend(options: FakeOptions): Transport {
  const listeners = new ListenerTable();
  const profiles = options.empty ? [] : seedProfiles();
  const past = options.empty ? [] : seedHistory();
  const history: RunHistory[] = past.map((run) => run.row);
  const results = new Map<string, CheckResult[]>();
  for (const run of past) if (run.results) results.set(run.row.run_id, run.results);
  let active: { run: ActiveRun; stop: () => void } | null = null;

  const find = (id: unknown) => profiles.find((p) => p.id === id);
  const notFound = { error: { code: "NOT_FOUND", message: "NOT_FOUND" } };
  const nonEmpty = <T>(list: T[]) => (list.length ? { data: list } : {});

  function startRun(profileId: unknown) {
    if (active) return { error: { code: "CONFLICT", message: "実行中の処理があります" } };
    const p = find(profileId);
    if (!p) return notFound;
    const runId = uuid();
    const site = p.mode === "sitemap" ? p.sitemap.sitemap_url : (p.crawl.start_urls[0] ?? "");
    const origin = site ? new URL(site).origin : "https://example.invalid";
    const list: CheckResult[] = [];
    const planned = sampleResults(origin, Math.max(options.steps, options.rows) + 1, 1);
    const summary = emptyCheckSummary(runId, p.profile_name, p.mode, site);
    let step = 0;
    let stopRequested = false;

    const finish = (status: string) => {
      clearInterval(timer);
      active = null;
      summary.execution_status = status;
      summary.finished_at = new Date().toISOString();
      const savedFiles = p.output.csv ? reportFiles(p.output.output_dir, p.profile_name, summary.started_at) : [];
      results.set(runId, status === "error" ? [] : list);
      history.unshift({
        run_id: runId,
        profile_name: p.profile_name,
        started_at: summary.started_at,
        execution_status: status,
        problem_urls_unique: summary.problem_urls_unique,
        pages_checked: summary.pages_checked,
        ...(savedFiles.length ? { saved_files: savedFiles } : {}),
      });
      const ended = { run_id: runId, execution_status: status, saved_files: savedFiles };
      if (status === "error") {
        emit("run:error", { ...ended, message: "サイトマップの取得に失敗しました: HTTP 500" });
      } else if (status.startsWith("stopped_")) {
        emit("run:stopped", { ...ended, stop_reason: summary.stop_reason, summary, ...blockedKey(summary) });
      } else {
        emit("run:complete", { ...ended, summary });
      }
    };

    const record = (result: CheckResult) => {
      list.push(result);
      countResult(summary, result);
      emit("run:progress", {
        run_id: runId,
        pages_checked: summary.pages_checked,
        resources_checked: summary.resources_checked,
        links_found: summary.links_found,
        problem_urls: summary.problem_urls_unique,
        current_url: result.target_url,
      });
    };

    const timer = setInterval(() => {
      if (stopRequested) {
        summary.stop_reason = "手動停止";
        return finish("stopped_manual");
      }
      step++;
      if (step === options.steps && options.end === "blocked") {
        const blocked = `${origin}/members/login?from=top`;
        record(checkResult(blocked, "blocked", "blocked (403)", { source_url: `${origin}/`, status_code: 403 }));
        summary.stop_reason = `blocked (403) at ${blocked}`;
        summary.blocked_url = blocked;
        return finish("stopped_blocked");
      }
      record(planned[list.length]!);
      if (step < options.steps) return;
      // A long list arrives at the end in one go rather than as thousands of progress events.
      for (const extra of planned.slice(list.length, options.rows)) record(extra);
      if (options.end === "error") return finish("error");
      if (options.end === "manual") {
        summary.stop_reason = "手動停止";
        return finish("stopped_manual");
      }
      finish(options.end === "limit" || step >= 60 ? "limit_reached" : "completed");
    }, options.stepMillis);

    const run = {
      run_id: runId,
      profile_id: p.id,
      profile_name: p.profile_name,
      mode: p.mode,
      started_at: summary.started_at,
    };
    active = { run, stop: () => (stopRequested = true) };
    return { data: { run_id: runId } };
  }

  const blockedKey = (summary: CheckSummary) => (summary.blocked_url ? { blocked_url: summary.blocked_url } : {});

  function emit(name: string, payload: unknown) {
    // A copy, as if it had crossed the bridge as JSON.
    listeners.emit(name, JSON.parse(JSON.stringify(payload)));
  }

  function answer(method: string, args: unknown[]): unknown {
    if (options.failing.includes(method as CommandName)) {
      // Where a screen shows the back end's own words, they are the real ones here.
      const realMessages: Partial<Record<CommandName, string>> = {
        [Command.SubmitFeedback]: "送信に失敗しました。ネットワーク接続を確認してください。",
        [Command.SelectOutputFolder]:
          "フォルダ選択ダイアログを表示できません（ディスプレイがありません）。出力先のパスを直接入力してください。",
      };
      const message = realMessages[method as CommandName] ?? `${method} に失敗しました（開発用）`;
      return { error: { code: "INTERNAL", message } };
    }
    switch (method) {
      case Command.GetProfiles:
        return nonEmpty([...profiles].sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0)).map(summaryOf));
      case Command.GetProfile: {
        const p = find(args[0]);
        return p ? { data: p } : notFound;
      }
      case Command.SaveProfile: {
        const incoming = args[0] as Profile;
        const clash = profiles.find((p) => p.profile_name === incoming.profile_name && p.id !== incoming.id);
        if (clash) {
          return {
            error: {
              code: "CONFLICT",
              message: `CONFLICT: プロファイル名「${incoming.profile_name}」は既に使用されています`,
            },
          };
        }
        const saved: Profile = { ...incoming, updated_at: new Date().toISOString() };
        const index = profiles.findIndex((p) => p.id === incoming.id);
        if (index >= 0 && incoming.id !== "") profiles[index] = saved;
        else {
          saved.id = uuid();
          saved.sort_order = Math.max(0, ...profiles.map((p) => p.sort_order ?? 0)) + 1;
          profiles.push(saved);
        }
        return { data: saved };
      }
      case Command.DeleteProfile: {
        const index = profiles.findIndex((p) => p.id === args[0]);
        if (index < 0) return notFound;
        profiles.splice(index, 1);
        return {};
      }
      case Command.DuplicateProfile: {
        const p = find(args[0]);
        if (!p) return notFound;
        const copy: Profile = {
          ...structuredClone(p),
          id: uuid(),
          profile_name: `${p.profile_name} (コピー)`,
          sort_order: Math.max(...profiles.map((x) => x.sort_order ?? 0)) + 1,
        };
        profiles.push(copy);
        return { data: copy };
      }
      case Command.ReorderProfiles:
        (args[0] as string[]).forEach((id, i) => {
          const p = find(id);
          if (p) p.sort_order = i + 1;
        });
        return {};
      case Command.StartCrawl:
      case Command.StartSitemap:
        return startRun(args[0]);
      case Command.StopRun:
        if (active && active.run.run_id === args[0]) active.stop();
        return {};
      case Command.GetActiveRun:
        // This back end starts afresh with the page: only a run started since is under way.
        return active ? { data: active.run } : {};
      case Command.GetRunHistory:
        return nonEmpty(history);
      case Command.GetHistoryNotice:
        return {};
      case Command.GetRunResult: {
        const list = results.get(String(args[0]));
        if (!list) return { error: { code: "NOT_FOUND", message: "指定された実行IDが見つかりません" } };
        const offset = Number(args[1]);
        const limit = Number(args[2]) >= 1 && Number(args[2]) <= 5000 ? Number(args[2]) : 5000;
        return {
          data: {
            results: list.slice(offset, offset + limit),
            total: list.length,
            limit,
            has_more: offset + limit < list.length,
          },
        };
      }
      case Command.OpenOutputFolder:
        return {};
      case Command.SelectOutputFolder:
        return { path: "/home/user/Documents/linkcheck-reports" };
      case Command.SubmitFeedback:
        return {};
      default:
        return { error: { code: "INTERNAL", message: `unknown command ${method}` } };
    }
  }

  return {
    call(method, args) {
      return new Promise((resolve) =>
        // Copied, as if it had crossed the bridge as JSON.
        setTimeout(() => resolve(JSON.parse(JSON.stringify(answer(method, args)))), options.latency),
      );
    },
    onEvent: (name, listener) => listeners.add(name, listener),
    openExternal(url) {
      console.info("open in browser:", url);
    },
  };
}
