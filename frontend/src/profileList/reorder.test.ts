import { describe, expect, it } from "vitest";
import { orderAfterDrop } from "./reorder";

const rows = ["a", "b", "c", "d"].map((id) => ({ id }));
const ids = (list: { id: string }[] | null) => list?.map((row) => row.id).join("") ?? null;

describe("order after a drop", () => {
  it.each([
    ["the first onto the third", "a", "c", "bcad"],
    ["the fourth onto the second", "d", "b", "adbc"],
    ["the second onto the first", "b", "a", "bacd"],
    ["the first onto the last", "a", "d", "bcda"],
    ["a row onto itself", "b", "b", null],
    ["a row onto nothing", "b", null, null],
    ["a row onto one that is gone", "b", "x", null],
  ])("dropping %s", (_case, dragged, over, expected) => {
    expect(ids(orderAfterDrop(rows, dragged, over))).toBe(expected);
    expect(ids(rows)).toBe("abcd");
  });
});
