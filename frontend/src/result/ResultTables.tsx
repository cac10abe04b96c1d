import { memo } from "react";
import { Badge } from "../ui/Badge";
import { DataTable, type Column, type DataTableProps } from "../ui/DataTable";
import { ResultBadge } from "./ResultBadge";
import { ReferencesButton } from "./References";
import { RowMenuButton } from "./RowMenu";
import { urlTypeLabel } from "./findings";
import { otherReferrerCount, redirectNote } from "./optionalFields";
import { readableUrl } from "./readableUrl";
import { textsOf, type ResultRow } from "./tableView";

/** Every row is one line of this height, so that only the rows in sight need drawing. */
export const resultRowHeight = 37;

const oneLine = "truncate";
const urlClasses = `${oneLine} font-mono text-gray-800`;
const greyText = `${oneLine} text-gray-600`;

/** The whole address on hover: as read, and as stored when that differs. */
function fullAddress(raw: string, readable: string): string | undefined {
  if (raw === "") return undefined;
  return readable === raw ? raw : `${readable}\n${raw}`;
}

const typeColumn: Column<ResultRow> = {
  header: "種別",
  width: "112px",
  sortKey: "type",
  className: `whitespace-nowrap text-gray-600`,
  cell: (r) => urlTypeLabel(r.result.url_type),
};

function urlColumn(header: string): Column<ResultRow> {
  return {
    header,
    share: 1.4,
    sortKey: "url",
    className: urlClasses,
    title: (r) => fullAddress(r.result.target_url, textsOf(r).target),
    cell: (r) => textsOf(r).target,
  };
}

/** A followed redirect: an arrow whose name and hover text say where it led. */
function RedirectMark({ note }: { note: string }) {
  return (
    <span title={note} className="ml-1 inline-flex align-middle text-gray-600">
      <svg role="img" aria-label={note} viewBox="0 0 16 16" className="size-3.5" fill="none" stroke="currentColor">
        <path d="M3 3v5a3 3 0 0 0 3 3h7M10 8l3 3-3 3" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
      </svg>
    </span>
  );
}

// Wide enough for the longest badge, リダイレクト過多 (302), with its redirect mark beside it.
const resultWidth = "184px";

function resultColumn(header: string): Column<ResultRow> {
  return {
    header,
    width: resultWidth,
    sortKey: "result",
    className: "whitespace-nowrap",
    cell: (r) => {
      const note = redirectNote(r.result);
      return (
        <>
          <ResultBadge result={r.result} />
          {note && <RedirectMark note={note} />}
        </>
      );
    },
  };
}

const sourceColumn: Column<ResultRow> = {
  header: "リンク元",
  sortKey: "source",
  className: greyText,
  title: (r) => fullAddress(r.result.source_url, textsOf(r).source),
  cell: (r) => {
    const others = otherReferrerCount(r.result);
    return (
      <>
        {textsOf(r).source}
        {others > 0 && <span className="ml-1 text-gray-600">ほか{others}件</span>}
      </>
    );
  },
};

/** The first linking page and, for a problem, the button that lists every page linking to it. */
const problemSourceColumn: Column<ResultRow> = {
  ...sourceColumn,
  className: "flex items-center",
  cell: (r) => (
    <>
      <span className={`min-w-0 flex-1 ${greyText}`}>{textsOf(r).source}</span>
      <ReferencesButton result={r.result} />
    </>
  ),
};

const anchorColumn: Column<ResultRow> = {
  header: "アンカー",
  share: 0.6,
  sortKey: "anchor",
  className: greyText,
  title: (r) => r.result.anchor_text || undefined,
  cell: (r) => r.result.anchor_text || "—",
};

/** Where a followed redirect ended, readable, with the exact address on hover. */
const redirectTargetColumn: Column<ResultRow> = {
  header: "転送先",
  share: 1.2,
  className: urlClasses,
  title: (r) => fullAddress(r.result.final_url, readableUrl(r.result.final_url)),
  cell: (r) => redirectNote(r.result) ?? "",
};

const changeColumn: Column<ResultRow> = {
  header: "前回比",
  width: "84px",
  sortKey: "change",
  cell: (r) => (r.isNew ? <Badge colour="bg-blue-100 text-blue-800">新規</Badge> : null),
};

const depthColumn: Column<ResultRow> = {
  header: "深度",
  width: "64px",
  sortKey: "depth",
  className: "text-gray-700 tabular-nums",
  cell: (r) => r.result.depth,
};

const nowColumn: Column<ResultRow> = {
  header: "今回",
  width: resultWidth,
  sortKey: "now",
  className: "whitespace-nowrap",
  cell: (r) => (r.now ? <ResultBadge result={r.now} /> : <span className="text-xs text-gray-600">未チェック</span>),
};

/** The row's last column, with the row's menu at its end. */
function withRowMenu(column: Column<ResultRow>): Column<ResultRow> {
  return {
    ...column,
    // The cell holds the text itself and keeps room at its end for the button placed there:
    // no box around the text, and no flexible layout, in each row. It takes the row's height,
    // so that the button shows also beside no text.
    className: `relative self-stretch pr-11 ${column.className ?? ""}`,
    cell: (r) => (
      <>
        {column.cell(r)}
        <RowMenuButton result={r.result} />
      </>
    ),
  };
}

const problemColumns = [
  typeColumn,
  urlColumn("問題URL"),
  resultColumn("結果"),
  problemSourceColumn,
  withRowMenu(anchorColumn),
];
const comparedProblemColumns = [
  typeColumn,
  urlColumn("問題URL"),
  resultColumn("結果"),
  changeColumn,
  problemSourceColumn,
  withRowMenu(anchorColumn),
];
const redirectColumns = [
  typeColumn,
  urlColumn("リンク先URL"),
  redirectTargetColumn,
  problemSourceColumn,
  withRowMenu(anchorColumn),
];
const allColumns = [typeColumn, urlColumn("URL"), resultColumn("結果"), depthColumn, withRowMenu(sourceColumn)];
const resolvedColumns = [
  typeColumn,
  urlColumn("URL"),
  resultColumn("前回の結果"),
  nowColumn,
  withRowMenu(sourceColumn),
];

export type TableKind = "problems" | "compared-problems" | "all" | "redirects" | "resolved";

const columnsOf: Record<TableKind, Column<ResultRow>[]> = {
  problems: problemColumns,
  "compared-problems": comparedProblemColumns,
  all: allColumns,
  redirects: redirectColumns,
  resolved: resolvedColumns,
};

const rowKey = (r: ResultRow) => `${r.result.target_url}\n${r.result.source_url}\n${r.result.result}`;

type ResultTableProps = { kind: TableKind } & Pick<
  DataTableProps<ResultRow>,
  "rows" | "label" | "emptyMessage" | "sort" | "onSort" | "scrollKey"
>;

// Memoised: a list may hold 50,000 rows, and only a new list, sort or table changes a table.
export const ResultTable = memo(function ResultTable({ kind, ...table }: ResultTableProps) {
  return <DataTable columns={columnsOf[kind]} rowKey={rowKey} rowHeight={resultRowHeight} {...table} />;
});
