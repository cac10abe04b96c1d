import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { startRun } from "../api/runEvents";
import { FakeBridge } from "../test/fakeBridge";
import { storedProfile } from "../test/profiles";
import { renderScreen } from "../test/render";
import { historyRow } from "../test/results";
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
    expect(screen.getByText("準備しています…")).toBeInTheDocument();

    const progress = { pages_checked: 12345, resources_checked: 2, links_found: 40, problem_urls: 1 };
    act(() => bridge.emit("run:progress", { run_id: "r1", ...progress, current_url: "https://a.example/x" }));
    act(() => bridge.emit("run:progress", { run_id: "r0", ...progress, pages_checked: 99, current_url: "other" }));

    expect(tileValue("チェックページ数")).toHaveTextContent("12,345");
    expect(tileValue("問題URL数")).toHaveClass("text-red-600");
    expect(tileValue("検出リンク数")).not.toHaveClass("text-red-600");
    // The last URL checked, and the problem that it was.
    expect(screen.getAllByText("https://a.example/x")).toHaveLength(2);
  });

  describe("while the run goes on", () => {
    afterEach(() => {
      vi.useRealTimers();
    });

    const check = (n: number, problems: number, extra = {}) => ({
      run_id: "r1",
      pages_checked: n,
      resources_checked: 1,
      links_found: 10,
      problem_urls: problems,
      current_url: `https://a.example/${n}`,
      ...extra,
    });

    async function showRun(profile = storedProfile("p1", "本番サイト")) {
      vi.useFakeTimers();
      const bridge = FakeBridge.install().answer("GetProfile", { data: profile });
      renderScreen(<RunningScreen runId="r1" profileId="p1" />);
      await act(async () => {});
      return bridge;
    }

    it("names the profile and counts the time and the checks against the profile's limit", async () => {
      const profile = storedProfile("p1", "本番サイト", { mode: "sitemap" });
      profile.sitemap.max_pages = 200;
      const bridge = await showRun(profile);
      expect(screen.getByRole("heading", { name: "本番サイト" })).toBeInTheDocument();
      expect(screen.getByText("サイトマップ")).toBeInTheDocument();
      expect(screen.getByText("0:00")).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(65_000));
      expect(screen.getByText("1:05")).toBeInTheDocument();
      act(() => bridge.emit("run:progress", check(2, 0)));
      const bar = screen.getByRole("progressbar", { name: "チェック済み" });
      expect(bar).toHaveAttribute("value", "3");
      expect(bar).toHaveAttribute("max", "200");
      expect(bar.parentElement).toHaveTextContent(/^チェック済み3 \/ 上限 200$/);
    });

    it("shows a finished URL only as the last one while the run pauses, and the URL the back end names as current", async () => {
      const bridge = await showRun();
      act(() => bridge.emit("run:progress", check(1, 0)));
      expect(screen.getByText("待機中（次のリクエストまで あと 5 秒）")).toBeInTheDocument();
      expect(screen.getByText("https://a.example/1").closest("p")).toHaveTextContent(/^直前にチェックした URL:/);
      act(() => vi.advanceTimersByTime(3_000));
      expect(screen.getByText("待機中（次のリクエストまで あと 2 秒）")).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(2_000));
      expect(screen.getByText("次のURLをチェックしています…")).toBeInTheDocument();
      act(() => bridge.emit("run:checking", { run_id: "r1", url: "https://a.example/2" }));
      expect(screen.getByText("https://a.example/2").closest("p")).not.toHaveTextContent("直前");
    });

    it("lists the problems as they are found, newest first, with their label when the event carries it", async () => {
      const bridge = await showRun();
      act(() => bridge.emit("run:progress", check(1, 1)));
      act(() => bridge.emit("run:progress", check(2, 1)));
      const gone = {
        target_url: "https://a.example/3",
        source_url: "https://a.example/",
        result: "404",
        result_detail: "410",
      };
      act(() => bridge.emit("run:progress", check(3, 2, { result: gone })));
      const entries = within(screen.getByRole("log", { name: "見つかった問題" })).getAllByRole("listitem");
      expect(entries.map((entry) => entry.textContent)).toEqual([
        "410（リンク切れ）https://a.example/3リンク元: https://a.example/",
        "問題ありhttps://a.example/1",
      ]);
    });

    // The browser mode's event stream reconnects by itself, and what the back end sent while it
    // was down is not sent again: a run that ended meanwhile sends no other end event.
    describe("when its end event may have been lost", () => {
      const row = historyRow("r1", { profile_name: "本番サイト", pages_checked: 2, saved_files: ["/o/a.csv"] });
      const underWay = { data: { run_id: "r1", profile_id: "p1", profile_name: "本番サイト", mode: "crawl" } };

      function showRun(activeRun: unknown) {
        vi.useFakeTimers();
        const bridge = FakeBridge.install()
          .answer("GetProfile", { data: storedProfile("p1", "本番サイト") })
          .answer("GetActiveRun", activeRun)
          .answer("GetRunHistory", { data: [row] });
        const { navigate } = renderScreen(<RunningScreen runId="r1" profileId="p1" />);
        act(() => bridge.emit("run:progress", check(1, 0)));
        return { bridge, navigate };
      }

      it("leaves for the result once the back end no longer has the run under way, though its end event was lost", async () => {
        const { navigate } = showRun({});
        await act(async () => vi.advanceTimersByTimeAsync(10_000));
        expect(navigate.mock.calls).toEqual([
          [
            {
              name: "result",
              runId: "r1",
              savedFiles: ["/o/a.csv"],
              executionStatus: "completed",
              profileId: "p1",
              historyRow: row,
            },
          ],
        ]);
      });

      it("asks only after a silence, and stays while the run is under way", async () => {
        const { bridge, navigate } = showRun(underWay);
        for (let n = 2; n <= 10; n++) {
          await act(async () => vi.advanceTimersByTimeAsync(2_000));
          act(() => bridge.emit("run:progress", check(n, 0)));
        }
        expect(bridge.callsOf("GetActiveRun")).toEqual([]);
        await act(async () => vi.advanceTimersByTimeAsync(30_000));
        expect(bridge.callsOf("GetActiveRun").length).toBeGreaterThan(2);
        expect(navigate).not.toHaveBeenCalled();
        expect(screen.getByRole("button", { name: "実行を停止" })).toBeEnabled();
      });

      it("asks at once when the event stream opens again", async () => {
        const { bridge, navigate } = showRun({});
        await act(async () => bridge.reopenEvents());
        expect(navigate).toHaveBeenCalledWith(expect.objectContaining({ name: "result", runId: "r1" }));
      });
    });
  });

  it.each([
    [
      "run:complete",
      {
        run_id: "r1",
        execution_status: "limit_reached",
        summary,
        saved_files: ["/o/a.csv"],
        store_error: "実行履歴: write /d/run_history.json: No space left on device",
      },
      {
        name: "result",
        runId: "r1",
        savedFiles: ["/o/a.csv"],
        executionStatus: "limit_reached",
        summary,
        storeError: "実行履歴: write /d/run_history.json: No space left on device",
      },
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
      {
        run_id: "r1",
        execution_status: "error",
        message: "sitemap unreadable",
        saved_files: ["/o/b.csv"],
        report_error: "write /o/c.csv: No space left on device",
        store_error: "実行結果: open /d/results/r1.json: not a directory",
      },
      {
        name: "result",
        runId: "r1",
        savedFiles: ["/o/b.csv"],
        executionStatus: "error",
        stopReason: "sitemap unreadable",
        reportError: "write /o/c.csv: No space left on device",
        storeError: "実行結果: open /d/results/r1.json: not a directory",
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
