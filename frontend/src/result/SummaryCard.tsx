import type { CheckSummary, ErrorBreakdown } from "../api/types";
import { Card } from "../ui/Card";
import { StatusBadge } from "../ui/StatusBadge";
import { formatDateTime, formatGroupedNumber } from "../ui/format";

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
      <dt className="text-[11px] text-gray-400">{label}</dt>
      <dd className={`mt-0.5 text-sm font-medium break-all ${highlighted ? "text-red-600" : "text-gray-800"}`}>
        {value}
      </dd>
    </div>
  );
}

/** "自ドメイン — 404/410: 1　5xx: 0　timeout: 0　blocked: 0"; the gaps are ideographic spaces. */
export function breakdownLine(side: "自ドメイン" | "外部ドメイン", counts: ErrorBreakdown): string {
  return (
    `${side} — 404/410: ${counts.not_found}` +
    `\u30005xx: ${counts.server_error}\u3000timeout: ${counts.timeout}\u3000blocked: ${counts.blocked}`
  );
}

export function SummaryCard({ summary }: { summary: CheckSummary }) {
  const fields: [string, string, boolean?][] = [
    ["プロファイル", summary.profile_name],
    ["モード", summary.mode === "crawl" ? "Crawl" : "Sitemap"],
    ["開始URL", summary.start_url],
    ["実行日時", formatDateTime(summary.started_at)],
    ["チェックページ数", formatGroupedNumber(summary.pages_checked)],
    ["チェックリソース数", formatGroupedNumber(summary.resources_checked)],
    ["検出リンク数", formatGroupedNumber(summary.links_found)],
    ["問題URL数", formatGroupedNumber(summary.problem_urls_unique), summary.problem_urls_unique > 0],
  ];
  return (
    <Card>
      <div className="mb-4 flex items-center gap-3">
        <h2 className="text-sm font-semibold text-gray-800">実行サマリ</h2>
        <StatusBadge status={summary.execution_status} />
      </div>
      <dl className="grid grid-cols-2 gap-x-6 gap-y-4 sm:grid-cols-4">
        {fields.map(([label, value, highlighted]) => (
          <SummaryField key={label} label={label} value={value} highlighted={highlighted} />
        ))}
      </dl>
      <div className="mt-4 flex flex-wrap gap-x-8 gap-y-1 border-t border-gray-100 pt-3 text-[11px] text-gray-500">
        <p>{breakdownLine("自ドメイン", summary.errors_internal)}</p>
        <p>{breakdownLine("外部ドメイン", summary.errors_external)}</p>
      </div>
    </Card>
  );
}
