import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { App } from "../App";
import { ShowHelpContext } from "../shell/helpPages";
import { FakeBridge } from "../test/fakeBridge";
import { HelpMenu } from "./HelpMenu";

const entryLabels = ["クイックガイド", "FAQ", "不具合を報告", "バージョン情報", "プライバシーポリシー", "利用規約"];

function showMenu(bridge = FakeBridge.install()) {
  const showHelp = vi.fn();
  render(
    <ShowHelpContext.Provider value={showHelp}>
      <p>本文</p>
      <HelpMenu />
    </ShowHelpContext.Provider>,
  );
  return { bridge, showHelp };
}

const menuButton = () => screen.getByRole("button", { name: "メニュー" });
const openMenu = () => userEvent.click(menuButton());

async function choose(entry: string) {
  await openMenu();
  await userEvent.click(screen.getByRole("menuitem", { name: entry }));
}

describe("HelpMenu", () => {
  it("lists its entries in order and closes on a press outside", async () => {
    showMenu();
    await openMenu();
    const menu = screen.getByRole("menu");
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual(entryLabels);
    await userEvent.click(screen.getByText("本文"));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("follows the menu button pattern with the keyboard", async () => {
    showMenu();
    menuButton().focus();
    await userEvent.keyboard("{Enter}");
    expect(menuButton()).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByRole("menuitem", { name: "クイックガイド" })).toHaveFocus();
    const steps: [string, string][] = [
      ["{ArrowDown}", "FAQ"],
      ["{ArrowUp}", "クイックガイド"],
      ["{ArrowUp}", "利用規約"],
      ["{ArrowDown}", "クイックガイド"],
      ["{End}", "利用規約"],
      ["{Home}", "クイックガイド"],
    ];
    for (const [key, focused] of steps) {
      await userEvent.keyboard(key);
      expect(screen.getByRole("menuitem", { name: focused })).toHaveFocus();
    }
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(menuButton()).toHaveFocus();

    await userEvent.keyboard("{ArrowUp}");
    expect(screen.getByRole("menuitem", { name: "利用規約" })).toHaveFocus();
    await userEvent.keyboard("{Escape}{ArrowDown}");
    expect(screen.getByRole("menuitem", { name: "クイックガイド" })).toHaveFocus();
  });

  it("opens a page of the application, closes and keeps the focus on its button", async () => {
    const { showHelp } = showMenu();
    await choose("FAQ");
    expect(showHelp).toHaveBeenCalledWith("faq");
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(menuButton()).toHaveFocus();
  });

  it("shows the version until Escape, the backdrop or 閉じる, giving the focus back to the menu", async () => {
    showMenu();
    await choose("バージョン情報");
    const dialog = screen.getByRole("dialog", { name: "Quillmarsh" });
    expect(dialog).toHaveTextContent("v1.0.0");
    expect(within(dialog).getByRole("button", { name: "閉じる" })).toHaveFocus();
    await userEvent.click(within(dialog).getByText("v1.0.0"));
    expect(dialog).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(menuButton()).toHaveFocus();

    await choose("バージョン情報");
    await userEvent.click(screen.getByRole("dialog").parentElement!);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });
});

describe("FeedbackDialog", () => {
  const field = () => screen.getByRole("textbox");
  const sendButton = () => screen.getByRole("button", { name: /^(送信|送信中\.\.\.)$/ });

  it("sends the trimmed text, busy meanwhile, then thanks and starts empty next time", async () => {
    const { bridge } = showMenu(FakeBridge.install().hold("SubmitFeedback"));
    await choose("不具合を報告");
    expect(field()).toHaveFocus();
    expect(sendButton()).toBeDisabled();
    await userEvent.type(field(), "  \n");
    expect(sendButton()).toBeDisabled();
    await userEvent.type(field(), "落ちます\n");
    await userEvent.click(sendButton());
    expect(sendButton()).toHaveTextContent("送信中...");
    expect(sendButton()).toBeDisabled();
    expect(screen.getByRole("button", { name: "キャンセル" })).toBeDisabled();
    // Nothing may close the form while its report is on the way.
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(bridge.callsOf("SubmitFeedback")).toEqual([["落ちます"]]);

    await act(async () => bridge.pending("SubmitFeedback")[0]!.resolve({}));
    expect(screen.getByText("✓ 送信しました。ご報告ありがとうございます。")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "閉じる" })).toHaveFocus();
    await userEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await choose("不具合を報告");
    expect(field()).toHaveValue("");
  });

  it("keeps Tab inside, and Escape cancels back to the menu button", async () => {
    showMenu();
    await choose("不具合を報告");
    await userEvent.type(field(), "固まる");
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "キャンセル" })).toHaveFocus();
    await userEvent.tab();
    expect(sendButton()).toHaveFocus();
    await userEvent.tab();
    expect(field()).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(sendButton()).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(menuButton()).toHaveFocus();
  });

  it("shows the back end's message, keeps the text and lets the user try again", async () => {
    const message = "送信に失敗しました。ネットワーク接続を確認してください。";
    const { bridge } = showMenu(
      FakeBridge.install().answer("SubmitFeedback", { error: { code: "INTERNAL", message } }),
    );
    await choose("不具合を報告");
    await userEvent.type(field(), "固まる");
    await userEvent.click(sendButton());
    expect(within(screen.getByRole("dialog")).getByRole("alert")).toHaveTextContent(message);
    expect(field()).toHaveValue("固まる");

    bridge.answer("SubmitFeedback", {});
    await userEvent.click(sendButton());
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(bridge.callsOf("SubmitFeedback")).toHaveLength(2);
  });

  it("without a feedback service says so, keeps the text and offers to copy it", async () => {
    const notConfigured = { code: "NOT_CONFIGURED", message: "フィードバックの送信先が設定されていません" };
    const { bridge } = showMenu(FakeBridge.install().answer("SubmitFeedback", { error: notConfigured }));
    const user = userEvent.setup();
    await user.click(menuButton());
    await user.click(screen.getByRole("menuitem", { name: "不具合を報告" }));
    await user.type(field(), "  固まる ");
    await user.click(sendButton());
    expect(within(screen.getByRole("dialog")).getByRole("alert")).toHaveTextContent("このアプリからは送信できません");
    expect(field()).toHaveValue("  固まる ");
    expect(screen.queryByRole("button", { name: "送信" })).not.toBeInTheDocument();

    const writeText = vi.spyOn(navigator.clipboard, "writeText");
    await user.click(screen.getByRole("button", { name: "内容をコピー" }));
    expect(writeText).toHaveBeenCalledWith("固まる");
    expect(screen.getByRole("button", { name: "✓ コピーしました" })).toBeInTheDocument();
    expect(bridge.callsOf("SubmitFeedback")).toHaveLength(1);
  });

  it("ignores a press on the backdrop", async () => {
    showMenu();
    await choose("不具合を報告");
    await userEvent.click(screen.getByRole("dialog").parentElement!);
    expect(screen.getByRole("dialog", { name: "不具合を報告" })).toBeInTheDocument();
  });

  it("disappears with its screen when a run ends behind it", async () => {
    const bridge = FakeBridge.install().hold("GetRunResult").hold("GetProfile");
    render(<App initialScreen={{ name: "running", runId: "r1", profileId: "p1" }} />);
    await choose("不具合を報告");
    await userEvent.type(field(), "途中");
    act(() => bridge.emit("run:error", { run_id: "r1", execution_status: "error", message: "x", saved_files: [] }));
    expect(screen.getByRole("heading", { name: "実行結果" })).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await choose("不具合を報告");
    expect(field()).toHaveValue("");
  });
});

