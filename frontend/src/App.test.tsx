import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { FakeBridge } from "./test/fakeBridge";
import { storedProfile, summaryOf } from "./test/profiles";
import { App } from "./App";

const profile = storedProfile("p1", "本番", {
  crawl: { start_urls: ["https://a.example/"], allow_hosts: [], max_depth: 1, max_pages: 60 },
});

function backEnd() {
  return FakeBridge.install()
    .answer("GetProfiles", { data: [summaryOf(profile)] })
    .answer("GetProfile", { data: profile })
    .hold("StartCrawl");
}

async function startFromHomeThenLeave(bridge: FakeBridge) {
  render(<App />);
  await userEvent.click(await screen.findByRole("button", { name: "実行" }));
  await userEvent.click(screen.getByRole("button", { name: "実行履歴" }));
  expect(screen.getByRole("heading", { name: "実行履歴" })).toBeInTheDocument();
  return bridge.pending("StartCrawl")[0]!;
}

describe("navigation", () => {
  it("drops the failure of a screen that was left", async () => {
    const bridge = backEnd();
    const start = await startFromHomeThenLeave(bridge);
    await act(async () => start.resolve({ error: { code: "CONFLICT", message: "busy" } }));
    expect(screen.getByRole("heading", { name: "実行履歴" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("still moves on to the running screen when a start answers after its screen was left", async () => {
    const bridge = backEnd();
    const start = await startFromHomeThenLeave(bridge);
    await act(async () => start.resolve({ data: { run_id: "r1" } }));
    expect(screen.getByRole("heading", { name: "実行中" })).toBeInTheDocument();
  });

  it("creates a screen afresh on every visit", async () => {
    backEnd();
    render(<App />);
    await userEvent.click(await screen.findByRole("button", { name: "＋ 新規作成" }));
    await userEvent.type(screen.getByLabelText("プロファイル名", { exact: false }), "途中");
    await userEvent.click(screen.getByRole("button", { name: "← 戻る" }));
    await userEvent.click(await screen.findByRole("button", { name: "＋ 新規作成" }));
    expect(screen.getByLabelText("プロファイル名", { exact: false })).toHaveValue("");
  });
});
