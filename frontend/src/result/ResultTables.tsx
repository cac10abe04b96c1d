import { memo } from "react";
import type { CheckResult } from "../api/types";
import { DataTable, type Column } from "../ui/DataTable";
import { ResultBadge } from "./ResultBadge";
import { urlTypeLabel } from "./findings";

// The type and result columns are a little wider than their labels' usual 100 and 90 px:
// rows share one fixed grid, so a column cannot grow to fit "内部リソース" or "blocked (403)".
const typeColumn: Column<CheckResult> = {
  header: "種別",
  width: "112px",
  className: "whitespace-nowrap text-gray-500",
  cell: (r) => urlTypeLabel(r.url_type),
};

const urlClasses = "font-mono break-all text-gray-800";

const resultColumn: Column<CheckResult> = { header: "結果", width: "136px", cell: (r) => <ResultBadge result={r} /> };

const sourceColumn: Column<CheckResult> = {
  header: "リンク元",
  className: "break-all text-gray-500",
  cell: (r) => r.source_url,
};

const problemColumns: Column<CheckResult>[] = [
  typeColumn,
  { header: "問題URL", className: urlClasses, cell: (r) => r.target_url },
  resultColumn,
  sourceColumn,
  { header: "アンカー", share: 0.5, className: "break-all text-gray-500", cell: (r) => r.anchor_text || "—" },
];

const allColumns: Column<CheckResult>[] = [
  typeColumn,
  { header: "URL", className: urlClasses, cell: (r) => r.target_url },
  resultColumn,
  { header: "深度", width: "50px", className: "text-gray-700", cell: (r) => r.depth },
  sourceColumn,
];

const rowKey = (r: CheckResult) => `${r.target_url}\n${r.source_url}`;

// Memoised: a page holds up to 5000 rows, and nothing but a new list changes a table.
export const ProblemsTable = memo(function ProblemsTable({
  problems,
  emptyMessage,
}: {
  problems: CheckResult[];
  emptyMessage: string;
}) {
  return <DataTable columns={problemColumns} rows={problems} rowKey={rowKey} emptyMessage={emptyMessage} />;
});

export const AllResultsTable = memo(function AllResultsTable({
  results,
  emptyMessage,
}: {
  results: CheckResult[];
  emptyMessage?: string;
}) {
  return <DataTable columns={allColumns} rows={results} rowKey={rowKey} emptyMessage={emptyMessage} />;
});
