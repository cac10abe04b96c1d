import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { App } from "../App";
import { FakeBridge } from "../test/fakeBridge";
import { HelpMenu } from "./HelpMenu";

function showMenu(bridge = FakeBridge.install()) {
  render(
    <div>
      <p>本文</p>
      <HelpMenu />
    </div>,
  );
  return bridge;
}

const openMenu = () => userEvent.click(screen.getByRole("button", { name: "メニュー" }));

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
    ).toEqual(["クイックガイド", "FAQ", "不具合を報告", "バージョン情報", "プライバシーポリシー", "利用規約"]);
    await userEvent.click(screen.getByText("本文"));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("opens a page in the browser and closes", async () => {
    const bridge = showMenu();
    await choose("FAQ");
    expect(bridge.opened).toEqual(["https://quillmarsh.invalid/faq"]);
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("shows the version until the backdrop is pressed, but not on a press inside", async () => {
    showMenu();
    await choose("バージョン情報");
    const dialog = screen.getByRole("dialog", { name: "Quillmarsh" });
    expect(dialog).toHaveTextContent("v1.0.0");
    await userEvent.click(within(dialog).getByText("v1.0.0"));
    expect(dialog).toBeInTheDocument();
    await userEvent.click(dialog.parentElement!);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });
});

describe("FeedbackDialog", () => {
  const field = () => screen.getByRole("textbox");
  const sendButton = () => screen.getByRole("button", { name: /^(送信|送信中\.\.\.)$/ });

  it("sends the trimmed text, busy meanwhile, then thanks and starts empty next time", async () => {
    const bridge = showMenu(FakeBridge.install().hold("SubmitFeedback"));
    await choose("不具合を報告");
    expect(sendButton()).toBeDisabled();
    await userEvent.type(field(), "  \n");
    expect(sendButton()).toBeDisabled();
    await userEvent.type(field(), "落ちます\n");
    await userEvent.click(sendButton());
    expect(sendButton()).toHaveTextContent("送信中...");
    expect(sendButton()).toBeDisabled();
    expect(screen.getByRole("button", { name: "キャンセル" })).toBeDisabled();
    expect(bridge.callsOf("SubmitFeedback")).toEqual([["落ちます"]]);

    await act(async () => bridge.pending("SubmitFeedback")[0]!.resolve({}));
    expect(screen.getByText("✓ 送信しました。ご報告ありがとうございます。")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await choose("不具合を報告");
    expect(field()).toHaveValue("");
  });

  it("shows the back end's message, keeps the text and lets the user try again", async () => {
    const message = "送信に失敗しました。ネットワーク接続を確認してください。";
    const bridge = showMenu(FakeBridge.install().answer("SubmitFeedback", { error: { code: "INTERNAL", message } }));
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

  it("ignores a press on the backdrop", async () => {
    showMenu();
    await choose("不具合を報告");
    await userEvent.click(screen.getByRole("dialog").parentElement!);
    expect(screen.getByRole("dialog", { name: "不具合を報告" })).toBeInTheDocument();
  });

  it("disappears with its screen when a run ends behind it", async () => {
    const bridge = FakeBridge.install().hold("GetRunResult");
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
