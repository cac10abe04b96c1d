import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import {
  arrangeBlocks,
  blocksDrawn,
  DataTable,
  firstBlockDrawn,
  rowsInSight,
  uniqueRowKeys,
  type Column,
  type DataRowProps,
} from "./DataTable";

describe("row keys", () => {
  it("keeps unique keys and numbers the repeats of a key", () => {
    const keys = uniqueRowKeys(["a", "b", "a", "a"], (row) => row);
    expect(keys.slice(0, 2)).toEqual(["a", "b"]);
    expect(new Set(keys).size).toBe(4);
  });
});

describe("rows in sight", () => {
  it.each([
    ["at the top", 0, 1, { first: 0, last: 15 }],
    ["scrolled part of a row", 1015, 1, { first: 45, last: 66 }],
    ["at the end", 9800, 1, { first: 485, last: 500 }],
    ["beyond the end after the list shrank", 50_000, 1, { first: 485, last: 500 }],
    ["in blocks, at the top", 0, 8, { first: 0, last: 16 }],
    ["in blocks, scrolled part of a row", 1015, 8, { first: 40, last: 72 }],
    ["in blocks, a block further", 1175, 8, { first: 48, last: 80 }],
    ["in blocks, at the end", 9800, 8, { first: 480, last: 500 }],
  ])("%s", (_case, scrollTop, block, expected) => {
    expect(rowsInSight(scrollTop, 200, 20, 500, 5, block)).toEqual(expected);
  });
});

interface Item {
  id: number;
  name: string;
}

const items = (count: number): Item[] => Array.from({ length: count }, (_, id) => ({ id, name: `item ${id}` }));
const columns: Column<Item>[] = [
  { header: "番号", sortKey: "id", cell: (item) => item.id },
  { header: "名前", cell: (item) => item.name, title: (item) => `whole ${item.name}` },
];
const bodyRows = () => within(screen.getByRole("table")).getAllByRole("row").slice(1);

describe("blocks drawn", () => {
  it("always cover the rows in sight and their spare rows, up to the end of the list", () => {
    const [viewport, rowHeight, spare, block] = [190, 20, 5, 4];
    const drawn = blocksDrawn(viewport, rowHeight, spare, block);
    for (const rowCount of [0, 3, 41, 500]) {
      for (let scrollTop = 0; scrollTop <= rowCount * rowHeight; scrollTop += 7) {
        const { first, last } = rowsInSight(scrollTop, viewport, rowHeight, rowCount, spare, block);
        const firstBlock = firstBlockDrawn(first, rowCount, block, drawn);
        expect(firstBlock * block).toBeLessThanOrEqual(first);
        expect(Math.min(rowCount, (firstBlock + drawn) * block)).toBeGreaterThanOrEqual(last);
      }
    }
  });
});

describe("arranging the block elements", () => {
  const element = (id: string): HTMLElement => Object.assign(document.createElement("div"), { id });
  const [e0, e1, e2, e3] = [element("e0"), element("e1"), element("e2"), element("e3")];
  const order = (group: HTMLElement) => [...group.children].map((child) => child.id);

  it.each([
    // From blocks 10-13 in e2, e3, e0, e1: what is wanted, and which elements move.
    ["one block down", [e3, e0, e1, e2], 11, ["e2"]],
    ["one block up", [e1, e2, e3, e0], 9, ["e1"]],
    ["a jump", [e1, e2, e3, e0], 21, ["e0", "e3", "e2", "e1"]],
    ["a list that got shorter", [e2, e3], 10, ["e0", "e1"]],
  ])("moves only what shows other blocks: %s", (_case, wanted, firstBlock, moved) => {
    const group = document.createElement("div");
    const placed = new Map<HTMLElement, number>();
    arrangeBlocks(group, [e2, e3, e0, e1], 10, placed);
    const moves = arrangeBlocks(group, wanted, firstBlock, placed);
    expect(order(group)).toEqual(wanted.map((element) => element.id));
    expect(moves.map((element) => element.id)).toEqual(moved);
  });
});

