import { useCallback, useDeferredValue, useEffect, useId, useMemo, useState } from "react";
import { getProfile, openOutputFolder, saveProfile } from "../api/commands";
import { startRecheckRun, startRun } from "../api/runEvents";
import type { CheckResult } from "../api/types";
import { openExternal } from "../bridge";
import { compareRuns } from "../result/changes";
import { EndNotice, EndWriteNotices } from "../result/EndNotices";
import {
  allCopyText,
  isProblem,
  problemsCopyText,
  redirectsCopyText,
  resolvedCopyText,
  tabLabel,
  type ResultTab,
} from "../result/findings";
import { historyText, isInternalPermanentRedirect, type HistoryRow } from "../result/optionalFields";
import { ReferencesDialog, ShowReferencesContext } from "../result/References";
import { excludesEveryPage, pathOf, withExcludedPath } from "../result/rerun";
import { RowMenuHost, type RowActions } from "../result/RowMenu";
import { TabList, TabPanel } from "../result/ResultTabs";
import { ResultTable, type TableKind } from "../result/ResultTables";
import { checkedNothing, endedNormally, isAllClear, type LoadedCounts } from "../result/runOutcome";
import { overviewOfHistory, overviewOfSummary, SummaryCard, type ComparisonState } from "../result/SummaryCard";
import { TableControls } from "../result/TableControls";
import {
  countLabels,
  isFiltered,
  nextSort,
  noFilter,
  viewRows,
  type ResultRow,
  type RowFilter,
  type SortKey,
  type SortOrder,
} from "../result/tableView";
import { useCopy } from "../result/useCopy";
import { findProfileId, usePageLimit, useRunNeighbours, useRunResults, type RunNeighbours } from "../result/useRunData";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate, type ScreenState } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card, SectionHeading } from "../ui/Card";
import { formatDateTime, formatGroupedNumber } from "../ui/format";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";
import { Notice } from "../ui/Notice";

export type ResultScreenProps = Omit<Extract<ScreenState, { name: "result" }>, "name">;

interface TableView {
  filter: RowFilter;
  sort: SortOrder | null;
}

const initialViews: Record<ResultTab, TableView> = {
  problems: { filter: noFilter, sort: null },
  all: { filter: noFilter, sort: null },
  redirects: { filter: noFilter, sort: null },
  resolved: { filter: noFilter, sort: null },
};

function rowsOf(results: CheckResult[], isNew: (result: CheckResult) => boolean): ResultRow[] {
  return results.map((result, order) => ({ result, order, isNew: isNew(result) }));
}

