// What changed since the profile's previous run. A problem is the same problem when its
// target URL and its result label are the same: a page that went from 404 to 5xx needs
// other work, so it counts as a new problem, and its 404 as resolved.
import type { CheckResult, RunHistory } from "../api/types";
import { isProblem, type ResolvedProblem } from "./findings";

export type { ResolvedProblem };

export function problemKey(result: CheckResult): string {
  return `${result.result}\u0000${result.target_url}`;
}

/**
 * The run that the profile made before this one: the next older history row with the same
 * profile name. The history is newest first; without this run's own row nothing is known.
 */
export function previousRunOf(history: RunHistory[], runId: string, profileName: string): RunHistory | null {
  const own = history.findIndex((row) => row.run_id === runId);
  if (own < 0) return null;
  return history.slice(own + 1).find((row) => row.profile_name === profileName) ?? null;
}

export interface RunChanges {
  /** Tells whether a problem of this run was absent from the previous run. */
  isNew: (result: CheckResult) => boolean;
  /** Problems of this run that are new, counted as rows like the problem list. */
  newCount: number;
  /** Each problem of the previous run that is gone, once, in the previous run's order. */
  resolved: ResolvedProblem[];
}

export function compareRuns(current: CheckResult[], previous: CheckResult[]): RunChanges {
  const before = new Set(previous.filter(isProblem).map(problemKey));
  const nowKeys = new Set<string>();
  const nowByTarget = new Map<string, CheckResult>();
  let newCount = 0;
  for (const result of current) {
    if (!nowByTarget.has(result.target_url)) nowByTarget.set(result.target_url, result);
    if (!isProblem(result)) continue;
    const key = problemKey(result);
    nowKeys.add(key);
    if (!before.has(key)) newCount++;
  }
  const resolved: ResolvedProblem[] = [];
  const listed = new Set<string>();
  for (const result of previous) {
    if (!isProblem(result)) continue;
    const key = problemKey(result);
    if (nowKeys.has(key) || listed.has(key)) continue;
    listed.add(key);
    resolved.push({ before: result, now: nowByTarget.get(result.target_url) ?? null });
  }
  return { isNew: (result) => isProblem(result) && !before.has(problemKey(result)), newCount, resolved };
}