describe("a table of rows in sight", () => {
  it("draws only the rows in sight and those just beyond, while telling how many there are", () => {
    render(<DataTable columns={columns} rows={items(1000)} rowKey={(i) => String(i.id)} rowHeight={40} label="一覧" />);
    expect(screen.getByRole("table")).toHaveAttribute("aria-rowcount", "1001");
    // Unmeasured (no layout here), the box counts as 800 px: 21 rows touched, 8 spare on
    // either side, in blocks of 4: 10 blocks.
    expect(bodyRows()).toHaveLength(40);
    expect(bodyRows()[0]).toHaveAttribute("aria-rowindex", "2");
    expect(within(bodyRows()[0]!).getAllByRole("cell")[1]).toHaveAttribute("title", "whole item 0");
    // The rows line up with the header: their row group hands them its column grid.
    const headerGrid = screen.getAllByRole("row")[0]!.style.gridTemplateColumns;
    expect(headerGrid).not.toBe("");
    const rowGroup = screen.getAllByRole("rowgroup")[1]!;
    expect(rowGroup.style.getPropertyValue("--row-grid")).toBe(headerGrid);

    const box = screen.getByRole("region", { name: "一覧" });
    box.scrollTop = 4100;
    fireEvent.scroll(box);
    // Rows 102 to 122 in sight: 94 to 130 with the spare ones, 92 to 131 in whole blocks.
    expect(bodyRows().map((row) => row.getAttribute("aria-rowindex"))).toEqual(
      Array.from({ length: 40 }, (_, i) => String(92 + i + 2)),
    );
    // The rows drawn start where row 92 belongs.
    expect(rowGroup).toHaveStyle({ paddingTop: `${92 * 40}px`, height: `${1000 * 40}px` });

    // Within the same blocks the page stays as it is.
    const drawn = bodyRows();
    box.scrollTop = 4140;
    fireEvent.scroll(box);
    expect(bodyRows()).toEqual(drawn);
  });

  it("hands the rows leaving at one end to those coming in at the other, in reading order", () => {
    const named = vi.fn((item: Item) => item.name);
    const spied: Column<Item>[] = [columns[0]!, { header: "名前", cell: named }];
    render(<DataTable columns={spied} rows={items(1000)} rowKey={(i) => String(i.id)} rowHeight={40} label="一覧" />);
    const [firstRow, secondRow] = bodyRows();
    named.mockClear();
    const box = screen.getByRole("region", { name: "一覧" });
    // One block further: rows 4 to 43, and 40 to 43 take the elements of rows 0 to 3.
    box.scrollTop = 480;
    fireEvent.scroll(box);
    expect(named.mock.calls.map(([item]) => item.id)).toEqual([40, 41, 42, 43]);
    const rowIndexes = () => bodyRows().map((row) => Number(row.getAttribute("aria-rowindex")));
    expect(rowIndexes()).toEqual(Array.from({ length: 40 }, (_, i) => 4 + i + 2));
    expect(bodyRows()[36]).toBe(firstRow);
    expect(within(bodyRows()[37]!).getAllByRole("cell")[1]).toHaveTextContent("item 41");

    // And back.
    box.scrollTop = 0;
    fireEvent.scroll(box);
    expect(rowIndexes()).toEqual(Array.from({ length: 40 }, (_, i) => i + 2));
    expect(bodyRows().slice(0, 2)).toEqual([firstRow, secondRow]);
  });

  it("draws each row once when it opens, for the height the box measures", () => {
    const boxHeight = vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(400);
    try {
      const named = vi.fn((item: Item) => item.name);
      const spied: Column<Item>[] = [columns[0]!, { header: "名前", cell: named }];
      render(<DataTable columns={spied} rows={items(1000)} rowKey={(i) => String(i.id)} rowHeight={40} label="一覧" />);
      // 400 px: 11 rows touched, 8 spare on either side, in blocks of 4: 8 blocks.
      expect(bodyRows()).toHaveLength(32);
      expect(named.mock.calls.map(([item]) => item.id)).toEqual(Array.from({ length: 32 }, (_, i) => i));
    } finally {
      boxHeight.mockRestore();
    }
  });

  it("hands focus to its box when the focused row's elements go to other rows", async () => {
    const withButton: Column<Item>[] = [
      ...columns,
      { header: "操作", cell: (item) => <button type="button">{`操作 ${item.id}`}</button> },
    ];
    render(
      <DataTable columns={withButton} rows={items(1000)} rowKey={(i) => String(i.id)} rowHeight={40} label="一覧" />,
    );
    const box = screen.getByRole("region", { name: "一覧" });
    screen.getByRole("button", { name: "操作 30" }).focus();
    // Row 30 stays drawn: focus stays.
    box.scrollTop = 480;
    fireEvent.scroll(box);
    expect(screen.getByRole("button", { name: "操作 30" })).toHaveFocus();
    // Row 30 is gone, and its elements show another row.
    box.scrollTop = 4000;
    fireEvent.scroll(box);
    expect(box).toHaveFocus();
  });

  it("goes back to the top when its scroll key changes", () => {
    const table = (key: string) => (
      <DataTable
        columns={columns}
        rows={items(1000)}
        rowKey={(i) => String(i.id)}
        rowHeight={40}
        label="一覧"
        scrollKey={key}
      />
    );
    const { rerender } = render(table("a"));
    const box = screen.getByRole("region", { name: "一覧" });
    box.scrollTop = 4000;
    fireEvent.scroll(box);
    rerender(table("b"));
    expect(box.scrollTop).toBe(0);
    expect(bodyRows()[0]).toHaveAttribute("aria-rowindex", "2");
  });

  it("shows its empty message, and rows again when there are some", () => {
    const table = (rows: Item[]) => (
      <DataTable columns={columns} rows={rows} rowKey={(i) => String(i.id)} rowHeight={40} emptyMessage="なし" />
    );
    const { rerender } = render(table([]));
    expect(screen.getByRole("cell")).toHaveTextContent("なし");
    rerender(table(items(1000)));
    expect(bodyRows()).toHaveLength(40);
  });
});

describe("sorting", () => {
  it("asks its owner to sort by a column's key and marks the sorted column", async () => {
    const onSort = vi.fn();
    render(
      <DataTable
        columns={columns}
        rows={items(3)}
        rowKey={(i) => String(i.id)}
        sort={{ key: "id", direction: "descending" }}
        onSort={onSort}
      />,
    );
    const [numberHeader, nameHeader] = screen.getAllByRole("columnheader");
    expect(numberHeader).toHaveAttribute("aria-sort", "descending");
    expect(within(nameHeader!).queryByRole("button")).not.toBeInTheDocument();
    await userEvent.click(within(numberHeader!).getByRole("button", { name: /番号/ }));
    expect(onSort).toHaveBeenCalledWith("id");
  });
});

describe("a table of every row", () => {
  it("draws every row through the given row element", () => {
    const Marked = ({ row, className, style, children }: DataRowProps<Item>) => (
      <div role="row" data-id={row.id} className={className} style={style}>
        {children}
      </div>
    );
    render(<DataTable columns={columns} rows={items(300)} rowKey={(i) => String(i.id)} rowComponent={Marked} />);
    expect(bodyRows()).toHaveLength(300);
    expect(bodyRows()[299]).toHaveAttribute("data-id", "299");
  });
});