export function ResultScreen({
  runId,
  savedFiles,
  executionStatus,
  stopReason,
  reportError,
  storeError,
  blockedUrl,
  profileId,
  summary,
  historyRow,
}: ResultScreenProps) {
  const navigate = useNavigate();
  const loaded = useRunResults(runId);
  const profileName = summary?.profile_name ?? historyRow?.profile_name;
  const neighbours = useRunNeighbours(runId, profileName, !loaded.waiting);
  // A run that ended in an error brings no summary: its history row tells what is known.
  const contextRow: HistoryRow | undefined = historyRow ?? neighbours.own;
  const status = executionStatus ?? summary?.execution_status ?? contextRow?.execution_status;
  const reason =
    stopReason || summary?.stop_reason || (contextRow ? historyText(contextRow, "stop_reason") : undefined);
  const blocked = blockedUrl ?? (contextRow ? historyText(contextRow, "blocked_url") : undefined);
  const pageLimit = usePageLimit(
    status === "limit_reached",
    profileId,
    profileName ?? contextRow?.profile_name,
    summary?.pages_checked ?? contextRow?.pages_checked,
  );

  const [tab, setTab] = useState<ResultTab>("problems");
  const [views, setViews] = useState(initialViews);
  const [opening, setOpening] = useState(false);
  const [rerunning, setRerunning] = useState(false);
  const [rechecking, setRechecking] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  const [referencesOf, setReferencesOf] = useState<CheckResult | null>(null);
  const idPrefix = useId();
  const { copied, copy } = useCopy(useCallback(() => setBanner("クリップボードへのコピーに失敗しました"), []));

  useEffect(() => {
    if (loaded.failure) setBanner(loaded.failure);
  }, [loaded.failure]);

  const changes = useMemo(
    () =>
      loaded.done && neighbours.previousProblems ? compareRuns(loaded.results, neighbours.previousProblems) : null,
    [loaded.done, loaded.results, neighbours.previousProblems],
  );
  const problems = useMemo(() => loaded.results.filter(isProblem), [loaded.results]);
  const redirects = useMemo(() => loaded.results.filter(isInternalPermanentRedirect), [loaded.results]);
  const tabCounts: Record<ResultTab, number> = {
    problems: problems.length,
    all: loaded.results.length,
    redirects: redirects.length,
    resolved: changes?.resolved.length ?? 0,
  };
  // Only the shown tab's rows are made: while pages of results arrive, the other lists would
  // be made again for each page, only to be thrown away.
  const tabRows = useMemo<ResultRow[]>(() => {
    const isNew = changes?.isNew ?? (() => false);
    if (tab === "problems") return rowsOf(problems, isNew);
    if (tab === "all") return rowsOf(loaded.results, isNew);
    if (tab === "redirects") return rowsOf(redirects, () => false);
    return (changes?.resolved ?? []).map(({ before, now }, order) => ({ result: before, order, isNew: false, now }));
  }, [tab, problems, redirects, loaded.results, changes]);

  const view = views[tab];
  const filter = useDeferredValue(view.filter);
  const shownRows = useMemo(() => viewRows(tabRows, filter, view.sort), [tabRows, filter, view.sort]);
  const labelCounts = useMemo(() => countLabels(tabRows), [tabRows]);

  const comparison = comparisonOf(changes, neighbours, loaded.failed);
  const counts: LoadedCounts = { results: loaded.results.length, problems: problems.length, allLoaded: loaded.done };
  const nothingChecked = checkedNothing(status, counts);

  const overview = summary ? overviewOfSummary(summary) : contextRow ? overviewOfHistory(contextRow) : null;
  const reportFiles = savedFiles.filter((path) => !path.endsWith(".md"));

  function changeView(change: Partial<TableView>) {
    setViews((all) => ({ ...all, [tab]: { ...all[tab], ...change } }));
  }

  const rowActions = useMemo<RowActions>(
    () => ({ copy: (text) => void copy(text, "row"), open: (url) => openExternal(url) }),
    [copy],
  );

  function copyTab() {
    const shown = shownRows.map((row) => row.result);
    if (tab === "problems") return copy(problemsCopyText(shown), "tab");
    if (tab === "all") return copy(allCopyText(shown), "tab");
    if (tab === "redirects") return copy(redirectsCopyText(shown), "tab");
    return copy(resolvedCopyText(shownRows.map((row) => ({ before: row.result, now: row.now ?? null }))), "tab");
  }

  async function openFolder() {
    setOpening(true);
    try {
      await openOutputFolder(runId);
    } catch {
      setBanner("フォルダを開けませんでした");
    } finally {
      setOpening(false);
    }
  }

  async function rerunWithoutBlockedPath() {
    if (!blocked || !profileId) return;
    setRerunning(true);
    try {
      const profile = await getProfile(profileId);
      const path = pathOf(blocked);
      if (path === null || excludesEveryPage(path)) throw new Error("no path of the blocked address can be excluded");
      const saved = await saveProfile(withExcludedPath(profile, path));
      const newRunId = await startRun(profileId, saved.mode);
      navigate({ name: "running", runId: newRunId, profileId });
    } catch {
      setBanner("再実行の準備に失敗しました");
      setRerunning(false);
    }
  }

  async function recheckProblems() {
    setRechecking(true);
    try {
      const id = await findProfileId(profileId, profileName ?? contextRow?.profile_name);
      if (id === null) throw new Error("the run's profile is gone");
      const newRunId = await startRecheckRun(id, runId);
      navigate({ name: "running", runId: newRunId, profileId: id });
    } catch {
      setBanner("再チェックを開始できませんでした");
      setRechecking(false);
    }
  }

  const backTo: ScreenState = historyRow ? { name: "history" } : { name: "home" };

  if (loaded.waiting) {
    return (
      <PageFrame title="実行結果" backTo={backTo}>
        <LoadingText />
      </PageFrame>
    );
  }

  // The redirect tab appears when the run has links to update (runs stored before redirects were recorded have none).
  const tabs: ResultTab[] = ["problems", "all"];
  if (redirects.length > 0) tabs.push("redirects");
  if (changes) tabs.push("resolved");
  const tableKind: TableKind = tab === "problems" && changes ? "compared-problems" : tab;
  const newProblems = changes ? problems.filter(changes.isNew) : [];

  return (
    <PageFrame title="実行結果" backTo={backTo}>
      <MessageBanner message={banner} onClose={() => setBanner(null)} />

      <LoadState loaded={loaded.results.length} total={loaded.total} done={loaded.done} failed={loaded.failed} />
      <EndNotice
        status={status}
        reason={reason}
        pageLimit={pageLimit}
        blockedUrl={blocked}
        canRerun={Boolean(blocked && profileId)}
        rerunning={rerunning}
        onRerun={rerunWithoutBlockedPath}
      />
      <EndWriteNotices reportError={reportError} storeError={storeError} />
      {nothingChecked && (
        <Notice tone="amber">
          <p className="font-medium">⚠️ チェックしたURLはありません。</p>
          <p className="mt-1">開始URL、除外パス・除外拡張子の設定、robots.txt によるアクセス禁止を確認してください。</p>
        </Notice>
      )}

      {overview && <SummaryCard overview={overview} comparison={comparison} redirects={redirects.length} />}

      <section className="flex flex-col gap-3">
        <TabList
          idPrefix={idPrefix}
          active={tab}
          onChoose={setTab}
          tabs={tabs.map((name) => ({ name, label: tabLabel(name, tabCounts[name]) }))}
        />
        <TabPanel idPrefix={idPrefix} active={tab}>
          <div className="flex flex-wrap items-center justify-between gap-4">
            <p className="text-xs text-gray-600">{describeTab(tab, comparison)}</p>
            <div className="flex items-center gap-2">
              <span aria-live="polite" className="text-xs text-gray-600">
                {copied === "row" ? "コピーしました" : ""}
              </span>
              {tab === "problems" && problems.length > 0 && (
                <Button onClick={recheckProblems} disabled={!loaded.done || rechecking}>
                  {rechecking ? "開始しています..." : "問題URLのみ再チェック"}
                </Button>
              )}
              {tab === "problems" && changes && (
                <Button onClick={() => copy(problemsCopyText(newProblems, true), "new")} disabled={!loaded.done}>
                  {copied === "new" ? "コピーしました" : "新規のみコピー"}
                </Button>
              )}
              <Button onClick={copyTab} disabled={!loaded.done} className="min-w-44">
                {copied === "tab" ? "コピーしました" : "クリップボードにコピー"}
              </Button>
            </div>
          </div>

          {tab === "problems" && isAllClear(status, counts) && (
            <Notice tone="green" className="font-medium">
              問題は検出されませんでした。チェックした全URLが正常です。
            </Notice>
          )}

          <TableControls
            filter={view.filter}
            onChange={(next) => changeView({ filter: next })}
            labelCounts={labelCounts}
            canFilterNew={changes !== null && tab !== "resolved"}
            shown={shownRows.length}
            total={tabRows.length}
          />

          <ShowReferencesContext.Provider value={setReferencesOf}>
            <RowMenuHost actions={rowActions}>
              <ResultTable
                kind={tableKind}
                rows={shownRows}
                label={tabLabel(tab, tabRows.length)}
                emptyMessage={emptyMessage(tab, {
                  filtered: isFiltered(view.filter),
                  done: loaded.done,
                  failed: loaded.failed,
                  normalEnd: endedNormally(status),
                  nothingChecked,
                })}
                sort={view.sort}
                onSort={(key) => changeView({ sort: nextSort(view.sort, key as SortKey) })}
                scrollKey={`${tab}\n${JSON.stringify(filter)}\n${view.sort?.key}\n${view.sort?.direction}`}
              />
            </RowMenuHost>
          </ShowReferencesContext.Provider>
        </TabPanel>
      </section>

      {referencesOf && (
        <ReferencesDialog
          runId={runId}
          result={referencesOf}
          actions={rowActions}
          onClose={() => setReferencesOf(null)}
        />
      )}

      {reportFiles.length > 0 && (
        <Card>
          <SectionHeading className="mb-3">出力ファイル</SectionHeading>
          <ul className="flex flex-col gap-1">
            {reportFiles.map((path, i) => (
              <li key={i} className="font-mono text-sm break-all text-gray-600">
                {path}
              </li>
            ))}
          </ul>
          <Button className="mt-4" disabled={opening} onClick={openFolder}>
            {opening ? "開いています..." : "出力フォルダを開く"}
          </Button>
        </Card>
      )}
    </PageFrame>
  );
}

