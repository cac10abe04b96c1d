import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CheckResult, CheckSummary } from "../api/types";
import { FakeBridge } from "../test/fakeBridge";
import { storedProfile } from "../test/profiles";
import { checkResult, emptyCheckSummary } from "../test/results";
import { renderScreen } from "../test/render";
import { ResultScreen, type ResultScreenProps } from "./ResultScreen";

const result = checkResult;

const okResult = result("https://a.example/fine", "ok", "200");
const missing = result("https://a.example/gone", "404", "404");

function page(results: CheckResult[], hasMore = false) {
  return { data: { results, total: results.length + (hasMore ? 1 : 0), limit: 5000, has_more: hasMore } };
}

async function showResult(props: Partial<ResultScreenProps>, results = [okResult, missing], hasMore = false) {
  const bridge = FakeBridge.install().answer("GetRunResult", page(results, hasMore));
  const view = renderScreen(<ResultScreen runId="r1" savedFiles={[]} {...props} />);
  await screen.findByRole("tablist");
  return { bridge, ...view };
}

// The shown table; the other tab's table stays in the page, hidden from assistive technology.
const shownTable = () => screen.getByRole("table");

afterEach(() => {
  vi.useRealTimers();
});

describe("ResultScreen", () => {
  it("asks for one page of 5000 and counts both tabs", async () => {
    const { bridge } = await showResult({});
    expect(bridge.callsOf("GetRunResult")).toEqual([["r1", 0, 5000]]);
    expect(screen.getByRole("tab", { name: "エラーURL一覧（1件）" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("tab", { name: "全URL一覧（全2件）" })).toBeInTheDocument();
    expect(screen.getAllByRole("row")).toHaveLength(2);

    await userEvent.click(screen.getByRole("tab", { name: "全URL一覧（全2件）" }));
    expect(screen.getAllByRole("row")).toHaveLength(3);
    expect(screen.getByText("チェックした全URLを表示します（正常 200 を含む）")).toBeInTheDocument();
  });

  it.each<[string, { hasMore?: boolean; status?: string; onlyOk?: boolean }, string]>([
    ["more than one page", { hasMore: true }, "⚠️ 結果が5000件を超えています。全件を表示できていない場合があります。"],
    ["the page limit", { status: "limit_reached" }, "⚠️ スキャン上限（60件）に達したため、途中で停止しました。"],
    ["no problem at all", { onlyOk: true }, "問題は検出されませんでした。チェックした全URLが正常です。"],
  ])("shows the notice for %s", async (_case, { hasMore = false, status, onlyOk = false }, text) => {
    await showResult({ executionStatus: status }, onlyOk ? [okResult] : [okResult, missing], hasMore);
    expect(screen.getByRole("status")).toHaveTextContent(text);
  });

  it.each([
    ["with its reason", "blocked (403) at https://a.example/m?x=1", "（blocked (403) at https://a.example/m?x=1）"],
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
      "クリックで /members/login を除外パスに追加し、スキャンを再開します",
    );
  });

  it("reports a failed load and claims no all-clear", async () => {
    FakeBridge.install().answer("GetRunResult", {
      error: { code: "NOT_FOUND", message: "指定された実行IDが見つかりません" },
    });
    renderScreen(<ResultScreen runId="r1" savedFiles={[]} />);
    expect(await screen.findByRole("alert")).toHaveTextContent("結果の取得に失敗しました");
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
    expect(screen.getByText("Sitemap")).toBeInTheDocument();
    expect(screen.getByText("12,345")).toBeInTheDocument();
    expect(screen.getByText("3")).toHaveClass("text-red-600");
    // Exact text: the gaps are ideographic spaces, which the text queries would fold into blanks.
    expect(screen.getByText(/^自ドメイン/).textContent).toBe(
      "自ドメイン — 404/410: 1\u30005xx: 2\u3000timeout: 0\u3000blocked: 0",
    );
    expect(screen.getByText(/^外部ドメイン/).textContent).toBe(
      "外部ドメイン — 404/410: 0\u30005xx: 0\u3000timeout: 0\u3000blocked: 1234",
    );
  });

  it.each([
    ["404", "404", "404", "bg-red-100"],
    ["blocked", "blocked (403)", "blocked (403)", "bg-gray-200"],
    ["5xx", "", "5xx", "bg-orange-100"],
    ["strange", "", "strange", "text-gray-500"],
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

    it("is busy while it prepares", async () => {
      const { bridge } = await showResult(blockedStop);
      bridge.hold("GetProfile");
      await userEvent.click(screen.getByRole("button", { name: "除外パスに追加して再実行" }));
      expect(screen.getByRole("button", { name: "準備中..." })).toBeDisabled();
    });
  });
});
