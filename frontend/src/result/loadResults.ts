import { getRunResult } from "../api/commands";
import type { CheckResult } from "../api/types";

/** The largest page that the back end hands out. */
export const resultPageSize = 5000;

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
 * `cancelled` is asked between pages (the screen was left).
 */
export async function loadAllResults(
  runId: string,
  onProgress: (progress: LoadProgress) => void,
  cancelled: () => boolean = () => false,
): Promise<LoadProgress> {
  let results: CheckResult[] = [];
  let total = 0;
  for (;;) {
    const page = await getRunResult(runId, results.length, resultPageSize);
    if (cancelled()) return { results, total, done: false };
    const pageResults = Array.isArray(page.results) ? page.results : [];
    if (results.length === 0) total = page.total;
    results = results.concat(pageResults);
    const done = !page.has_more || pageResults.length === 0 || results.length >= total;
    const progress = { results, total: Math.max(total, results.length), done };
    onProgress(progress);
    if (done) return progress;
  }
}