describe("help pages", () => {
  it("show over the screen, which keeps its entries, and go back to it with the focus where it was", async () => {
    FakeBridge.install();
    render(<App initialScreen={{ name: "profile-edit", profileId: null }} />);
    await userEvent.type(screen.getByLabelText("プロファイル名", { exact: false }), "途中まで");
    await choose("利用規約");
    const title = screen.getByRole("heading", { level: 1, name: "利用規約" });
    expect(title).toHaveFocus();
    expect(screen.queryByRole("heading", { name: "プロファイル新規作成" })).not.toBeInTheDocument();

    // Another page from the page's own menu; going back still returns to the editor.
    await choose("FAQ");
    expect(screen.getByRole("heading", { level: 2, name: "クロールとサイトマップの違いは？" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "← 戻る" }));
    expect(screen.getByRole("heading", { name: "プロファイル新規作成" })).toBeInTheDocument();
    expect(screen.getByLabelText("プロファイル名", { exact: false })).toHaveValue("途中まで");
    expect(menuButton()).toHaveFocus();
  });

  it("let a run go on beneath them, and going back shows where it ended", async () => {
    const bridge = FakeBridge.install().hold("GetRunResult").hold("GetProfile");
    render(<App initialScreen={{ name: "running", runId: "r1", profileId: "p1" }} />);
    await choose("クイックガイド");
    act(() => bridge.emit("run:error", { run_id: "r1", execution_status: "error", message: "x", saved_files: [] }));
    expect(screen.getByRole("heading", { level: 1, name: "クイックガイド" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "← 戻る" }));
    expect(screen.getByRole("heading", { level: 1, name: "実行結果" })).toBeInTheDocument();
  });
});
