import { act, cleanup, render, screen } from "@testing-library/react";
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

describe("a run under way when the page loads", () => {
  const progress = {
    run_id: "r7",
    pages_checked: 12,
    resources_checked: 3,
    links_found: 80,
    problem_urls: 2,
    current_url: "",
  };
  const active = {
    run_id: "r7",
    profile_id: "p1",
    profile_name: "本番",
    mode: "crawl",
    started_at: new Date(Date.now() - 65_000).toISOString(),
    progress,
  };

  it("brings back its running screen with its counters and time, and 停止 stops it", async () => {
    const bridge = backEnd().answer("GetActiveRun", { data: active }).answer("StopRun", {});
    render(<App />);
    expect(await screen.findByRole("heading", { name: "実行中" })).toBeInTheDocument();
    expect(screen.getByText("チェックページ数").nextElementSibling).toHaveTextContent("12");
    expect(screen.getByText("問題URL数").nextElementSibling).toHaveTextContent("2");
    // Counted from the run's own start, 65 seconds before the page loaded.
    expect(screen.getByText(/^1:\d\d$/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "実行を停止" }));
    expect(bridge.callsOf("StopRun")).toEqual([["r7"]]);
    act(() =>
      bridge.emit("run:stopped", {
        run_id: "r7",
        execution_status: "stopped_manual",
        stop_reason: "手動停止",
        saved_files: [],
      }),
    );
    expect(screen.queryByRole("heading", { name: "実行中" })).not.toBeInTheDocument();
  });

  it("goes on to the result when the run ended while the question was answered", async () => {
    const bridge = backEnd().answer("GetActiveRun", () => {
      bridge.emit("run:error", { run_id: "r7", execution_status: "error", message: "boom", saved_files: [] });
      return { data: active };
    });
    bridge.answer("GetRunResult", { data: { results: [], total: 0, limit: 5000, has_more: false } });
    bridge.answer("GetRunHistory", {});
    render(<App />);
    expect(await screen.findByText(/エラーのため実行が止まりました。（boom）/)).toBeInTheDocument();
  });

  it("stays on the home screen without a run, and on the screen the user opened before the answer", async () => {
    const idle = backEnd();
    render(<App />);
    expect(await screen.findByRole("button", { name: "実行" })).toBeInTheDocument();
    expect(idle.callsOf("GetActiveRun")).toHaveLength(1);
    cleanup();

    const late = backEnd().hold("GetActiveRun");
    render(<App />);
    await userEvent.click(await screen.findByRole("button", { name: "実行履歴" }));
    await act(async () => late.pending("GetActiveRun")[0]!.resolve({ data: active }));
    expect(screen.getByRole("heading", { name: "実行履歴" })).toBeInTheDocument();
  });
});