function comparisonOf(
  changes: ReturnType<typeof compareRuns> | null,
  { previous, failed }: RunNeighbours,
  resultsFailed: boolean,
): ComparisonState {
  if (changes && previous) {
    return { state: "ready", previous, newCount: changes.newCount, resolvedCount: changes.resolved.length };
  }
  if (failed || (resultsFailed && previous)) return { state: "failed" };
  return previous === null ? { state: "none" } : { state: "loading" };
}

function describeTab(tab: ResultTab, comparison: ComparisonState): string {
  if (tab === "problems") return "エラーが発生したURLのみ表示します（404・5xx・タイムアウト・アクセス拒否 など）";
  if (tab === "all") return "チェックした全URLを表示します（正常 200 を含む）";
  if (tab === "redirects")
    return "恒久リダイレクト（301・308）で転送された内部リンクです。リンクを転送先へ更新してください";
  const when = comparison.state === "ready" ? `（${formatDateTime(comparison.previous.started_at)}）` : "";
  return `前回の実行${when}にあって、今回はなくなった問題を表示します`;
}

interface ListState {
  filtered: boolean;
  done: boolean;
  failed: boolean;
  normalEnd: boolean;
  nothingChecked: boolean;
}

function emptyMessage(
  tab: ResultTab,
  { filtered, done, failed, normalEnd, nothingChecked }: ListState,
): string | undefined {
  if (filtered) return "条件に合うURLはありません";
  if (failed) return "結果を読み込めませんでした";
  if (!done) return "読み込み中...";
  if (tab === "resolved") return "解決済みの問題はありません";
  if (tab === "redirects") return "更新が必要なリダイレクトはありません";
  if (nothingChecked) return "チェックしたURLはありません";
  if (tab === "all") return undefined;
  return normalEnd ? "問題URLは検出されませんでした" : "止まるまでにチェックしたURLに問題は見つかりませんでした";
}

/** Progress while the stored results arrive page by page, and what is missing when that failed. */
function LoadState({ loaded, total, done, failed }: { loaded: number; total: number; done: boolean; failed: boolean }) {
  if (done) return null;
  if (failed) {
    if (loaded === 0) return null;
    return (
      <Notice tone="yellow">
        ⚠️ 全{formatGroupedNumber(total)}件のうち{formatGroupedNumber(loaded)}
        件しか読み込めませんでした。一覧と件数は一部のみです。
      </Notice>
    );
  }
  return (
    <div className="flex items-center gap-3 rounded-lg border border-gray-200 bg-white px-4 py-3 text-sm text-gray-700">
      <span>
        結果を読み込んでいます（{formatGroupedNumber(loaded)} / {formatGroupedNumber(total)}件）
      </span>
      <progress value={loaded} max={Math.max(total, 1)} aria-label="結果の読み込み" className="h-2 flex-1" />
    </div>
  );
}
