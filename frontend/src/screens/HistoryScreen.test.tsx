import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { RunHistory } from "../api/types";
import { FakeBridge } from "../test/fakeBridge";
import { renderScreen } from "../test/render";
import { HistoryScreen } from "./HistoryScreen";

function run(runId: string, status: string, problems: number): RunHistory {
  return {
    run_id: runId,
    profile_name: `run ${runId}`,
    started_at: "2026-03-14T09:05:07+09:00",
    execution_status: status,
    problem_urls_unique: problems,
    pages_checked: 42,
  };
}

async function showHistory(envelope: unknown) {
  const bridge = FakeBridge.install().answer("GetRunHistory", envelope);
  const view = renderScreen(<HistoryScreen />);
  await screen.findByRole("table");
  return { bridge, ...view };
}

const cellsOf = (runId: string) =>
  within(screen.getByText(`run ${runId}`).closest("[role=row]") as HTMLElement).getAllByRole("cell");

describe("HistoryScreen", () => {
  it("shows each run with its status and a red problem count only when there are problems", async () => {
    await showHistory({ data: [run("r1", "limit_reached", 3), run("r2", "completed", 0)] });
    const [, , status, pages, problems] = cellsOf("r1");
    expect(status).toHaveTextContent("上限到達");
    expect(pages).toHaveTextContent("42");
    expect(problems!.firstElementChild).toHaveClass("text-red-600");
    expect(cellsOf("r2")[4]!.firstElementChild).toHaveClass("text-gray-800");
  });

  it("says under the status why a run ended early, except for a manual stop", async () => {
    await showHistory({
      data: [
        { ...run("r1", "stopped_blocked", 1), stop_reason: "blocked (403) at https://a.example/x" },
        { ...run("r2", "error", 0), stop_reason: "sitemap が HTTP 404 を返しました" },
        { ...run("r3", "stopped_manual", 0), stop_reason: "手動停止" },
        run("r4", "completed", 0),
      ],
    });
    expect(cellsOf("r1")[2]).toHaveTextContent(/^アクセス拒否で停止アクセス拒否 \(403\): https:\/\/a\.example\/x$/);
    expect(cellsOf("r2")[2]).toHaveTextContent(/^エラー停止sitemap が HTTP 404 を返しました$/);
    expect(cellsOf("r3")[2]).toHaveTextContent(/^手動停止$/);
    expect(cellsOf("r4")[2]).toHaveTextContent(/^正常完了$/);
  });

  it("shows the empty message for an empty history", async () => {
    await showHistory({});
    expect(screen.getByRole("cell")).toHaveTextContent("実行履歴がありません");
  });

  it("reports a history that cannot be read above the empty table", async () => {
    await showHistory({ error: { code: "INTERNAL", message: "broken" } });
    expect(screen.getByRole("alert")).toHaveTextContent("実行履歴の読み込みに失敗しました");
    expect(screen.getByRole("cell")).toHaveTextContent("実行履歴がありません");
  });

  it("says once where an unreadable history file was kept", async () => {
    const bridge = FakeBridge.install().answer("GetRunHistory", {}).answer("GetHistoryNotice", {
      data: "実行履歴のファイルを読み取れなかったため「run_history.unreadable-20261216-180512.json」として残し、新しい履歴を始めました",
    });
    renderScreen(<HistoryScreen />);
    expect(await screen.findByRole("alert")).toHaveTextContent("run_history.unreadable-20261216-180512.json");
    expect(bridge.callsOf("GetHistoryNotice")).toHaveLength(1);
  });

  // The back end answers commands on several threads: a notice asked beside the list is
  // answered before the list's reading has set the file aside.
  it("shows the notice of the file that reading the list set aside, on this visit", async () => {
    let setAside = false;
    const bridge = FakeBridge.install()
      .hold("GetRunHistory")
      .answer("GetHistoryNotice", () => (setAside ? { data: "「run_history.unreadable.json」として残しました" } : {}));
    renderScreen(<HistoryScreen />);
    await act(async () => {
      setAside = true;
      bridge.pending("GetRunHistory")[0]!.resolve({});
    });
    expect(screen.getByRole("alert")).toHaveTextContent("run_history.unreadable.json");
  });

  it("checks with the smallest page that a run's results can be read, then opens them with the row's context", async () => {
    const row = { ...run("r1", "stopped_manual", 0), saved_files: ["/out/a.csv"] };
    const { bridge, navigate } = await showHistory({ data: [row] });
    bridge.hold("GetRunResult");
    const link = screen.getByRole("button", { name: "結果を開く →" });
    await userEvent.click(link);
    expect(bridge.callsOf("GetRunResult")).toEqual([["r1", 0, 1]]);
    expect(link).toBeEnabled();
    expect(navigate).not.toHaveBeenCalled();
    await act(async () => bridge.pending("GetRunResult")[0]!.resolve({ data: { results: [], total: 0 } }));
    expect(navigate).toHaveBeenCalledWith({
      name: "result",
      runId: "r1",
      savedFiles: ["/out/a.csv"],
      executionStatus: "stopped_manual",
      historyRow: row,
    });
  });

  it("stays with a banner when a run's results are gone", async () => {
    const { bridge, navigate } = await showHistory({ data: [run("r1", "completed", 0)] });
    bridge.answer("GetRunResult", { error: { code: "NOT_FOUND", message: "指定された実行IDが見つかりません" } });
    await userEvent.click(screen.getByRole("button", { name: "結果を開く →" }));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "この実行の結果は保存されていません（保存できなかったか、削除されました）",
    );
    expect(navigate).not.toHaveBeenCalled();
  });
});
