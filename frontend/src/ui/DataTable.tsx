import type { ComponentType, CSSProperties, ReactNode } from "react";

export interface Column<Row> {
  header: ReactNode;
  cell: (row: Row) => ReactNode;
  /** A fixed width; without one the column takes a share of the free width. */
  width?: string;
  /** The size of that share against the other columns without a width (1 when not given). */
  share?: number;
  /** Classes of each cell of the column (text size, colour, wrapping). */
  className?: string;
}

/** What a custom row element gets: it must draw one element with these props and the cells. */
export interface DataRowProps<Row> {
  row: Row;
  className: string;
  style: CSSProperties;
  children: ReactNode;
}

export interface DataTableProps<Row> {
  columns: Column<Row>[];
  rows: Row[];
  rowKey: (row: Row) => string;
  emptyMessage?: string;
  /** Draws each row instead of the plain one, for rows that do more (dragging). */
  rowComponent?: ComponentType<DataRowProps<Row>>;
}

function PlainRow<Row>({ className, style, children }: DataRowProps<Row>) {
  return (
    <div role="row" className={className} style={style}>
      {children}
    </div>
  );
}

/**
 * Keys of the rows, each once: a key that comes again gets its occurrence number, so
 * rows that share their natural key (a page listed twice in a sitemap) are still told apart.
 */
export function uniqueRowKeys<Row>(rows: Row[], rowKey: (row: Row) => string): string[] {
  const seen = new Map<string, number>();
  return rows.map((row) => {
    const key = rowKey(row);
    const count = seen.get(key) ?? 0;
    seen.set(key, count + 1);
    return count === 0 ? key : `${key}\u0000${count}`;
  });
}

const flexibleMinimum = "7rem";

/**
 * A table of rows that all share one column grid. Each row is its own box that the browser
 * may skip drawing while it is out of sight, so a table of thousands of rows stays quick to
 * show; every row is still in the page (no paging, nothing left out).
 */
export function DataTable<Row>({
  columns,
  rows,
  rowKey,
  emptyMessage = "データがありません",
  rowComponent: RowElement = PlainRow,
}: DataTableProps<Row>) {
  const template = columns.map((c) => c.width ?? `minmax(${flexibleMinimum}, ${c.share ?? 1}fr)`).join(" ");
  const minWidth = `calc(${columns.map((c) => c.width ?? flexibleMinimum).join(" + ")})`;
  const grid: CSSProperties = { display: "grid", gridTemplateColumns: template };
  const rowStyle: CSSProperties = { ...grid, contentVisibility: "auto", containIntrinsicSize: "auto 2.75rem" };
  const keys = uniqueRowKeys(rows, rowKey);
  return (
    <div className="overflow-x-auto rounded-lg border border-gray-200 bg-white">
      <div role="table" className="text-sm" style={{ minWidth }}>
        <div role="rowgroup">
          <div role="row" className="bg-gray-50" style={grid}>
            {columns.map((column, i) => (
              <div
                key={i}
                role="columnheader"
                className="px-3 py-2 text-left text-xs font-semibold whitespace-nowrap text-gray-500"
              >
                {column.header}
              </div>
            ))}
          </div>
        </div>
        <div role="rowgroup">
          {rows.length === 0 ? (
            <div role="row" className="border-t border-gray-200" style={grid}>
              <div role="cell" className="col-span-full px-3 py-8 text-center text-sm text-gray-400">
                {emptyMessage}
              </div>
            </div>
          ) : (
            rows.map((row, index) => (
              <RowElement
                key={keys[index]}
                row={row}
                className="items-start border-t border-gray-200 hover:bg-gray-50"
                style={rowStyle}
              >
                {columns.map((column, i) => (
                  <div key={i} role="cell" className={`min-w-0 px-3 py-2 ${column.className ?? ""}`}>
                    {column.cell(row)}
                  </div>
                ))}
              </RowElement>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
