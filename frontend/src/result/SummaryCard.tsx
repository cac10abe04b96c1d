import type { CheckSummary, ErrorBreakdown, RunHistory } from "../api/types";
import { Card } from "../ui/Card";
import { StatusBadge } from "../ui/StatusBadge";
import { formatDateTime, formatGroupedNumber } from "../ui/format";
import { modeLabel, runKindLabel } from "../ui/runLabels";

/** What the card tells about a run: everything from the end event's summary, less from a history row. */
export interface RunOverview {
  profileName: string;
  status: string;
  startedAt: string;
  /** As shown: the mode's label, with the run's kind when it has one. */
  mode?: string;
  startUrl?: string;
  pagesChecked: number;
  resourcesChecked?: number;
  linksFound?: number;
  problems: number;
  breakdown?: { internal: ErrorBreakdown; external: ErrorBreakdown };
}

export function overviewOfSummary(summary: CheckSummary): RunOverview {
  return {
    profileName: summary.profile_name,
    status: summary.execution_status,
    startedAt: summary.started_at,
    mode: [modeLabel(summary.mode), runKindLabel(summary.run_kind)].filter(Boolean).join("・"),
    startUrl: summary.start_url,
    pagesChecked: summary.pages_checked,
    resourcesChecked: summary.resources_checked,
    linksFound: summary.links_found,
    problems: summary.problem_urls_unique,
    breakdown: { internal: summary.errors_internal, external: summary.errors_external },
  };
}

export function overviewOfHistory(row: RunHistory): RunOverview {
  return {
    profileName: row.profile_name,
    status: row.execution_status,
    startedAt: row.started_at,
    pagesChecked: row.pages_checked,
    problems: row.problem_urls_unique,
  };
}

/** Where the comparison with the profile's previous run stands. */
export type ComparisonState =
  | { state: "loading" }
  | { state: "none" }
  | { state: "failed" }
  | { state: "ready"; previous: RunHistory; newCount: number; resolvedCount: number };

export function SummaryField({
  label,
  value,
  highlighted = false,
}: {
  label: string;
  value: string;
  highlighted?: boolean;
}) {
  return (
    <div className="min-w-0">
      <dt className="text-[11px] text-gray-600">{label}</dt>
      <dd className={`mt-0.5 text-sm font-medium break-all ${highlighted ? "text-red-600" : "text-gray-800"}`}>
        {value}
      </dd>
    </div>
  );
}

/** "自ドメイン — 404/410: 1　5xx: 0　タイムアウト: 0　アクセス拒否: 0"; the gaps are ideographic spaces. */
export function breakdownLine(side: "自ドメイン" | "外部ドメイン", counts: ErrorBreakdown): string {
  return (
    `${side} — 404/410: ${counts.not_found}` +
    `\u30005xx: ${counts.server_error}\u3000タイムアウト: ${counts.timeout}\u3000アクセス拒否: ${counts.blocked}`
  );
}

function comparisonNote(comparison: ComparisonState): string {
  switch (comparison.state) {
    case "loading":
      return "前回の実行との比較を準備しています...";
    case "none":
      return "このプロファイルの前回の実行が履歴にないため、前回との比較はありません。";
    case "failed":
      return "前回の実行を読み込めなかったため、前回との比較はありません。";
    case "ready":
      return `前回の実行（${formatDateTime(comparison.previous.started_at)}）と比べた数です。`;
  }
}

/** `redirects`: the internal links answered by a permanent redirect, counted when there are any. */
export function SummaryCard({
  overview,
  comparison,
  redirects = 0,
}: {
  overview: RunOverview;
  comparison: ComparisonState;
  redirects?: number;
}) {
  const count = (value: number | undefined) => (value === undefined ? undefined : formatGroupedNumber(value));
  const fields: [string, string | undefined, boolean?][] = [
    ["プロファイル", overview.profileName],
    ["モード", overview.mode],
    ["開始URL", overview.startUrl],
    ["実行日時", formatDateTime(overview.startedAt)],
    ["チェックページ数", count(overview.pagesChecked)],
    ["チェックリソース数", count(overview.resourcesChecked)],
    ["検出リンク数", count(overview.linksFound)],
    ["問題URL数", count(overview.problems), overview.problems > 0],
  ];
  if (redirects > 0) fields.push(["要更新リダイレクト", count(redirects)]);
  if (comparison.state === "ready") {
    fields.push(
      ["新規の問題", count(comparison.newCount), comparison.newCount > 0],
      ["解決済み", count(comparison.resolvedCount)],
    );
  }
  return (
    <Card>
      <div className="mb-4 flex items-center gap-3">
        <h2 className="text-sm font-semibold text-gray-800">実行サマリ</h2>
        <StatusBadge status={overview.status} />
      </div>
      <dl className="grid grid-cols-2 gap-x-6 gap-y-4 sm:grid-cols-4">
        {fields
          .filter((field): field is [string, string, boolean?] => field[1] !== undefined)
          .map(([label, value, highlighted]) => (
            <SummaryField key={label} label={label} value={value} highlighted={highlighted} />
          ))}
      </dl>
      <div className="mt-4 flex flex-col gap-1 border-t border-gray-100 pt-3 text-[11px] text-gray-600">
        {overview.breakdown && (
          <div className="flex flex-wrap gap-x-8 gap-y-1">
            <p>{breakdownLine("自ドメイン", overview.breakdown.internal)}</p>
            <p>{breakdownLine("外部ドメイン", overview.breakdown.external)}</p>
          </div>
        )}
        <p>{comparisonNote(comparison)}</p>
      </div>
    </Card>
  );
}
