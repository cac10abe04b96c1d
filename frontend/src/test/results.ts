import type { CheckResult, CheckSummary, RunHistory } from "../api/types";

/** A check result of an internal page linked from the site's top page, with the given changes. */
export function checkResult(
  target: string,
  label: string,
  detail: string,
  changes: Partial<CheckResult> = {},
): CheckResult {
  return {
    source_url: "https://a.example/",
    target_url: target,
    final_url: target,
    url_type: "internal_html",
    status_code: 0,
    result: label,
    result_detail: detail,
    depth: 1,
    is_crawl_target: true,
    anchor_text: "",
    ...changes,
  };
}

/** The summary of a run that has counted nothing yet. */
export function emptyCheckSummary(runId: string, profileName: string, mode: string, startUrl: string): CheckSummary {
  return {
    run_id: runId,
    profile_name: profileName,
    mode,
    start_url: startUrl,
    started_at: new Date().toISOString(),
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
}

/** A completed run's history row of the profile "本番", with the given changes. */
export function historyRow(runId: string, changes: Partial<RunHistory> = {}): RunHistory {
  return {
    run_id: runId,
    profile_name: "本番",
    started_at: "2026-03-14T09:05:07+09:00",
    execution_status: "completed",
    problem_urls_unique: 0,
    pages_checked: 0,
    ...changes,
  };
}
