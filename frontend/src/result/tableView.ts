// Which rows a result table shows, and in what order: label and side filters, a search over
// addresses and link texts, and sorting by any column. Pure, so that 50,000 rows are handled
// the same way in tests and on screen.
import type { CheckResult } from "../api/types";
import { readableUrl } from "./readableUrl";

export interface ResultRow {
  result: CheckResult;
  /** Position in the stored order (the order of checking). */
  order: number;
  /** A problem that the profile's previous run did not have. */
  isNew: boolean;
  /** For a resolved problem: this run's result at its URL, null when not checked again. */
  now?: CheckResult | null;
  // Kept on the row rather than in a WeakMap keyed by the result: the heap's collections,
  // which can come in the middle of a scroll, mark a WeakMap's entries one by one in extra
  // passes, and a list of 50,000 rows would give as many. The texts go with their list.
  /** The readable addresses, once the row is drawn or sorted by them. */
  texts?: RowTexts;
  /** What the search looks at, from the first search on. */
  searchText?: string;
}

export type SortKey = "type" | "url" | "result" | "depth" | "source" | "anchor" | "change" | "now";
export type SortDirection = "ascending" | "descending";
export interface SortOrder {
  key: SortKey;
  direction: SortDirection;
}

export type Side = "all" | "internal" | "external";

export interface RowFilter {
  /** Result labels to show; empty shows every label. */
  labels: readonly string[];
  side: Side;
  query: string;
  newOnly: boolean;
}

export const noFilter: RowFilter = { labels: [], side: "all", query: "", newOnly: false };

export function isFiltered(filter: RowFilter): boolean {
  return filter.labels.length > 0 || filter.side !== "all" || filter.query.trim() !== "" || filter.newOnly;
}

interface RowTexts {
  target: string;
  source: string;
}

/** The readable forms of a row's addresses, worked out once per row. */
export function textsOf(row: ResultRow): RowTexts {
  return (row.texts ??= { target: readableUrl(row.result.target_url), source: readableUrl(row.result.source_url) });
}

/** Everything the search box looks at, lower-cased: raw and readable addresses, link text. */
function searchableText(row: ResultRow): string {
  if (row.searchText === undefined) {
    const { result } = row;
    const { target, source } = textsOf(row);
    row.searchText = [result.target_url, target, result.source_url, source, result.anchor_text ?? ""]
      .join("\n")
      .toLowerCase();
  }
  return row.searchText;
}

/** Internal as the summary counts it: a result without a response (timeout) has no type and counts as external. */
export function isInternal(result: CheckResult): boolean {
  return result.url_type === "internal_html" || result.url_type === "internal_resource";
}

function matches(row: ResultRow, filter: RowFilter, query: string): boolean {
  const { result } = row;
  if (filter.labels.length > 0 && !filter.labels.includes(result.result)) return false;
  if (filter.side !== "all" && isInternal(result) !== (filter.side === "internal")) return false;
  if (filter.newOnly && !row.isNew) return false;
  return query === "" || searchableText(row).includes(query);
}

const typeRanks = ["internal_html", "external_html", "internal_resource", "external_resource"];
const labelRanks = ["404", "5xx", "timeout", "blocked", "ok"];

function rankIn(ranks: string[], value: string): number {
  const rank = ranks.indexOf(value);
  return rank < 0 ? ranks.length : rank;
}

const compareText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

function compareOutcome(a: CheckResult | null | undefined, b: CheckResult | null | undefined): number {
  if (!a || !b) return (a ? 0 : 1) - (b ? 0 : 1); // not checked sorts last
  return (
    rankIn(labelRanks, a.result) - rankIn(labelRanks, b.result) ||
    a.status_code - b.status_code ||
    compareText(a.result_detail, b.result_detail)
  );
}

const comparators: Record<SortKey, (a: ResultRow, b: ResultRow) => number> = {
  type: (a, b) => rankIn(typeRanks, a.result.url_type) - rankIn(typeRanks, b.result.url_type),
  url: (a, b) => compareText(textsOf(a).target, textsOf(b).target),
  result: (a, b) => compareOutcome(a.result, b.result),
  depth: (a, b) => a.result.depth - b.result.depth,
  source: (a, b) => compareText(textsOf(a).source, textsOf(b).source),
  anchor: (a, b) => compareText(a.result.anchor_text ?? "", b.result.anchor_text ?? ""),
  change: (a, b) => Number(b.isNew) - Number(a.isNew),
  now: (a, b) => compareOutcome(a.now, b.now),
};

/** The rows that pass the filter, sorted; rows that compare equal keep the order of checking. */
export function viewRows(rows: ResultRow[], filter: RowFilter, sort: SortOrder | null): ResultRow[] {
  const query = filter.query.trim().toLowerCase();
  const shown = isFiltered(filter) ? rows.filter((row) => matches(row, filter, query)) : rows;
  if (!sort) return shown;
  const compare = comparators[sort.key];
  const sign = sort.direction === "ascending" ? 1 : -1;
  return (shown === rows ? rows.slice() : shown).sort((a, b) => sign * compare(a, b) || a.order - b.order);
}

/** Rows per result label, for the filter buttons. */
export function countLabels(rows: ResultRow[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const { result } of rows) counts.set(result.result, (counts.get(result.result) ?? 0) + 1);
  return counts;
}

/** A click on a column header: ascending, then descending, then back to the order of checking. */
export function nextSort(current: SortOrder | null, key: SortKey): SortOrder | null {
  if (current?.key !== key) return { key, direction: "ascending" };
  return current.direction === "ascending" ? { key, direction: "descending" } : null;
}
