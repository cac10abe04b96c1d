import { describe, expect, it } from "vitest";
import { uniqueRowKeys } from "./DataTable";

describe("row keys", () => {
  it("keeps unique keys and numbers the repeats of a key", () => {
    const keys = uniqueRowKeys(["a", "b", "a", "a"], (row) => row);
    expect(keys.slice(0, 2)).toEqual(["a", "b"]);
    expect(new Set(keys).size).toBe(4);
  });
});
