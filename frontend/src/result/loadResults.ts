import { getRunResult, isIpcError } from "../api/commands";
import type { CheckResult } from "../api/types";

/**
 * What the user is told when a run's results cannot be read: a run without a result file
 * (it could not be stored, or was deleted) is named as such, anything else is a failed read.
 */
export function resultsFailureText(error: unknown): string {
  return isIpcError(error, "NOT_FOUND")
    ? "この実行の結果は保存されていません（保存できなかったか、削除されました）"
    : "結果の取得に失敗しました";
}

/** The largest page that the back end hands out. */
export const resultPageSize = 5000;

// The fields whose texts recur across a run's results: each linking page is named by all of
// its links, and a type, result or link text (a menu's "ホーム") by thousands of results.
const recurringFields = ["source_url", "url_type", "result", "result_detail", "anchor_text"] as const;

/**
 * Makes each recurring text of the page one string, shared through `known` with the pages read
 * before, and a final address equal to its target that same string. A large run's results
 * then hold far fewer strings: less memory, and less for the browser to trace in each
 * collection of its heap while the table scrolls.
 */
export function shareRecurringTexts(results: CheckResult[], known: Map<string, string>): void {
  for (const result of results) {
    for (const field of recurringFields) {
      const text = result[field];
      if (typeof text !== "string") continue;
      const shared = known.get(text);
      if (shared === undefined) known.set(text, text);
      else result[field] = shared;
    }
    if (result.final_url === result.target_url) result.final_url = result.target_url;
  }
}

export interface LoadProgress {
  results: CheckResult[];
  /** The number of stored results, as the back end counts them. */
  total: number;
  done: boolean;
}

/**
 * Reads every stored result of a run, page by page, reporting after each page. Stops when
 * the back end says there is no more, when a page brings nothing new, or when the total it
 * named at first is reached, so that a wrong "has_more" cannot keep it asking for ever.
 * `cancelled` is asked between pages (the screen was left). With `keep`, only the results it
 * accepts are kept: the others are dropped page by page, before they can pile up in memory.
 */
export async function loadAllResults(
  runId: string,
  onProgress: (progress: LoadProgress) => void,
  cancelled: () => boolean = () => false,
  keep?: (result: CheckResult) => boolean,
): Promise<LoadProgress> {
  let results: CheckResult[] = [];
  let read = 0;
  let total = 0;
  const known = new Map<string, string>();
  for (;;) {
    const page = await getRunResult(runId, read, resultPageSize);
    if (cancelled()) return { results, total, done: false };
    const pageResults = Array.isArray(page.results) ? page.results : [];
    if (read === 0) total = page.total;
    read += pageResults.length;
    const kept = keep ? pageResults.filter(keep) : pageResults;
    shareRecurringTexts(kept, known);
    results = results.concat(kept);
    const done = !page.has_more || pageResults.length === 0 || read >= total;
    const progress = { results, total: Math.max(total, read), done };
    onProgress(progress);
    if (done) return progress;
  }
}
