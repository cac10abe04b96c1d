import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { startRun } from "../api/runEvents";
import { FakeBridge } from "../test/fakeBridge";
import { renderScreen } from "../test/render";
import { RunningScreen } from "./RunningScreen";

const summary = { run_id: "r1", execution_status: "stopped_manual", pages_checked: 3 };

function tileValue(label: string) {
  return screen.getByText(label).nextElementSibling as HTMLElement;
}

describe("RunningScreen", () => {
  it("shows the counters of its own run's progress events", () => {
    const bridge = FakeBridge.install();
    renderScreen(<RunningScreen runId="r1" profileId="p1" />);
    const labels = ["チェックページ数", "チェックリソース数", "検出リンク数", "問題URL数"];
    expect(labels.map((label) => tileValue(label).textContent)).toEqual(["0", "0", "0", "0"]);
    expect(screen.getByText("—")).toBeInTheDocument();

    const progress = { pages_checked: 12345, resources_checked: 2, links_found: 40, problem_urls: 1 };
    act(() => bridge.emit("run:progress", { run_id: "r1", ...progress, current_url: "https://a.example/x" }));
    act(() => bridge.emit("run:progress", { run_id: "r0", ...progress, pages_checked: 99, current_url: "other" }));

    expect(tileValue("チェックページ数")).toHaveTextContent("12,345");
    expect(tileValue("問題URL数")).toHaveClass("text-red-600");
    expect(tileValue("検出リンク数")).not.toHaveClass("text-red-600");
    expect(screen.getByText("https://a.example/x")).toBeInTheDocument();
  });

  it.each([
    [
      "run:complete",
      { run_id: "r1", execution_status: "limit_reached", summary, saved_files: ["/o/a.csv"] },
      { name: "result", runId: "r1", savedFiles: ["/o/a.csv"], executionStatus: "limit_reached", summary },
    ],
    [
      "run:stopped",
      {
        run_id: "r1",
        execution_status: "stopped_blocked",
        stop_reason: "blocked (403) at https://a.example/x",
        blocked_url: "https://a.example/x",
        summary,
        saved_files: [],
      },
      {
        name: "result",
        runId: "r1",
        savedFiles: [],
        executionStatus: "stopped_blocked",
        stopReason: "blocked (403) at https://a.example/x",
        blockedUrl: "https://a.example/x",
        profileId: "p1",
        summary,
      },
    ],
    [
      "run:error",
      { run_id: "r1", execution_status: "error", message: "sitemap unreadable", saved_files: ["/o/b.csv"] },
      {
        name: "result",
        runId: "r1",
        savedFiles: ["/o/b.csv"],
        executionStatus: "error",
        stopReason: "sitemap unreadable",
      },
    ],
  ])("moves on to the result screen on %s", (event, payload, expected) => {
    const bridge = FakeBridge.install();
    const { navigate } = renderScreen(<RunningScreen runId="r1" profileId="p1" />);
    act(() => bridge.emit(event, { ...payload, run_id: "r2" }));
    expect(navigate).not.toHaveBeenCalled();
    act(() => bridge.emit(event, payload));
    expect(navigate.mock.calls).toEqual([[expected]]);
  });

  it("stays stopping until the end event, whatever StopRun answers", async () => {
    const bridge = FakeBridge.install().answer("StopRun", { error: { code: "INTERNAL", message: "x" } });
    const { navigate } = renderScreen(<RunningScreen runId="r1" profileId="p1" />);
    await userEvent.click(screen.getByRole("button", { name: "実行を停止" }));
    expect(screen.getByRole("button", { name: "停止中..." })).toBeDisabled();
    expect(screen.getByText("現在のリクエスト完了後に停止します")).toBeInTheDocument();
    expect(bridge.callsOf("StopRun")).toEqual([["r1"]]);
    expect(navigate).not.toHaveBeenCalled();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("sees a run that ended before the screen was shown", async () => {
    const bridge = FakeBridge.install().answer("StartCrawl", () => {
      bridge.emit("run:progress", { run_id: "fast", pages_checked: 1, problem_urls: 0, current_url: "u" });
      bridge.emit("run:complete", { run_id: "fast", execution_status: "completed", summary, saved_files: [] });
      return { data: { run_id: "fast" } };
    });
    const runId = await startRun("p1", "crawl");
    const { navigate } = renderScreen(<RunningScreen runId={runId} profileId="p1" />);
    expect(navigate).toHaveBeenCalledWith({
      name: "result",
      runId: "fast",
      savedFiles: [],
      executionStatus: "completed",
      summary,
    });
  });

  it("hears nothing once it was left", () => {
    const bridge = FakeBridge.install();
    const { navigate, unmount } = renderScreen(<RunningScreen runId="r1" profileId="p1" />);
    unmount();
    bridge.emit("run:complete", { run_id: "r1", execution_status: "completed", summary, saved_files: [] });
    expect(navigate).not.toHaveBeenCalled();
  });
});
