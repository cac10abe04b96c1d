// A simulated back end for looking at the page in a browser: a few profiles in memory,
// runs that count up on a timer, and a history of finished runs. Development only.
import type { Transport } from "../src/bridge";
import { ListenerTable } from "../src/bridge/transport";
import type { CheckResult, CheckSummary, Profile, RunHistory } from "../src/api/types";
import { newProfileDefaults } from "../src/profile/defaults";
import { summaryOf } from "../src/test/profiles";

export interface FakeOptions {
  /** Answer time of every command, in milliseconds. */
  latency: number;
  /** Time between two progress events of a run. */
  stepMillis: number;
  /** Progress events before a run completes. */
  steps: number;
  /** Start without any profile. */
  empty: boolean;
  /** Commands that answer an "INTERNAL" error. */
  failing: string[];
}

export function optionsFromQuery(search: string): FakeOptions {
  const q = new URLSearchParams(search);
  const num = (key: string, fallback: number) => (q.has(key) ? Number(q.get(key)) : fallback);
  return {
    latency: num("latency", 120),
    stepMillis: num("step", 400),
    steps: num("steps", 25),
    empty: q.has("empty"),
    failing: (q.get("fail") ?? "").split(",").filter(Boolean),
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
  const history: RunHistory[] = [];
  const results = new Map<string, CheckResult[]>();
  let active: { runId: string; stop: () => void } | null = null;

  const find = (id: unknown) => profiles.find((p) => p.id === id);
  const notFound = { error: { code: "NOT_FOUND", message: "NOT_FOUND" } };
  const nonEmpty = <T>(list: T[]) => (list.length ? { data: list } : {});

  function startRun(profileId: unknown) {
    if (active) return { error: { code: "CONFLICT", message: "実行中の処理があります" } };
    const p = find(profileId);
    if (!p) return notFound;
    const runId = uuid();
    const startedAt = new Date().toISOString();
    const site = p.mode === "sitemap" ? p.sitemap.sitemap_url : (p.crawl.start_urls[0] ?? "");
    const origin = site ? new URL(site).origin : "https://example.invalid";
    const list: CheckResult[] = [];
    const summary: CheckSummary = {
      run_id: runId,
      profile_name: p.profile_name,
      mode: p.mode,
      start_url: site,
      started_at: startedAt,
      finished_at: "",
      execution_status: "",
      stop_reason: "",
      total_checked: 0,
      pages_checked: 0,
      resources_checked: 0,
      problem_urls_unique: 0,
      links_found: 0,
      links_found_unique: 0,
      errors_internal: { not_found: 0, server_error: 0, timeout: 0, blocked: 0 },
      errors_external: { not_found: 0, server_error: 0, timeout: 0, blocked: 0 },
    };
    let step = 0;
    let stopRequested = false;

    const finish = (status: string) => {
      clearInterval(timer);
      active = null;
      summary.execution_status = status;
      summary.finished_at = new Date().toISOString();
      const savedFiles = p.output.csv
        ? [`${p.output.output_dir}/${p.profile_name}_problems.csv`, `${p.output.output_dir}/${p.profile_name}_all.csv`]
        : [];
      results.set(runId, list);
      history.unshift({
        run_id: runId,
        profile_name: p.profile_name,
        started_at: startedAt,
        execution_status: status,
        problem_urls_unique: summary.problem_urls_unique,
        pages_checked: summary.pages_checked,
        ...(savedFiles.length ? { saved_files: savedFiles } : {}),
      });
      if (status === "stopped_manual") {
        summary.stop_reason = "手動停止";
        emit("run:stopped", {
          run_id: runId,
          execution_status: status,
          stop_reason: summary.stop_reason,
          summary,
          saved_files: savedFiles,
        });
      } else {
        emit("run:complete", { run_id: runId, execution_status: status, summary, saved_files: savedFiles });
      }
    };

    const timer = setInterval(() => {
      if (stopRequested) return finish("stopped_manual");
      step++;
      const isPage = step % 3 !== 0;
      const problem = step % 7 === 0;
      const target = isPage
        ? `${origin}/articles/${2020 + (step % 6)}/post-${step}.html`
        : `${origin}/assets/img/photo-${step}.jpg`;
      list.push({
        source_url: step === 1 ? "" : `${origin}/`,
        target_url: target,
        final_url: target,
        url_type: isPage ? "internal_html" : "internal_resource",
        status_code: problem ? 404 : 200,
        result: problem ? "404" : "ok",
        result_detail: problem ? "404" : "200",
        depth: step === 1 ? 0 : 1,
        is_crawl_target: isPage,
        anchor_text: "",
      });
      summary.total_checked++;
      if (isPage) summary.pages_checked++;
      else summary.resources_checked++;
      summary.links_found += isPage ? 37 : 0;
      if (problem) {
        summary.problem_urls_unique++;
        summary.errors_internal.not_found++;
      }
      emit("run:progress", {
        run_id: runId,
        pages_checked: summary.pages_checked,
        resources_checked: summary.resources_checked,
        links_found: summary.links_found,
        problem_urls: summary.problem_urls_unique,
        current_url: target,
      });
      if (step >= options.steps) finish(step >= 60 ? "limit_reached" : "completed");
    }, options.stepMillis);

    active = { runId, stop: () => (stopRequested = true) };
    return { data: { run_id: runId } };
  }

  function emit(name: string, payload: unknown) {
    // A copy, as if it had crossed the bridge as JSON.
    listeners.emit(name, JSON.parse(JSON.stringify(payload)));
  }

  function answer(method: string, args: unknown[]): unknown {
    if (options.failing.includes(method))
      return { error: { code: "INTERNAL", message: `${method} に失敗しました（開発用）` } };
    switch (method) {
      case "GetProfiles":
        return nonEmpty([...profiles].sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0)).map(summaryOf));
      case "GetProfile": {
        const p = find(args[0]);
        return p ? { data: p } : notFound;
      }
      case "SaveProfile": {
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
      case "DeleteProfile": {
        const index = profiles.findIndex((p) => p.id === args[0]);
        if (index < 0) return notFound;
        profiles.splice(index, 1);
        return {};
      }
      case "DuplicateProfile": {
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
      case "ReorderProfiles":
        (args[0] as string[]).forEach((id, i) => {
          const p = find(id);
          if (p) p.sort_order = i + 1;
        });
        return {};
      case "StartCrawl":
      case "StartSitemap":
        return startRun(args[0]);
      case "StopRun":
        if (active && active.runId === args[0]) active.stop();
        return {};
      case "GetRunHistory":
        return nonEmpty(history);
      case "GetRunResult": {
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
      case "OpenOutputFolder":
        return {};
      case "SelectOutputFolder":
        return { path: "/home/user/Documents/linkcheck-reports" };
      case "SubmitFeedback":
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
