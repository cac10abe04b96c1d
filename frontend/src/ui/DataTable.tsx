import {
  memo,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ComponentType,
  type CSSProperties,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";

export interface Column<Row> {
  header: ReactNode;
  cell: (row: Row) => ReactNode;
  /** A fixed width; without one the column takes a share of the free width. */
  width?: string;
  /** The size of that share against the other columns without a width (1 when not given). */
  share?: number;
  /** Classes of each cell of the column (text size, colour, wrapping). */
  className?: string;
  /** The text shown on hover, for cells that cut their text short. */
  title?: (row: Row) => string | undefined;
  /** Makes the header a button that asks the table's owner to sort by this key. */
  sortKey?: string;
}

export type SortDirection = "ascending" | "descending";

export interface TableSort {
  key: string;
  direction: SortDirection;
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
  /** Tells the rows apart when every row is drawn; rows in sight are told apart by their place. */
  rowKey: (row: Row) => string;
  emptyMessage?: string;
  /** Draws each row instead of the plain one, for rows that do more (dragging). */
  rowComponent?: ComponentType<DataRowProps<Row>>;
  /** The table's name for assistive technology. */
  label?: string;
  /** The column that the rows are sorted by, as the owner sorted them. */
  sort?: TableSort | null;
  onSort?: (key: string) => void;
  /**
   * Draws only the rows in sight, each exactly this many pixels high, in a box of its own
   * that scrolls: for lists of tens of thousands of rows. Cells must then keep to one line.
   */
  rowHeight?: number;
  /** A change of this value scrolls a list of rows in sight back to its top (a new sort or filter). */
  scrollKey?: unknown;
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

/**
 * The rows to draw: those in sight, `spare` more on either side so that scrolling finds them
 * ready, and the rest of their blocks of `block` rows. Whole blocks come and go together, so
 * a scroll within a block changes nothing on the page.
 */
export function rowsInSight(
  scrollTop: number,
  viewportHeight: number,
  rowHeight: number,
  rowCount: number,
  spare: number,
  block = 1,
): { first: number; last: number } {
  // A list that just became shorter may still be scrolled beyond its end: show its last rows.
  const top = Math.max(0, Math.min(scrollTop, rowCount * rowHeight - viewportHeight));
  const first = Math.max(0, Math.floor((Math.floor(top / rowHeight) - spare) / block) * block);
  const last = Math.min(rowCount, Math.ceil((Math.ceil((top + viewportHeight) / rowHeight) + spare) / block) * block);
  return { first, last };
}

const flexibleMinimum = "7rem";
const rowClasses = "items-start border-t border-gray-200 hover:bg-gray-50";
// Rows drawn beyond each edge of the box: a fast flick moves about this many in a frame.
const spareRows = 8;
// Rows come into the page and leave it in blocks of this many: small blocks, so that a fast
// flick draws a few rows in every frame rather than many at once in some frames.
const blockRows = 4;
// Where the box cannot be measured (no layout), it counts as this high.
const unmeasuredHeight = 800;

/** Each column's cell classes, made once per set of columns: every cell then hands the page the same text. */
function useCellClasses<Row>(columns: Column<Row>[]): string[] {
  return useMemo(() => columns.map((column) => `min-w-0 px-3 py-2 ${column.className ?? ""}`), [columns]);
}

// A plain function, not a component: one fiber less in each row.
function cells<Row>(columns: Column<Row>[], cellClasses: string[], row: Row): ReactNode {
  return columns.map((column, i) => (
    <div key={i} role="cell" title={column.title?.(row)} className={cellClasses[i]}>
      {column.cell(row)}
    </div>
  ));
}

function SortMark({ direction }: { direction: SortDirection | undefined }) {
  const mark = direction === "ascending" ? "▲" : direction === "descending" ? "▼" : "↕";
  return (
    <span aria-hidden="true" className={`text-[10px] ${direction ? "text-blue-700" : "text-gray-500"}`}>
      {mark}
    </span>
  );
}

function HeaderRow<Row>({
  columns,
  grid,
  sort,
  onSort,
  sticky,
}: {
  columns: Column<Row>[];
  grid: CSSProperties;
  sort: TableSort | null | undefined;
  onSort: ((key: string) => void) | undefined;
  sticky: boolean;
}) {
  return (
    <div role="rowgroup" className={sticky ? "sticky top-0 z-10" : undefined}>
      <div role="row" aria-rowindex={sticky ? 1 : undefined} className="bg-gray-50" style={grid}>
        {columns.map((column, i) => {
          const direction = column.sortKey !== undefined && sort?.key === column.sortKey ? sort.direction : undefined;
          const sortKey = column.sortKey;
          return (
            <div
              key={i}
              role="columnheader"
              aria-sort={direction}
              className="px-3 py-2 text-left text-xs font-semibold whitespace-nowrap text-gray-600"
            >
              {sortKey !== undefined && onSort ? (
                <button
                  type="button"
                  onClick={() => onSort(sortKey)}
                  className="-mx-1 inline-flex items-center gap-1 rounded px-1 hover:text-gray-900 focus-visible:outline-2 focus-visible:outline-blue-500"
                >
                  {column.header}
                  <SortMark direction={direction} />
                </button>
              ) : (
                column.header
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}

function EmptyBody({ grid, message }: { grid: CSSProperties; message: string }) {
  return (
    <div role="row" className="border-t border-gray-200" style={grid}>
      <div role="cell" className="col-span-full px-3 py-8 text-center text-sm text-gray-600">
        {message}
      </div>
    </div>
  );
}

interface VirtualRowProps<Row> {
  row: Row;
  index: number;
  columns: Column<Row>[];
  cellClasses: string[];
}

// Each row is laid out on its own, on the row group's column grid and exactly its row height,
// one after another from the first drawn; it is painted with the others in the row group's
// layer (no layer of its own to put together). Classes, not an inline style: a row coming
// into sight then costs no style parsing.
const virtualRowClasses = `${rowClasses} grid grid-cols-(--row-grid) h-(--row-height) [contain:size_layout_style]`;

// Memoised: a new list redraws only the rows whose result changed.
const VirtualRow = memo(function VirtualRow<Row>({ row, index, columns, cellClasses }: VirtualRowProps<Row>) {
  return (
    <div role="row" aria-rowindex={index + 2} className={virtualRowClasses}>
      {cells(columns, cellClasses, row)}
    </div>
  );
}) as <Row>(props: VirtualRowProps<Row>) => ReactNode;

interface RowBlockProps<Row> {
  rows: Row[];
  /** The index of the block's first row; a multiple of the block size. */
  start: number;
  columns: Column<Row>[];
  cellClasses: string[];
}

// Memoised on the list and its place in it: while scrolling, a block already in the page is
// left alone. Its rows are keyed by their place in the block, so a block that moves on to
// other rows keeps its elements and only their texts and attributes change.
const RowBlock = memo(function RowBlock<Row>({ rows, start, columns, cellClasses }: RowBlockProps<Row>) {
  return rows
    .slice(start, start + blockRows)
    .map((row, offset) => (
      <VirtualRow key={offset} row={row} index={start + offset} columns={columns} cellClasses={cellClasses} />
    ));
}) as <Row>(props: RowBlockProps<Row>) => ReactNode;

/**
 * How many blocks are drawn at once: as many as the rows in sight, with `spare` rows on either
 * side, can touch at any scroll position. A fixed number, so that scrolling only moves blocks
 * from one end to the other.
 */
export function blocksDrawn(viewportHeight: number, rowHeight: number, spare: number, block: number): number {
  // A box that starts part way into a row touches one row more than fit in it.
  const touched = Math.ceil(viewportHeight / rowHeight) + 1;
  return Math.floor((touched + 2 * spare + 2 * block - 2) / block);
}

/**
 * The first block to draw, for `blocksDrawn` blocks from it: the first block of the rows in
 * sight, held back near the end so that every drawn block holds rows.
 */
export function firstBlockDrawn(firstRow: number, rowCount: number, block: number, drawn: number): number {
  const blocks = Math.ceil(rowCount / block);
  return Math.max(0, Math.min(firstRow / block, blocks - drawn));
}

/**
 * Moves the block elements into the row group in the order of their blocks, `placed` telling
 * which block each showed there before. Only a block element that now shows another block
 * (or is new) is moved: the others stay where they are, already in order. Answers the
 * elements that left their place or the page.
 */
export function arrangeBlocks(
  group: HTMLElement,
  wanted: HTMLElement[],
  firstBlock: number,
  placed: Map<HTMLElement, number>,
): HTMLElement[] {
  const moved: HTMLElement[] = [];
  for (const child of [...group.children] as HTMLElement[]) {
    if (!wanted.includes(child)) {
      moved.push(child);
      child.remove();
      placed.delete(child);
    }
  }
  let next: HTMLElement | null = null;
  for (let i = wanted.length - 1; i >= 0; i--) {
    const element = wanted[i]!;
    if (element.parentNode !== group || placed.get(element) !== firstBlock + i) {
      moved.push(element);
      group.insertBefore(element, next);
      placed.set(element, firstBlock + i);
    }
    next = element;
  }
  return moved;
}

/**
 * The height of the box, null until it is measured: the box is measured before the page is
 * first drawn, so no rows need drawing for a guessed height.
 */
function useViewportHeight(box: React.RefObject<HTMLDivElement | null>): number | null {
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setHeight(element.clientHeight || unmeasuredHeight);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [box]);
  return height;
}

/**
 * A table of rows that all share one column grid. By default every row is in the page and
 * the browser may skip drawing rows out of sight; with `rowHeight` only the rows in sight
 * are drawn, inside a box of its own that scrolls.
 */
export function DataTable<Row>({
  columns,
  rows,
  rowKey,
  emptyMessage = "データがありません",
  rowComponent: RowElement = PlainRow,
  label,
  sort,
  onSort,
  rowHeight,
  scrollKey,
}: DataTableProps<Row>) {
  const template = columns.map((c) => c.width ?? `minmax(${flexibleMinimum}, ${c.share ?? 1}fr)`).join(" ");
  const minWidth = `calc(${columns.map((c) => c.width ?? flexibleMinimum).join(" + ")})`;
  const grid = useMemo<CSSProperties>(() => ({ display: "grid", gridTemplateColumns: template }), [template]);
  const cellClasses = useCellClasses(columns);
  const header = (
    <HeaderRow columns={columns} grid={grid} sort={sort} onSort={onSort} sticky={rowHeight !== undefined} />
  );

  if (rowHeight !== undefined) {
    return (
      <VirtualTable
        columns={columns}
        cellClasses={cellClasses}
        rows={rows}
        grid={grid}
        minWidth={minWidth}
        header={header}
        emptyMessage={emptyMessage}
        label={label}
        rowHeight={rowHeight}
        scrollKey={scrollKey}
      />
    );
  }

  const rowStyle: CSSProperties = { ...grid, contentVisibility: "auto", containIntrinsicSize: "auto 2.75rem" };
  const keys = uniqueRowKeys(rows, rowKey);
  return (
    <div className="overflow-x-auto rounded-lg border border-gray-200 bg-white">
      <div role="table" aria-label={label} className="text-sm" style={{ minWidth }}>
        {header}
        <div role="rowgroup">
          {rows.length === 0 ? (
            <EmptyBody grid={grid} message={emptyMessage} />
          ) : (
            rows.map((row, index) => (
              <RowElement key={keys[index]} row={row} className={rowClasses} style={rowStyle}>
                {cells(columns, cellClasses, row)}
              </RowElement>
            ))
          )}
        </div>
      </div>
    </div>
  );
}

/**
 * The elements that hold one block of rows each. Block `b` is drawn in element `b % count`:
 * while scrolling, the element of the block that leaves at one end takes the rows coming in
 * at the other, instead of new elements. A new count (a resized box) keeps the elements made.
 */
function useBlockElements(count: number): HTMLElement[] {
  const [made] = useState<HTMLElement[]>([]);
  return useMemo(() => {
    while (made.length < count) made.push(document.createElement("div"));
    return made.slice(0, count);
  }, [made, count]);
}

function VirtualTable<Row>({
  columns,
  cellClasses,
  rows,
  grid,
  minWidth,
  header,
  emptyMessage,
  label,
  rowHeight,
  scrollKey,
}: {
  columns: Column<Row>[];
  cellClasses: string[];
  rows: Row[];
  grid: CSSProperties;
  minWidth: string;
  header: ReactNode;
  emptyMessage: string;
  label: string | undefined;
  rowHeight: number;
  scrollKey: unknown;
}) {
  const box = useRef<HTMLDivElement>(null);
  const group = useRef<HTMLDivElement>(null);
  const measuredHeight = useViewportHeight(box);
  const viewportHeight = measuredHeight ?? 0;
  const drawn = measuredHeight === null ? 0 : blocksDrawn(viewportHeight, rowHeight, spareRows, blockRows);
  const blockElements = useBlockElements(drawn);
  // Which block each element shows in the page.
  const placed = useRef(new Map<HTMLElement, number>());
  // The row at the top of the box, changed only when that brings other rows into the page.
  const [topRow, setTopRow] = useState(0);
  const firstBlockFrom = (top: number) =>
    firstBlockDrawn(
      rowsInSight(top * rowHeight, viewportHeight, rowHeight, rows.length, spareRows, blockRows).first,
      rows.length,
      blockRows,
      drawn,
    );

  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
    setTopRow(0);
  }, [scrollKey]);

  function onScroll(scrollTop: number) {
    const top = Math.floor(scrollTop / rowHeight);
    setTopRow((current) => (firstBlockFrom(current) === firstBlockFrom(top) ? current : top));
  }

  const firstBlock = firstBlockFrom(topRow);
  const blockCount = Math.min(drawn, Math.ceil(rows.length / blockRows) - firstBlock);
  const wanted = useMemo(
    () => Array.from({ length: blockCount }, (_, i) => blockElements[(firstBlock + i) % drawn]!),
    [blockElements, firstBlock, blockCount, drawn],
  );

  // Puts the block elements in the page in the order of their blocks, for reading and Tab order.
  useLayoutEffect(() => {
    const rowGroup = group.current;
    if (!rowGroup) return;
    const focused = document.activeElement;
    const moved = arrangeBlocks(rowGroup, wanted, firstBlock, placed.current);
    // A focused button that now stands for another row, or left the page, hands focus to the box.
    if (focused && moved.some((element) => element.contains(focused))) {
      box.current?.focus({ preventScroll: true });
    }
  }, [wanted, firstBlock]);

  // Each element draws its block; the elements keep their own order in this list, so that
  // React never moves them.
  const blocks = blockElements.map((element, slot) => {
    const index = wanted.indexOf(element);
    if (index < 0) return null;
    const start = (firstBlock + index) * blockRows;
    return createPortal(
      <RowBlock rows={rows} start={start} columns={columns} cellClasses={cellClasses} />,
      element,
      slot,
    );
  });
  return (
    <div
      ref={box}
      role="region"
      aria-label={label}
      tabIndex={0}
      onScroll={(event) => onScroll(event.currentTarget.scrollTop)}
      // The rows' places never move, so the browser has nothing to anchor while scrolling.
      style={{ overflowAnchor: "none" }}
      className="max-h-[calc(100vh-8rem)] min-h-40 overflow-auto rounded-lg border border-gray-200 bg-white focus-visible:outline-2 focus-visible:outline-blue-500"
    >
      <div role="table" aria-label={label} aria-rowcount={rows.length + 1} className="text-sm" style={{ minWidth }}>
        {header}
        {rows.length === 0 ? (
          <div role="rowgroup">
            <EmptyBody grid={grid} message={emptyMessage} />
          </div>
        ) : (
          <div
            ref={group}
            role="rowgroup"
            // Its rows and their changes stay inside it: the page around is neither laid out nor painted again.
            style={
              {
                boxSizing: "border-box",
                height: rows.length * rowHeight,
                paddingTop: firstBlock * blockRows * rowHeight,
                contain: "strict",
                "--row-grid": grid.gridTemplateColumns,
                "--row-height": `${rowHeight}px`,
              } as CSSProperties
            }
          />
        )}
        {blocks}
      </div>
    </div>
  );
}
