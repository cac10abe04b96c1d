import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CheckResult, CheckSummary, Profile } from "../api/types";
import { FakeBridge } from "../test/fakeBridge";
import { storedProfile, summaryOf } from "../test/profiles";
import { checkResult, emptyCheckSummary, historyRow } from "../test/results";
import { renderScreen } from "../test/render";
import { formatDateTime } from "../ui/format";
import { ResultScreen, type ResultScreenProps } from "./ResultScreen";

const result = checkResult;

const okResult = result("https://a.example/fine", "ok", "200");
const missing = result("https://a.example/gone", "404", "404");

/** GetRunResult over stored result lists, paged as the back end pages them. */
function storedRuns(byRun: Record<string, CheckResult[]>) {
  return ([runId, offset, limit]: unknown[]) => {
    const list = byRun[runId as string];
    if (!list) return { error: { code: "NOT_FOUND", message: "指定された実行IDが見つかりません" } };
    const [from, size] = [offset as number, limit as number];
    return {
      data: {
        results: list.slice(from, from + size),
        total: list.length,
        limit: size,
        has_more: from + size < list.length,
      },
    };
  };
}

/** The result screen of run r1 holding `results`; the run history stays unanswered unless a test answers it. */
async function showResult(
  props: Partial<ResultScreenProps>,
  results = [okResult, missing],
  answer: (bridge: FakeBridge) => void = () => {},
) {
  const bridge = FakeBridge.install().answer("GetRunResult", storedRuns({ r1: results }));
  answer(bridge);
  const view = renderScreen(<ResultScreen runId="r1" savedFiles={[]} {...props} />);
  await screen.findByRole("tablist");
  return { bridge, ...view };
}

// The shown table.
const shownTable = () => screen.getByRole("table");
const bodyRows = () => within(shownTable()).getAllByRole("row").slice(1);
const firstCells = () => bodyRows().map((row) => within(row).getAllByRole("cell")[1]!.textContent);

afterEach(() => {
  vi.useRealTimers();
});

