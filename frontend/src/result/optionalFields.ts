// Fields that the back end may send beside the records' usual keys. The screens show them
// when present and do without them otherwise.
import type { CheckResult, RunHistory } from "../api/types";
import { readableUrl } from "./readableUrl";

export interface ResultExtras {
  /** How many pages link to the target: the true count, also beyond the pages listed. */
  referrer_count?: number;
  /** The status of the first response when the check followed a redirect (301, 302, ...). */
  redirect_status?: number;
}

export interface HistoryRowExtras {
  /** Why the run ended early: the stop reason, or the error's message. */
  stop_reason?: string;
  /** The URL that stopped the run as blocked. */
  blocked_url?: string;
}

export type HistoryRow = RunHistory & HistoryRowExtras;

const positiveInteger = (value: unknown): value is number => Number.isInteger(value) && (value as number) > 0;

/** "301 → https://..." for a followed redirect (without the status when it is not sent), else null. */
export function redirectNote(result: CheckResult & ResultExtras): string | null {
  if (!result.final_url || result.final_url === result.target_url) return null;
  const status = positiveInteger(result.redirect_status) ? `${result.redirect_status} ` : "";
  return `${status}→ ${readableUrl(result.final_url)}`;
}

/**
 * A link on the site's own pages that a permanent redirect (301, 308) answered: the link
 * should lead to where the redirect ends.
 */
export function isInternalPermanentRedirect(result: CheckResult & ResultExtras): boolean {
  const permanent = result.redirect_status === 301 || result.redirect_status === 308;
  return permanent && result.url_type.startsWith("internal") && redirectNote(result) !== null;
}

/** The number of linking pages beyond the one shown in the row. */
export function otherReferrerCount(result: CheckResult & ResultExtras): number {
  return positiveInteger(result.referrer_count) ? Math.max(0, result.referrer_count - 1) : 0;
}

/**
 * How many references the run recorded to the target; a run stored before they were kept
 * knows the one linking page of the row, if any.
 */
export function referenceCount(result: CheckResult & ResultExtras): number {
  const count = result.referrer_count;
  if (Number.isInteger(count) && (count as number) >= 0) return count as number;
  return result.source_url !== "" ? 1 : 0;
}

/** A history row's text field, or undefined when it is absent or not text. */
export function historyText(row: HistoryRow, key: keyof HistoryRowExtras): string | undefined {
  const value = row[key];
  return typeof value === "string" && value !== "" ? value : undefined;
}
