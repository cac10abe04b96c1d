import type { Active, Over } from "@dnd-kit/core";
import { describe, expect, it } from "vitest";
import { sortAnnouncements } from "./announcements";

const names: Record<string, string> = { a: "アルファ", b: "ブラボー", c: "チャーリー" };
const say = sortAnnouncements(["a", "b", "c"], (id) => names[id]!);
const active = (id: string) => ({ id }) as Active;
const over = (id: string) => ({ id }) as Over;

describe("announcements while sorting", () => {
  it("names the row and counts places from 1", () => {
    expect(say.onDragStart({ active: active("b") })).toBe("「ブラボー」を持ち上げました。3件中2番目です。");
    expect(say.onDragOver({ active: active("b"), over: over("c") })).toBe("「ブラボー」を3件中3番目に移動しました。");
    expect(say.onDragOver({ active: active("b"), over: over("b") })).toBe(
      "「ブラボー」を3件中2番目（元の位置）で持ち上げています。",
    );
    expect(say.onDragEnd({ active: active("a"), over: over("c") })).toBe("「アルファ」を3件中3番目に置きました。");
  });

  it.each([
    ["on itself", over("a")],
    ["outside the rows", null],
  ])("says a drop %s leaves the row where it was", (_case, target) => {
    expect(say.onDragEnd({ active: active("a"), over: target })).toBe("「アルファ」を元の位置に戻しました。");
  });

  it("says a cancelled move put the row back", () => {
    expect(say.onDragCancel({ active: active("c"), over: over("a") })).toBe(
      "並べ替えを取り消しました。「チャーリー」は元の位置に戻りました。",
    );
  });
});
