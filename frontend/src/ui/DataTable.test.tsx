import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DataTable, rowsInSight, uniqueRowKeys, type Column, type DataRowProps } from "./DataTable";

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

describe("a table of rows in sight", () => {
  it("draws only the rows in sight and those just beyond, while telling how many there are", () => {
    render(<DataTable columns={columns} rows={items(1000)} rowKey={(i) => String(i.id)} rowHeight={40} label="一覧" />);
    expect(screen.getByRole("table")).toHaveAttribute("aria-rowcount", "1001");
    // Unmeasured (no layout here), the box counts as 800 px: 20 rows, 8 spare, in blocks of 4.
    expect(bodyRows()).toHaveLength(28);
    expect(bodyRows()[0]).toHaveAttribute("aria-rowindex", "2");
    expect(within(bodyRows()[0]!).getAllByRole("cell")[1]).toHaveAttribute("title", "whole item 0");
    // The rows line up with the header: their row group hands them its column grid.
    const headerGrid = screen.getAllByRole("row")[0]!.style.gridTemplateColumns;
    expect(headerGrid).not.toBe("");
    expect(bodyRows()[0]!.parentElement!.style.getPropertyValue("--row-grid")).toBe(headerGrid);

    const box = screen.getByRole("region", { name: "一覧" });
    box.scrollTop = 4100;
    fireEvent.scroll(box);
    // Rows 102 to 122 in sight: 94 to 130 with the spare ones, 92 to 131 in whole blocks.
    expect(bodyRows()).toHaveLength(40);
    expect(bodyRows()[0]).toHaveAttribute("aria-rowindex", String(92 + 2));
    // The rows drawn start where row 92 belongs.
    expect(bodyRows()[0]!.parentElement).toHaveStyle({ paddingTop: `${92 * 40}px`, height: `${1000 * 40}px` });

    // Within the same blocks the page stays as it is.
    const drawn = bodyRows();
    box.scrollTop = 4140;
    fireEvent.scroll(box);
    expect(bodyRows()).toEqual(drawn);
  });

  it("draws only the rows of the blocks coming into sight when it scrolls on", () => {
    const named = vi.fn((item: Item) => item.name);
    const spied: Column<Item>[] = [columns[0]!, { header: "名前", cell: named }];
    const list = items(1000);
    const idOf = (item: Item) => String(item.id);
    render(<DataTable columns={spied} rows={list} rowKey={idOf} rowHeight={40} label="一覧" />);
    named.mockClear();
    const box = screen.getByRole("region", { name: "一覧" });
    // One block further: rows 0 to 31 are drawn, 28 to 31 for the first time.
    box.scrollTop = 160;
    fireEvent.scroll(box);
    expect(bodyRows()).toHaveLength(32);
    expect(named.mock.calls.map(([item]) => item.id)).toEqual([28, 29, 30, 31]);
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

  it("shows its empty message", () => {
    render(<DataTable columns={columns} rows={[]} rowKey={(i) => String(i.id)} rowHeight={40} emptyMessage="なし" />);
    expect(screen.getByRole("cell")).toHaveTextContent("なし");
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
