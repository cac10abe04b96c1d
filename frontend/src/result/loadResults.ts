import { getRunResult } from "../api/commands";
import type { CheckResult } from "../api/types";

/** The largest page that the back end hands out. */
export const resultPageSize = 5000;

export interface LoadProgress {
  /** The results read so far, those that `keep` chose. */
  results: CheckResult[];
  /** The number of stored results, as the back end counts them. */
  total: number;
  done: boolean;
}

/**
 * Makes the addresses that results repeat one string each: a linking page is held once, not
 * once per link on it, and an end address that is the checked one is that same string.
 */
function shareAddresses(result: CheckResult, seen: Map<string, string>): CheckResult {
  const source = seen.get(result.source_url);
  if (source === undefined) seen.set(result.source_url, result.source_url);
  else result.source_url = source;
  if (result.final_url === result.target_url) result.final_url = result.target_url;
  return result;
}

/**
 * Reads every stored result of a run, page by page, reporting after each page. Stops when
 * the back end says there is no more, when a page brings nothing new, or when the total it
 * named at first is reached, so that a wrong "has_more" cannot keep it asking for ever.
 * `cancelled` is asked between pages (the screen was left). Only the results that `keep`
 * chooses are held, so that a caller that needs a few of them does not hold them all.
 */
export async function loadAllResults(
  runId: string,
  onProgress: (progress: LoadProgress) => void,
  cancelled: () => boolean = () => false,
  keep: (result: CheckResult) => boolean = () => true,
): Promise<LoadProgress> {
  let results: CheckResult[] = [];
  const addresses = new Map<string, string>();
  let read = 0;
  let total = 0;
  for (;;) {
    const page = await getRunResult(runId, read, resultPageSize);
    if (cancelled()) return { results, total, done: false };
    const pageResults = Array.isArray(page.results) ? page.results : [];
    if (read === 0) total = page.total;
    read += pageResults.length;
    results = results.concat(pageResults.filter(keep).map((result) => shareAddresses(result, addresses)));
    const done = !page.has_more || pageResults.length === 0 || read >= total;
    const progress = { results, total: Math.max(total, read), done };
    onProgress(progress);
    if (done) return progress;
  }
}