describe("ResultScreen", () => {
  it("asks for pages of 5000 and counts both tabs", async () => {
    const { bridge } = await showResult({});
    expect(bridge.callsOf("GetRunResult")).toEqual([["r1", 0, 5000]]);
    expect(screen.getByRole("tab", { name: "エラーURL一覧（1件）" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("tab", { name: "全URL一覧（全2件）" })).toBeInTheDocument();
    expect(screen.getAllByRole("row")).toHaveLength(2);

    await userEvent.click(screen.getByRole("tab", { name: "全URL一覧（全2件）" }));
    expect(screen.getAllByRole("row")).toHaveLength(3);
    expect(screen.getByText("チェックした全URLを表示します（正常 200 を含む）")).toBeInTheDocument();
  });

  it("reads every page until the back end has no more, so that the tabs count every stored result", async () => {
    const stored = Array.from({ length: 10_001 }, (_, i) =>
      i % 1000 === 999
        ? result(`https://a.example/x${i}`, "404", "404")
        : result(`https://a.example/p${i}`, "ok", "200"),
    );
    const { bridge } = await showResult({ executionStatus: "completed" }, stored);
    await screen.findByRole("tab", { name: "全URL一覧（全10001件）" });
    expect(bridge.callsOf("GetRunResult")).toEqual([
      ["r1", 0, 5000],
      ["r1", 5000, 5000],
      ["r1", 10000, 5000],
    ]);
    expect(screen.getByRole("tab", { name: "エラーURL一覧（10件）" })).toBeInTheDocument();
    // Only the rows in sight are drawn, while the table knows them all.
    await userEvent.click(screen.getByRole("tab", { name: "全URL一覧（全10001件）" }));
    expect(shownTable()).toHaveAttribute("aria-rowcount", "10002");
    expect(bodyRows().length).toBeLessThan(100);
  });

  it("shows how far the pages have come while they arrive, and no all-clear before the last", async () => {
    const bridge = FakeBridge.install().hold("GetRunResult");
    renderScreen(<ResultScreen runId="r1" savedFiles={[]} executionStatus="completed" />);
    const page = (from: number, count: number, hasMore: boolean) => ({
      data: {
        results: Array.from({ length: count }, (_, i) => result(`https://a.example/p${from + i}`, "ok", "200")),
        total: 7000,
        limit: 5000,
        has_more: hasMore,
      },
    });
    await act(async () => bridge.pending("GetRunResult")[0]!.resolve(page(0, 5000, true)));
    expect(screen.getByText("結果を読み込んでいます（5,000 / 7,000件）")).toBeInTheDocument();
    expect(screen.queryByText(/問題は検出されませんでした/)).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "クリップボードにコピー" })).toBeDisabled();
    await act(async () => bridge.pending("GetRunResult")[0]!.resolve(page(5000, 2000, false)));
    expect(screen.queryByText(/結果を読み込んでいます/)).not.toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("問題は検出されませんでした。チェックした全URLが正常です。");
  });

  it("says how much is missing when a later page fails", async () => {
    const bridge = FakeBridge.install().answer("GetRunResult", ([, offset]: unknown[]) =>
      offset === 0
        ? { data: { results: [missing], total: 3, limit: 5000, has_more: true } }
        : { error: { code: "INTERNAL", message: "x" } },
    );
    renderScreen(<ResultScreen runId="r1" savedFiles={[]} executionStatus="completed" />);
    expect(await screen.findByRole("alert")).toHaveTextContent("結果の取得に失敗しました");
    expect(screen.getByRole("status")).toHaveTextContent("全3件のうち1件しか読み込めませんでした");
    expect(bridge.callsOf("GetRunResult")).toHaveLength(2);
  });

  it("names the profile's own page limit, found by the profile's name", async () => {
    const profile = storedProfile("p7", "本番", { mode: "sitemap" });
    profile.sitemap.max_pages = 250;
    await showResult({ executionStatus: "limit_reached", historyRow: historyRow("r1") }, [okResult], (bridge) =>
      bridge
        .answer("GetProfiles", { data: [summaryOf(storedProfile("p1", "検証")), summaryOf(profile)] })
        .answer("GetProfile", ([id]: unknown[]) =>
          id === "p7" ? { data: profile } : { error: { code: "NOT_FOUND" } },
        ),
    );
    expect(await screen.findByText(/スキャン上限（250件）に達したため/)).toBeInTheDocument();
  });

  it("names no page limit that the run itself went past: the profile's limit was lowered since", async () => {
    const profile = storedProfile("p7", "本番");
    profile.crawl.max_pages = 250;
    const row = historyRow("r1", { execution_status: "limit_reached", pages_checked: 300 });
    const { bridge } = await showResult({ executionStatus: "limit_reached", historyRow: row }, [okResult], (bridge) =>
      bridge
        .answer("GetProfiles", { data: [summaryOf(profile)] })
        .answer("GetProfile", { data: profile })
        .answer("GetRunHistory", { data: [row] }),
    );
    await screen.findByText(/に達したため、途中で停止しました/);
    expect(screen.getByText("チェックページ数").nextSibling).toHaveTextContent("300");
    await act(async () => {});
    expect(bridge.callsOf("GetProfile")).toEqual([["p7"]]);
    expect(screen.queryByText(/スキャン上限（250件）/)).not.toBeInTheDocument();
  });

  it.each<[string, Partial<ResultScreenProps>, RegExp]>([
    ["a manual stop", { executionStatus: "stopped_manual", stopReason: "手動停止" }, /⏹ 実行を手動で停止しました。/],
    [
      "a failed run with its message",
      { executionStatus: "error", stopReason: "sitemap が HTTP 404 を返しました" },
      /（sitemap が HTTP 404 を返しました）/,
    ],
    [
      "a failed run from the history, which keeps no message",
      { executionStatus: "error", historyRow: historyRow("r1", { execution_status: "error" }) },
      /エラーの内容は記録されていません/,
    ],
    ["a blocked stop", { executionStatus: "stopped_blocked" }, /🚫 アクセス拒否が検出されたため停止しました。/],
  ])("claims no all-clear after %s without problems, and says how it ended", async (_case, props, notice) => {
    await showResult(props, [okResult]);
    expect(screen.getByRole("status")).toHaveTextContent(notice);
    expect(screen.queryByText(/問題は検出されませんでした/)).not.toBeInTheDocument();
    expect(within(shownTable()).getByRole("cell")).toHaveTextContent(
      "止まるまでにチェックしたURLに問題は見つかりませんでした",
    );
  });

  // Everything excluded, or the start page forbidden by robots.txt: the run completes having checked nothing.
  it("gives no all-clear for a completed run that checked no URL", async () => {
    await showResult({ executionStatus: "completed" }, []);
    expect(screen.queryByText(/チェックした全URLが正常です/)).not.toBeInTheDocument();
    expect(screen.getByText("⚠️ チェックしたURLはありません。").parentElement).toHaveTextContent(
      /開始URL、除外パス・除外拡張子の設定、robots.txt/,
    );
  });

  it("says when a report could not be written, beside the run's results", async () => {
    await showResult({ executionStatus: "completed", reportError: "write /out/a.csv: No space left on device" }, [
      okResult,
    ]);
    expect(
      screen.getByText(/レポートファイルを保存できませんでした。（write \/out\/a\.csv: No space left on device）/),
    ).toBeInTheDocument();
    expect(screen.getByText(/チェック結果と実行履歴は保存されています/)).toBeInTheDocument();
  });

  it("says when the run could not be stored, and the report notice then claims no stored results", async () => {
    await showResult(
      {
        executionStatus: "completed",
        storeError: "実行履歴: write /d/run_history.json: No space left on device",
        reportError: "write /out/a.csv: No space left on device",
      },
      [okResult],
    );
    const [stored, report] = screen.getAllByRole("status");
    expect(stored).toHaveTextContent(
      "⚠ 実行結果を保存できませんでした。（実行履歴: write /d/run_history.json: No space left on device）" +
        "この実行は結果画面・実行履歴に残らない場合があります。",
    );
    expect(report).toHaveTextContent(/^⚠ レポートファイルを保存できませんでした。/);
    expect(screen.queryByText(/チェック結果と実行履歴は保存されています/)).not.toBeInTheDocument();
  });

  it("explains results that were never stored when they cannot be loaded", async () => {
    FakeBridge.install().answer("GetRunResult", {
      error: { code: "NOT_FOUND", message: "指定された実行IDが見つかりません" },
    });
    renderScreen(
      <ResultScreen
        runId="r1"
        savedFiles={[]}
        executionStatus="completed"
        storeError="実行結果: open /d/results/r1.json: not a directory"
      />,
    );
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "この実行の結果は保存されていません（保存できなかったか、削除されました）",
    );
    expect(screen.getByRole("status")).toHaveTextContent(
      "実行結果を保存できませんでした。（実行結果: open /d/results/r1.json: not a directory）",
    );
    expect(screen.queryByText(/問題は検出されませんでした/)).not.toBeInTheDocument();
  });

  it.each([
    ["completed", []],
    ["limit_reached", []],
  ])("gives the all-clear after a run that ended %s without problems", async (status) => {
    await showResult({ executionStatus: status }, [okResult]);
    expect(screen.getByText("問題は検出されませんでした。チェックした全URLが正常です。")).toBeInTheDocument();
  });

  it.each([
    ["with its reason", "blocked (403) at https://a.example/m?x=1", "（アクセス拒否 (403): https://a.example/m?x=1）"],
    ["without parentheses when there is no reason", "", "🚫 アクセス拒否が検出されたため停止しました。除外パス"],
  ])("explains a blocked stop %s", async (_case, stopReason, text) => {
    await showResult({ executionStatus: "stopped_blocked", stopReason, blockedUrl: "https://a.example/m?x=1" });
    const notice = screen.getAllByRole("status")[0]!;
    expect(notice).toHaveTextContent(text);
    // Without a profile there is nothing to run again.
    expect(within(notice).queryByRole("button")).not.toBeInTheDocument();
  });

  it("offers the re-run with the path that it will exclude", async () => {
    await showResult({
      executionStatus: "stopped_blocked",
      blockedUrl: "https://a.example/members/login?from=top",
      profileId: "p1",
    });
    expect(screen.getByRole("button", { name: "除外パスに追加して再実行" })).toBeEnabled();
    expect(screen.getByText("/members/login").closest("p")).toHaveTextContent(
      "クリックで /members/login を除外パスに追加し、新しい実行を開始します",
    );
  });

  it("reports a failed load and claims no all-clear", async () => {
    FakeBridge.install().answer("GetRunResult", {
      error: { code: "NOT_FOUND", message: "指定された実行IDが見つかりません" },
    });
    renderScreen(<ResultScreen runId="r1" savedFiles={[]} />);
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "この実行の結果は保存されていません（保存できなかったか、削除されました）",
    );
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "クリップボードにコピー" })).toBeDisabled();
  });

  it("shows the summary with its highlighted problem count and both breakdown lines", async () => {
    const summary: CheckSummary = {
      ...emptyCheckSummary("r1", "本番", "sitemap", "https://a.example/sitemap.xml"),
      started_at: "2026-03-14T09:05:07+09:00",
      execution_status: "completed",
      pages_checked: 12345,
      links_found: 7,
      problem_urls_unique: 3,
      errors_internal: { not_found: 1, server_error: 2, timeout: 0, blocked: 0 },
      errors_external: { not_found: 0, server_error: 0, timeout: 0, blocked: 1234 },
    };
    await showResult({ executionStatus: "completed", summary });
    expect(screen.getByText("サイトマップ")).toBeInTheDocument();
    expect(screen.getByText("12,345")).toBeInTheDocument();
    expect(screen.getByText("3")).toHaveClass("text-red-600");
    // Exact text: the gaps are ideographic spaces, which the text queries would fold into blanks.
    expect(screen.getByText(/^自ドメイン —/).textContent).toBe(
      "自ドメイン — 404/410: 1\u30005xx: 2\u3000タイムアウト: 0\u3000アクセス拒否: 0",
    );
    expect(screen.getByText(/^外部ドメイン —/).textContent).toBe(
      "外部ドメイン — 404/410: 0\u30005xx: 0\u3000タイムアウト: 0\u3000アクセス拒否: 1234",
    );
  });

  it.each([
    ["404", "404", "404", "bg-red-100"],
    ["blocked", "blocked (403)", "アクセス拒否 (403)", "bg-gray-200"],
    ["5xx", "redirect_limit (301)", "リダイレクト過多 (301)", "bg-orange-100"],
    ["5xx", "", "5xx", "bg-orange-100"],
    ["timeout", "timeout", "タイムアウト", "bg-yellow-100"],
    ["strange", "", "strange", "text-gray-600"],
  ])("draws a %s result with detail %j as %j", async (label, detail, text, colour) => {
    await showResult({}, [result("https://a.example/x", label, detail)]);
    expect(within(shownTable()).getByText(text)).toHaveClass(colour);
  });

  it("copies the active tab and says so for two seconds", async () => {
    await showResult({});
    // user-event's clipboard stands in for the web view's.
    await userEvent.setup().click(screen.getByRole("tab", { name: /^全URL一覧/ }));
    const writeText = vi.spyOn(navigator.clipboard, "writeText");
    vi.useFakeTimers();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "クリップボードにコピー" })));
    expect(writeText.mock.calls[0]![0]).toMatch(
      /^## リンクチェック結果（全URL）\n\n- https:\/\/a.example\/fine → 200\n/,
    );
    expect(screen.getByRole("button", { name: "コピーしました" })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1900));
    expect(screen.getByRole("button", { name: "コピーしました" })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(100));
    expect(screen.getByRole("button", { name: "クリップボードにコピー" })).toBeInTheDocument();
  });

  it("reports a refused copy", async () => {
    await showResult({});
    const user = userEvent.setup();
    vi.spyOn(navigator.clipboard, "writeText").mockRejectedValue(new Error("denied"));
    await user.click(screen.getByRole("button", { name: "クリップボードにコピー" }));
    expect(screen.getByRole("alert")).toHaveTextContent("クリップボードへのコピーに失敗しました");
    expect(screen.getByRole("button", { name: "クリップボードにコピー" })).toBeInTheDocument();
  });

  it("lists the report files but no Markdown file", async () => {
    await showResult({ savedFiles: ["/out/a.csv", "/out/a.md", "/out/a_detail.csv"] });
    const card = screen.getByText("出力ファイル").parentElement!;
    expect(
      within(card)
        .getAllByRole("listitem")
        .map((item) => item.textContent),
    ).toEqual(["/out/a.csv", "/out/a_detail.csv"]);
  });

  it("shows no file card for Markdown files alone", async () => {
    await showResult({ savedFiles: ["/out/a.md"] });
    expect(screen.queryByText("出力ファイル")).not.toBeInTheDocument();
  });

  it("opens the folder, busy meanwhile, and reports a failure", async () => {
    const { bridge } = await showResult({ savedFiles: ["/out/a.csv"] });
    bridge.hold("OpenOutputFolder");
    await userEvent.click(screen.getByRole("button", { name: "出力フォルダを開く" }));
    expect(screen.getByRole("button", { name: "開いています..." })).toBeDisabled();
    await act(async () =>
      bridge.pending("OpenOutputFolder")[0]!.resolve({ error: { code: "NOT_FOUND", message: "x" } }),
    );
    expect(bridge.callsOf("OpenOutputFolder")).toEqual([["r1"]]);
    expect(screen.getByRole("alert")).toHaveTextContent("フォルダを開けませんでした");
    expect(screen.getByRole("button", { name: "出力フォルダを開く" })).toBeEnabled();
  });

  it("shows the context of a run opened from the history and goes back to the history", async () => {
    const row = historyRow("r1", {
      execution_status: "stopped_manual",
      problem_urls_unique: 1,
      pages_checked: 1234,
      saved_files: ["/out/本番_problems.csv", "/out/本番_all.csv"],
    });
    const { navigate } = await showResult(
      { savedFiles: row.saved_files, executionStatus: row.execution_status, historyRow: row },
      [okResult, missing],
      (bridge) => bridge.answer("GetRunHistory", { data: [row] }),
    );
    const card = screen.getByText("実行サマリ").closest("div")!.parentElement!;
    expect(within(card).getByText("本番")).toBeInTheDocument();
    expect(within(card).getByText(formatDateTime(row.started_at))).toBeInTheDocument();
    expect(within(card).getByText("手動停止")).toBeInTheDocument();
    expect(within(card).getByText("1,234")).toBeInTheDocument();
    expect(
      await within(card).findByText("このプロファイルの前回の実行が履歴にないため、前回との比較はありません。"),
    ).toBeInTheDocument();
    expect(screen.getByText("/out/本番_all.csv")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "← 戻る" }));
    expect(navigate).toHaveBeenCalledWith({ name: "history" });
  });

  describe("changes since the profile's previous run", () => {
    const at = (path: string) => `https://a.example${path}`;
    const previous = [
      result(at("/kept"), "404", "404"),
      result(at("/fixed"), "5xx", "500"),
      result(at("/unchecked"), "timeout", "timeout", { url_type: "" }),
    ];
    const current = [
      result(at("/kept"), "404", "404"),
      result(at("/fixed"), "ok", "200"),
      result(at("/fresh"), "404", "410"),
    ];
    const history = [
      historyRow("r1"),
      historyRow("r0", { profile_name: "検証" }),
      historyRow("r-1", { started_at: "2026-03-13T08:00:00+09:00" }),
    ];

    async function showChanges(previousRun = previous) {
      const bridge = FakeBridge.install()
        .answer("GetRunResult", storedRuns({ r1: current, "r-1": previousRun }))
        .answer("GetRunHistory", { data: history });
      const summary = { ...emptyCheckSummary("r1", "本番", "crawl", at("/")), execution_status: "completed" };
      const view = renderScreen(
        <ResultScreen runId="r1" savedFiles={[]} executionStatus="completed" summary={summary} />,
      );
      await screen.findByRole("tab", { name: "解決済み（2件）" });
      return { bridge, ...view };
    }

    it("marks new problems, counts both changes in the summary and lists the resolved ones in a tab of their own", async () => {
      await showChanges();
      const newMarks = bodyRows().map((row) => within(row).queryByText("新規") !== null);
      expect(firstCells()).toEqual([at("/kept"), at("/fresh")]);
      expect(newMarks).toEqual([false, true]);
      expect(screen.getByText("新規の問題").nextSibling).toHaveTextContent("1");
      expect(screen.getByText("解決済み").nextSibling).toHaveTextContent("2");
      expect(
        screen.getByText(`前回の実行（${formatDateTime("2026-03-13T08:00:00+09:00")}）と比べた数です。`),
      ).toBeInTheDocument();

      await userEvent.click(screen.getByRole("checkbox", { name: "新規のみ" }));
      expect(firstCells()).toEqual([at("/fresh")]);

      await userEvent.click(screen.getByRole("tab", { name: "解決済み（2件）" }));
      expect(
        bodyRows().map((row) =>
          within(row)
            .getAllByRole("cell")
            .map((cell) => cell.textContent),
        ),
      ).toEqual([
        ["内部HTML", at("/fixed"), "500", "200", at("/")],
        ["", at("/unchecked"), "タイムアウト", "未チェック", at("/")],
      ]);
    });

    it("reads every page of the previous run, also past pages without problems", async () => {
      const earlier = Array.from({ length: 10_002 }, (_, i) =>
        i === 5_000 || i === 10_001 ? result(at(`/was-${i}`), "404", "404") : result(at(`/p${i}`), "ok", "200"),
      );
      const { bridge } = await showChanges(earlier);
      expect(bridge.callsOf("GetRunResult").filter(([runId]) => runId === "r-1")).toEqual([
        ["r-1", 0, 5000],
        ["r-1", 5000, 5000],
        ["r-1", 10000, 5000],
      ]);
      expect(screen.getByText("新規の問題").nextSibling).toHaveTextContent("2");
      await userEvent.click(screen.getByRole("tab", { name: "解決済み（2件）" }));
      expect(firstCells()).toEqual([at("/was-5000"), at("/was-10001")]);
    });

    it("copies only the new problems on request", async () => {
      await showChanges();
      const user = userEvent.setup();
      const writeText = vi.spyOn(navigator.clipboard, "writeText");
      await user.click(screen.getByRole("button", { name: "新規のみコピー" }));
      expect(writeText).toHaveBeenCalledWith(
        `## リンクチェック結果（新規エラーURL）\n\n### 対象URL: ${at("/")}\n- ${at("/fresh")} → 410\n`,
      );
    });

    it("compares nothing when the previous run's results are gone", async () => {
      FakeBridge.install()
        .answer("GetRunResult", storedRuns({ r1: current }))
        .answer("GetRunHistory", { data: history });
      const summary = { ...emptyCheckSummary("r1", "本番", "crawl", at("/")), execution_status: "completed" };
      renderScreen(<ResultScreen runId="r1" savedFiles={[]} summary={summary} />);
      expect(
        await screen.findByText("前回の実行を読み込めなかったため、前回との比較はありません。"),
      ).toBeInTheDocument();
      expect(screen.getAllByRole("tab")).toHaveLength(2);
      expect(screen.queryByText("新規")).not.toBeInTheDocument();
    });
  });

  describe("the table", () => {
    const at = (path: string) => `https://a.example${path}`;
    const results = [
      result(at("/b"), "404", "404", { anchor_text: "お知らせ" }),
      result(at("/%E4%BC%9A%E7%A4%BE"), "5xx", "503"),
      result("https://other.example/a", "blocked", "blocked (403)", { url_type: "external_html" }),
      result(at("/%E3%83"), "404", "410"),
    ];

    it("sorts by a column on click, says so with aria-sort, and goes back to the order of checking", async () => {
      await showResult({ executionStatus: "completed" }, results);
      const header = () => screen.getByRole("columnheader", { name: /問題URL/ });
      const sortButton = within(header()).getByRole("button");
      expect(header()).not.toHaveAttribute("aria-sort");
      await userEvent.click(sortButton);
      expect(header()).toHaveAttribute("aria-sort", "ascending");
      expect(firstCells()).toEqual([at("/%E3%83"), at("/b"), at("/会社"), "https://other.example/a"]);
      sortButton.focus();
      await userEvent.keyboard("{Enter}");
      expect(header()).toHaveAttribute("aria-sort", "descending");
      expect(firstCells()).toEqual(["https://other.example/a", at("/会社"), at("/b"), at("/%E3%83")]);
      await userEvent.keyboard("{Enter}");
      expect(header()).not.toHaveAttribute("aria-sort");
      expect(firstCells()).toEqual([at("/b"), at("/会社"), "https://other.example/a", at("/%E3%83")]);
    });

    it("filters by label, by side and by a search over addresses and link texts", async () => {
      await showResult({ executionStatus: "completed" }, results);
      const user = userEvent.setup();
      await user.click(screen.getByRole("button", { name: "404・410（2）" }));
      expect(firstCells()).toEqual([at("/b"), at("/%E3%83")]);
      expect(screen.getByText("2件を表示（全4件）")).toBeInTheDocument();
      await user.click(screen.getByRole("button", { name: "絞り込みを解除" }));
      await user.selectOptions(screen.getByRole("combobox", { name: "ドメイン" }), "外部ドメイン");
      expect(firstCells()).toEqual(["https://other.example/a"]);
      await user.selectOptions(screen.getByRole("combobox", { name: "ドメイン" }), "すべてのドメイン");
      await user.type(screen.getByRole("searchbox"), "会社");
      expect(firstCells()).toEqual([at("/会社")]);
      await user.clear(screen.getByRole("searchbox"));
      await user.type(screen.getByRole("searchbox"), "お知らせ");
      expect(firstCells()).toEqual([at("/b")]);
      await user.type(screen.getByRole("searchbox"), "ない");
      expect(within(shownTable()).getByRole("cell")).toHaveTextContent("条件に合うURLはありません");
    });

    it("shows an address decoded, whole on hover, and copies it exactly", async () => {
      await showResult({ executionStatus: "completed" }, results);
      const cell = screen.getByText(at("/会社"));
      expect(cell).toHaveAttribute("title", `${at("/会社")}\n${at("/%E4%BC%9A%E7%A4%BE")}`);
      const user = userEvent.setup();
      const writeText = vi.spyOn(navigator.clipboard, "writeText");
      await user.click(screen.getByRole("button", { name: `${at("/会社")} の操作` }));
      expect(screen.getByRole("menuitem", { name: "URLをコピー" })).toHaveFocus();
      await user.keyboard("{Enter}");
      expect(writeText).toHaveBeenCalledWith(at("/%E4%BC%9A%E7%A4%BE"));
      expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    });

    it("opens the linking page in the browser from the row menu, by keyboard", async () => {
      const { bridge } = await showResult({ executionStatus: "completed" }, results);
      const user = userEvent.setup();
      screen.getByRole("button", { name: `${at("/b")} の操作` }).focus();
      await user.keyboard("{ArrowDown}");
      expect(screen.getByRole("menuitem", { name: "URLをコピー" })).toHaveFocus();
      await user.keyboard("{End}");
      expect(screen.getByRole("menuitem", { name: "リンク元をブラウザで開く" })).toHaveFocus();
      await user.keyboard("{Enter}");
      expect(bridge.opened).toEqual([at("/")]);
      await user.keyboard("{ArrowDown}");
      await user.keyboard("{Escape}");
      expect(screen.queryByRole("menu")).not.toBeInTheDocument();
      expect(screen.getByRole("button", { name: `${at("/b")} の操作` })).toHaveFocus();
    });
  });

  describe("links answered by a permanent redirect", () => {
    const redirected = (path: string, status: number, changes: Partial<CheckResult> = {}) =>
      result(`https://a.example${path}`, "ok", "200", {
        final_url: "https://a.example/%E6%96%B0",
        redirect_status: status,
        referrer_count: 2,
        ...changes,
      } as Partial<CheckResult>);

    it("lists the site's own links to update in a tab of their own, counted in the summary", async () => {
      const summary = emptyCheckSummary("r1", "本番", "crawl", "https://a.example/");
      await showResult({ executionStatus: "completed", summary }, [
        okResult,
        missing,
        redirected("/old", 301),
        redirected("/temp", 302),
        redirected("/away", 308, { url_type: "external_html" }),
        redirected("/older", 308, { source_url: "https://a.example/b" }),
      ]);
      expect(screen.getByText("要更新リダイレクト").nextSibling).toHaveTextContent("2");
      const user = userEvent.setup();
      await user.click(screen.getByRole("tab", { name: "リダイレクト（2件）" }));
      expect(
        bodyRows().map((row) =>
          within(row)
            .getAllByRole("cell")
            .slice(1, 4)
            .map((cell) => cell.textContent),
        ),
      ).toEqual([
        ["https://a.example/old", "301 → https://a.example/新", "https://a.example/リンク元 2件"],
        ["https://a.example/older", "308 → https://a.example/新", "https://a.example/bリンク元 2件"],
      ]);
      const writeText = vi.spyOn(navigator.clipboard, "writeText");
      await user.click(screen.getByRole("button", { name: "クリップボードにコピー" }));
      expect(writeText).toHaveBeenCalledWith(
        expect.stringContaining("- https://a.example/old → 301 → https://a.example/%E6%96%B0\n"),
      );
    });

    it("has no tab and no count when no link needs updating", async () => {
      await showResult({ executionStatus: "completed" }, [okResult, redirected("/temp", 302)]);
      expect(screen.queryByRole("tab", { name: /^リダイレクト/ })).not.toBeInTheDocument();
      expect(screen.queryByText("要更新リダイレクト")).not.toBeInTheDocument();
    });
  });

  describe("the pages that link to a problem", () => {
    const linked = result("https://a.example/%E6%97%A7", "404", "404", {
      anchor_text: "旧ページ",
      referrer_count: 3,
    } as Partial<CheckResult>);
    const stored = {
      references: [
        { source_url: "https://a.example/", link_text: "旧ページ" },
        { source_url: "https://a.example/news/%E4%B8%80", link_text: "" },
      ],
      total: 3,
      stored: true,
    };

    it("lists each linking page with its link text and opens one from its menu", async () => {
      const { bridge } = await showResult({ executionStatus: "completed" }, [okResult, linked], (b) =>
        b.answer("GetReferences", { data: stored }),
      );
      const user = userEvent.setup();
      await user.click(screen.getByRole("button", { name: "リンク元 3件" }));
      const dialog = await screen.findByRole("dialog", { name: "リンク元（3件）" });
      expect(bridge.callsOf("GetReferences")).toEqual([["r1", "https://a.example/%E6%97%A7", 0, 100]]);
      const rows = within(dialog).getAllByRole("row").slice(1);
      expect(
        rows.map((row) =>
          within(row)
            .getAllByRole("cell")
            .map((cell) => cell.textContent),
        ),
      ).toEqual([
        ["https://a.example/", "旧ページ"],
        ["https://a.example/news/一", "—"],
      ]);
      expect(within(dialog).getByText("最初の2件を表示しています（ほか1件）")).toBeInTheDocument();

      await user.click(within(dialog).getByRole("button", { name: "https://a.example/news/一 の操作" }));
      expect(screen.getByRole("menuitem", { name: "リンク元をブラウザで開く" })).toHaveFocus();
      await user.keyboard("{Enter}");
      expect(bridge.opened).toEqual(["https://a.example/news/%E4%B8%80"]);

      const writeText = vi.spyOn(navigator.clipboard, "writeText");
      await user.click(within(dialog).getByRole("button", { name: "https://a.example/ の操作" }));
      await user.click(screen.getByRole("menuitem", { name: "リンク先URLをコピー" }));
      expect(writeText).toHaveBeenCalledWith("https://a.example/%E6%97%A7");

      // Escape closes a menu first, then the list, and the focus goes back to the row's button.
      await user.click(within(dialog).getByRole("button", { name: "https://a.example/ の操作" }));
      await user.keyboard("{Escape}");
      expect(screen.queryByRole("menu")).not.toBeInTheDocument();
      expect(screen.getByRole("dialog")).toBeInTheDocument();
      await user.keyboard("{Escape}");
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      expect(screen.getByRole("button", { name: "リンク元 3件" })).toHaveFocus();
    });

    it("shows the row's own linking page for a run stored before references were kept", async () => {
      const old = result("https://a.example/old", "404", "404", { anchor_text: "" });
      await showResult({ executionStatus: "completed" }, [old], (b) =>
        b.answer("GetReferences", { data: { references: [], total: 0, stored: false } }),
      );
      await userEvent.click(screen.getByRole("button", { name: "リンク元 1件" }));
      const dialog = await screen.findByRole("dialog", { name: "リンク元（1件）" });
      await within(dialog).findByRole("table");
      expect(
        within(dialog)
          .getAllByRole("cell")
          .map((cell) => cell.textContent),
      ).toEqual(["https://a.example/", "—"]);
    });

    it("offers no list for a start URL that nothing links to", async () => {
      const start = result("https://a.example/", "5xx", "500", {
        source_url: "",
        referrer_count: 0,
      } as Partial<CheckResult>);
      await showResult({ executionStatus: "completed" }, [start]);
      expect(screen.queryByRole("button", { name: /^リンク元 \d/ })).not.toBeInTheDocument();
    });
  });

  it("moves between the tabs with the arrow keys, Home and End, with only the chosen tab in the Tab order", async () => {
    await showResult({});
    const [problemsTab, allTab] = screen.getAllByRole("tab");
    const tabIndexes = () => screen.getAllByRole("tab").map((tab) => tab.getAttribute("tabindex"));
    expect(tabIndexes()).toEqual(["0", "-1"]);
    problemsTab!.focus();
    await userEvent.keyboard("{ArrowRight}");
    expect(allTab).toHaveFocus();
    expect(allTab).toHaveAttribute("aria-selected", "true");
    expect(tabIndexes()).toEqual(["-1", "0"]);
    expect(screen.getByRole("tabpanel")).toHaveAccessibleName(allTab!.textContent!);
    await userEvent.keyboard("{ArrowRight}");
    expect(problemsTab).toHaveFocus();
    await userEvent.keyboard("{End}");
    expect(allTab).toHaveFocus();
    await userEvent.keyboard("{Home}");
    expect(problemsTab).toHaveAttribute("aria-selected", "true");
    await userEvent.keyboard("{ArrowLeft}");
    expect(allTab).toHaveAttribute("aria-selected", "true");
  });

  describe("re-check of the problem URLs", () => {
    const summary = {
      ...emptyCheckSummary("r1", "本番", "crawl", "https://a.example/"),
      execution_status: "completed",
    };

    it("starts a re-check of this run for its profile, found by name, and follows it", async () => {
      const { bridge, navigate } = await showResult({ executionStatus: "completed", summary });
      bridge
        .answer("GetProfiles", { data: [summaryOf(storedProfile("p9", "本番"))] })
        .answer("StartRecheck", { data: { run_id: "r2" } });
      await userEvent.click(screen.getByRole("button", { name: "問題URLのみ再チェック" }));
      expect(bridge.callsOf("StartRecheck")).toEqual([["p9", "r1"]]);
      expect(navigate).toHaveBeenCalledWith({ name: "running", runId: "r2", profileId: "p9" });
    });

    it("says when it cannot start, and is offered only where there are problems", async () => {
      const { bridge, navigate } = await showResult({ executionStatus: "completed", summary, profileId: "p1" });
      bridge.answer("StartRecheck", { error: { code: "CONFLICT", message: "実行中の処理があります" } });
      await userEvent.click(screen.getByRole("button", { name: "問題URLのみ再チェック" }));
      expect(screen.getByRole("alert")).toHaveTextContent("再チェックを開始できませんでした");
      expect(screen.getByRole("button", { name: "問題URLのみ再チェック" })).toBeEnabled();
      expect(navigate).not.toHaveBeenCalled();
    });

    it("is not offered for a run without problems, and names a re-check run as such", async () => {
      await showResult({ executionStatus: "completed", summary: { ...summary, run_kind: "recheck" } }, [okResult]);
      expect(screen.queryByRole("button", { name: "問題URLのみ再チェック" })).not.toBeInTheDocument();
      expect(screen.getByText("モード").nextSibling).toHaveTextContent("クロール・問題URLの再チェック");
    });
  });

  describe("re-run without the blocked path", () => {
    const blockedStop = {
      executionStatus: "stopped_blocked",
      blockedUrl: "https://a.example/members/login?from=top",
      profileId: "p1",
    };

    it.each([
      ["crawl", "/admin", ["/admin", "/members/login"], "StartCrawl"],
      ["sitemap", "/members/login", ["/members/login"], "StartSitemap"],
    ])("saves the path once and starts a %s run", async (mode, excluded, expectedPaths, startCommand) => {
      const profile = storedProfile("p1", "本番", {
        mode,
        exclude: { paths: [excluded], extensions: [], remove_query_keys: [], keep_query_keys: [] },
      });
      const { bridge, navigate } = await showResult(blockedStop);
      bridge
        .answer("GetProfile", { data: profile })
        .answer("SaveProfile", ([saved]: unknown[]) => ({ data: saved }))
        .answer(startCommand, { data: { run_id: "r2" } });
      await userEvent.click(screen.getByRole("button", { name: "除外パスに追加して再実行" }));
      const [[saved]] = bridge.callsOf("SaveProfile") as [[typeof profile]];
      expect(saved.exclude.paths).toEqual(expectedPaths);
      expect(bridge.callsOf(startCommand)).toEqual([["p1"]]);
      expect(navigate).toHaveBeenCalledWith({ name: "running", runId: "r2", profileId: "p1" });
    });

    it.each([
      ["the profile cannot be read", "GetProfile", blockedStop.blockedUrl],
      ["the start is refused", "StartCrawl", blockedStop.blockedUrl],
      ["the blocked address does not parse", "none", "::not a url::"],
    ])("gives up when %s", async (_case, failing, blockedUrl) => {
      const { bridge, navigate } = await showResult({ ...blockedStop, blockedUrl });
      bridge
        .answer("GetProfile", { data: storedProfile("p1", "本番") })
        .answer("SaveProfile", ([saved]: unknown[]) => ({ data: saved }))
        .answer("StartCrawl", { data: { run_id: "r2" } })
        .answer(failing, { error: { code: "CONFLICT", message: "busy" } });
      await userEvent.click(screen.getByRole("button", { name: "除外パスに追加して再実行" }));
      expect(screen.getByRole("alert")).toHaveTextContent("再実行の準備に失敗しました");
      expect(screen.getByRole("button", { name: "除外パスに追加して再実行" })).toBeEnabled();
      expect(navigate).not.toHaveBeenCalled();
    });

    // A path entry excludes that path on every host, the start URL included: "/" excludes everything.
    it.each([
      ["a blocked external link to a site's top page", "https://sns.example/"],
      ["a blocked top page with a query", "https://a.example/?from=top"],
    ])("never excludes the whole site after %s", async (_case, blockedUrl) => {
      const profile = storedProfile("p1", "本番", {
        crawl: { start_urls: ["https://a.example/"], allow_hosts: ["a.example"], max_depth: 2, max_pages: 60 },
      });
      const { bridge } = await showResult({ ...blockedStop, blockedUrl });
      bridge
        .answer("GetProfile", { data: profile })
        .answer("SaveProfile", ([saved]: unknown[]) => ({ data: saved }))
        .answer("StartCrawl", { data: { run_id: "r2" } });
      const rerun = screen.queryByRole("button", { name: "除外パスに追加して再実行" });
      if (rerun) await userEvent.click(rerun);
      const saved = bridge.callsOf("SaveProfile") as [Profile][];
      expect(saved.flatMap(([p]) => p.exclude.paths)).not.toContain("/");
      expect(screen.getByText(/すべてのページが除外されるため、追加できません/)).toHaveTextContent(blockedUrl);
    });

    it("is busy while it prepares", async () => {
      const { bridge } = await showResult(blockedStop);
      bridge.hold("GetProfile");
      await userEvent.click(screen.getByRole("button", { name: "除外パスに追加して再実行" }));
      expect(screen.getByRole("button", { name: "準備中..." })).toBeDisabled();
    });
  });
});
