import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../test/fakeBridge";
import { storedProfile, summaryOf } from "../test/profiles";
import { renderScreen } from "../test/render";
import { ProfileListScreen } from "./ProfileListScreen";

const summaries = ["一", "二", "三", "四"].map((name, i) =>
  summaryOf(storedProfile(`p${i + 1}`, name, { memo: i === 1 ? "" : `メモ${i + 1}` })),
);

async function showList(list = summaries) {
  const bridge = FakeBridge.install().answer("GetProfiles", list.length ? { data: list } : {});
  const view = renderScreen(<ProfileListScreen />);
  await screen.findAllByRole("button", { name: "＋ 新規作成" });
  return { bridge, ...view };
}

const names = () =>
  screen
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("cell")[1]!.textContent);

const rowOf = (name: string) => screen.getByText(name).closest("[role=row]") as HTMLElement;

describe("ProfileListScreen", () => {
  it("lists the profiles in their stored order with a dash for an empty memo", async () => {
    await showList();
    expect(names()).toEqual(["一", "二", "三", "四"]);
    expect(within(rowOf("二")).getByText("—")).toBeInTheDocument();
    expect(within(rowOf("一")).getByText("クロール")).toBeInTheDocument();
  });

  it("shows the empty view with its own create button", async () => {
    const { navigate } = await showList([]);
    expect(screen.getByText("プロファイルがまだありません")).toBeInTheDocument();
    expect(screen.queryByRole("table")).not.toBeInTheDocument();
    const buttons = screen.getAllByRole("button", { name: "＋ 新規作成" });
    expect(buttons).toHaveLength(2);
    await userEvent.click(buttons[1]!);
    expect(navigate).toHaveBeenCalledWith({ name: "profile-edit", profileId: null });
  });

  it("reports a failed first load above the empty view", async () => {
    FakeBridge.install().answer("GetProfiles", { error: { code: "INTERNAL", message: "x" } });
    renderScreen(<ProfileListScreen />);
    expect(await screen.findByRole("alert")).toHaveTextContent("プロファイル一覧の取得に失敗しました");
    expect(screen.getByText("プロファイルがまだありません")).toBeInTheDocument();
  });

  it("duplicates a profile and loads the list again", async () => {
    const { bridge } = await showList();
    const copy = summaryOf(storedProfile("p5", "一 (コピー)"));
    bridge.answer("DuplicateProfile", {}).answer("GetProfiles", { data: [...summaries, copy] });
    await userEvent.click(within(rowOf("一")).getByRole("button", { name: "複製" }));
    expect(bridge.callsOf("DuplicateProfile")).toEqual([["p1"]]);
    expect(names()).toEqual(["一", "二", "三", "四", "一 (コピー)"]);
  });

  describe("deleting", () => {
    async function askToDelete(name: string) {
      const view = await showList();
      await userEvent.click(within(rowOf(name)).getByRole("button", { name: "削除" }));
      return { ...view, dialog: screen.getByRole("dialog", { name: "プロファイルを削除しますか？" }) };
    }

    it("asks first and does nothing on cancel", async () => {
      const { bridge, dialog } = await askToDelete("三");
      expect(dialog).toHaveTextContent("「三」を削除します。この操作は元に戻せません。");
      await userEvent.click(within(dialog).getByRole("button", { name: "キャンセル" }));
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      expect(bridge.callsOf("DeleteProfile")).toEqual([]);
    });

    it("opens on キャンセル, keeps Tab inside, and Escape cancels back to the row's 削除", async () => {
      const { bridge, dialog } = await askToDelete("三");
      const cancel = within(dialog).getByRole("button", { name: "キャンセル" });
      expect(cancel).toHaveFocus();
      await userEvent.tab();
      await userEvent.tab();
      expect(cancel).toHaveFocus();
      await userEvent.keyboard("{Escape}");
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      expect(within(rowOf("三")).getByRole("button", { name: "削除" })).toHaveFocus();
      expect(bridge.callsOf("DeleteProfile")).toEqual([]);
    });

    it("deletes on confirmation and loads the list again", async () => {
      const { bridge, dialog } = await askToDelete("三");
      bridge.answer("DeleteProfile", {}).answer("GetProfiles", { data: summaries.filter((p) => p.id !== "p3") });
      await userEvent.click(within(dialog).getByRole("button", { name: "削除" }));
      expect(bridge.callsOf("DeleteProfile")).toEqual([["p3"]]);
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      expect(names()).toEqual(["一", "二", "四"]);
    });

    it("closes the dialog and reports a profile that is already gone, without reloading", async () => {
      const { bridge, dialog } = await askToDelete("三");
      bridge.answer("DeleteProfile", { error: { code: "NOT_FOUND", message: "NOT_FOUND" } });
      await userEvent.click(within(dialog).getByRole("button", { name: "削除" }));
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      expect(screen.getByRole("alert")).toHaveTextContent("削除に失敗しました");
      expect(bridge.callsOf("GetProfiles")).toHaveLength(1);
    });

    it("deletes once on a double click of 削除 and reports no failure for the deleted profile", async () => {
      const { bridge, dialog } = await askToDelete("三");
      // The store removes the file once; asked again it no longer finds it.
      let stored = true;
      bridge.hold("DeleteProfile").answer("GetProfiles", { data: summaries.filter((p) => p.id !== "p3") });
      await userEvent.dblClick(within(dialog).getByRole("button", { name: "削除" }));
      await act(async () => {
        for (const call of bridge.pending("DeleteProfile")) {
          call.resolve(stored ? {} : { error: { code: "NOT_FOUND", message: "NOT_FOUND" } });
          stored = false;
        }
      });
      expect(screen.queryByRole("alert")).not.toBeInTheDocument();
      expect(bridge.callsOf("DeleteProfile")).toEqual([["p3"]]);
      expect(names()).toEqual(["一", "二", "四"]);
    });
  });

  describe("dragging a row by its handle", () => {
    // jsdom lays nothing out: rows 40 px high, one under the other, from y = 100.
    function layOutRows() {
      vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
        const row = this.getAttribute("role") === "row" && this.parentElement?.children;
        const index = row ? [...row].indexOf(this) : -1;
        const top = index >= 0 ? 100 + index * 40 : 0;
        const height = index >= 0 ? 40 : 0;
        return { x: 0, y: top, top, left: 0, width: 800, height, right: 800, bottom: top + height, toJSON() {} };
      });
    }

    // Each event settles before the next, as between a user's movements.
    async function press(name: string) {
      const start = { isPrimary: true, button: 0, clientX: 20, clientY: 120 };
      const at = (dy: number) => ({ ...start, clientY: start.clientY + dy });
      const handle = within(rowOf(name)).getByTitle("ドラッグして並べ替え");
      await act(async () => fireEvent.pointerDown(handle, start));
      return {
        moveBy: (dy: number) => act(async () => fireEvent.pointerMove(document, at(dy))),
        releaseAt: (dy: number) => act(async () => fireEvent.pointerUp(document, at(dy))),
      };
    }

    async function drag(name: string, dy: number) {
      const pointer = await press(name);
      await pointer.moveBy(dy / 2);
      await pointer.moveBy(dy);
      await pointer.releaseAt(dy);
    }

    it.each([
      ["the first onto the third", "一", 80, ["二", "三", "一", "四"]],
      ["the fourth onto the second", "四", -80, ["一", "四", "二", "三"]],
    ])("drops %s and saves the whole new order", async (_case, name, dy, expected) => {
      const { bridge } = await showList();
      bridge.answer("ReorderProfiles", {});
      layOutRows();
      await drag(name, dy);
      expect(names()).toEqual(expected);
      expect(bridge.callsOf("ReorderProfiles")).toEqual([
        [expected.map((n) => summaries.find((p) => p.profile_name === n)!.id)],
      ]);
    });

    it("starts a drag only once the pointer has moved 5 px", async () => {
      const { bridge } = await showList();
      layOutRows();
      const pointer = await press("一");
      await pointer.moveBy(4);
      expect(rowOf("一")).not.toHaveClass("opacity-40");
      await pointer.moveBy(6);
      expect(rowOf("一")).toHaveClass("opacity-40");
      await pointer.releaseAt(6);
      expect(names()).toEqual(["一", "二", "三", "四"]);
      expect(bridge.callsOf("ReorderProfiles")).toEqual([]);
    });

    it("sorts with the keyboard, says each step in Japanese, and saves the order as a drop does", async () => {
      const { bridge } = await showList();
      bridge.answer("ReorderProfiles", {});
      layOutRows();
      const handle = within(rowOf("一")).getByRole("button", { name: "「一」を並べ替え" });
      expect(handle).toHaveAttribute("aria-roledescription", "並べ替え可能な行");
      handle.focus();
      const said = () => screen.getByRole("status", { hidden: true }).textContent;
      await userEvent.keyboard(" ");
      expect(said()).toBe("「一」を4件中1番目（元の位置）で持ち上げています。");
      await userEvent.keyboard("{ArrowDown}{ArrowDown}");
      expect(said()).toBe("「一」を4件中3番目に移動しました。");
      await userEvent.keyboard(" ");
      expect(said()).toBe("「一」を4件中3番目に置きました。");
      expect(names()).toEqual(["二", "三", "一", "四"]);
      expect(bridge.callsOf("ReorderProfiles")).toEqual([[["p2", "p3", "p1", "p4"]]]);
    });

    it("puts a row lifted with the keyboard back on Escape", async () => {
      const { bridge } = await showList();
      layOutRows();
      within(rowOf("二")).getByRole("button", { name: "「二」を並べ替え" }).focus();
      await userEvent.keyboard(" {ArrowDown}{Escape}");
      expect(names()).toEqual(["一", "二", "三", "四"]);
      expect(bridge.callsOf("ReorderProfiles")).toEqual([]);
    });

    it("keeps the new order on screen when saving it fails", async () => {
      const { bridge } = await showList();
      bridge.answer("ReorderProfiles", { error: { code: "INTERNAL", message: "x" } });
      layOutRows();
      await drag("一", 80);
      expect(screen.getByRole("alert")).toHaveTextContent("並べ替えの保存に失敗しました");
      expect(names()).toEqual(["二", "三", "一", "四"]);
    });
  });
});
