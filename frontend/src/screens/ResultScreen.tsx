import { startTransition, useEffect, useMemo, useRef, useState } from "react";
import { getProfile, getRunResult, openOutputFolder, saveProfile } from "../api/commands";
import { startRun } from "../api/runEvents";
import type { RunResultPage } from "../api/types";
import { writeClipboard } from "../result/clipboard";
import { allCopyText, isProblem, problemsCopyText, resultPageSize, tabLabel, type ResultTab } from "../result/findings";
import { pathOf, withExcludedPath } from "../result/rerun";
import { AllResultsTable, ProblemsTable } from "../result/ResultTables";
import { SummaryCard } from "../result/SummaryCard";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate, type ScreenState } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card, SectionHeading } from "../ui/Card";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";
import { Notice } from "../ui/Notice";

export type ResultScreenProps = Omit<Extract<ScreenState, { name: "result" }>, "name">;

const copiedMillis = 2000;

const tabDescriptions: Record<ResultTab, string> = {
  problems: "エラーが発生したURLのみ表示します（404・5xx・timeout・blocked など）",
  all: "チェックした全URLを表示します（正常 200 を含む）",
};

export function ResultScreen({
  runId,
  savedFiles,
  executionStatus,
  stopReason,
  blockedUrl,
  profileId,
  summary,
}: ResultScreenProps) {
  const navigate = useNavigate();
  const [page, setPage] = useState<RunResultPage | null>(null);
  const [loading, setLoading] = useState(true);
  const [tab, setTab] = useState<ResultTab>("problems");
  const [allShown, setAllShown] = useState(false);
  const [opening, setOpening] = useState(false);
  const [copied, setCopied] = useState(false);
  const [rerunning, setRerunning] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    getRunResult(runId, 0, resultPageSize)
      .then(setPage, () => setBanner("結果の取得に失敗しました"))
      .finally(() => setLoading(false));
  }, [runId]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  // The full list is drawn out of sight while the user reads the problems, in slices that
  // keep the screen responsive, so that the first switch only has to show it.
  useEffect(() => {
    if (page) startTransition(() => setAllShown(true));
  }, [page]);

  const all = useMemo(() => page?.results ?? [], [page]);
  const problems = useMemo(() => all.filter(isProblem), [all]);
  const reportFiles = savedFiles.filter((path) => !path.endsWith(".md"));

  async function copy() {
    try {
      await writeClipboard(tab === "problems" ? problemsCopyText(problems) : allCopyText(all));
    } catch {
      setBanner("クリップボードへのコピーに失敗しました");
      return;
    }
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), copiedMillis);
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
    if (!blockedUrl || !profileId) return;
    setRerunning(true);
    try {
      const profile = await getProfile(profileId);
      const path = pathOf(blockedUrl);
      if (path === null) throw new Error("the blocked address does not parse");
      const saved = await saveProfile(withExcludedPath(profile, path));
      const newRunId = await startRun(profileId, saved.mode);
      navigate({ name: "running", runId: newRunId, profileId });
    } catch {
      setBanner("再実行の準備に失敗しました");
      setRerunning(false);
    }
  }

  if (loading) {
    return (
      <PageFrame title="実行結果" backTo={{ name: "home" }}>
        <LoadingText />
      </PageFrame>
    );
  }

  // Without a page nothing is known about the run's findings, so no all-clear is claimed.
  const noPageMessage = page ? undefined : "結果を読み込めませんでした";

  return (
    <PageFrame title="実行結果" backTo={{ name: "home" }}>
      <MessageBanner message={banner} onClose={() => setBanner(null)} />

      {page?.has_more && (
        <Notice tone="yellow">⚠️ 結果が5000件を超えています。全件を表示できていない場合があります。</Notice>
      )}
      {executionStatus === "limit_reached" && <LimitNotice />}
      {executionStatus === "stopped_blocked" && (
        <BlockedNotice
          stopReason={stopReason}
          blockedUrl={blockedUrl}
          canRerun={Boolean(blockedUrl && profileId)}
          rerunning={rerunning}
          onRerun={rerunWithoutBlockedPath}
        />
      )}

      {summary && <SummaryCard summary={summary} />}

      <section className="flex flex-col gap-3">
        <div role="tablist" className="flex gap-6 border-b border-gray-200">
          {(["problems", "all"] as const).map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={tab === name}
              onClick={() => {
                setTab(name);
                if (name === "all") setAllShown(true);
              }}
              className={`-mb-px border-b-2 px-1 pb-2 text-sm font-medium transition-colors ${
                tab === name ? "border-blue-600 text-blue-600" : "border-transparent text-gray-500 hover:text-gray-800"
              }`}
            >
              {tabLabel(name, name === "problems" ? problems.length : all.length)}
            </button>
          ))}
        </div>

        <div className="flex items-center justify-between gap-4">
          <p className="text-xs text-gray-400">{tabDescriptions[tab]}</p>
          <Button onClick={copy} disabled={!page} className="min-w-44">
            {copied ? "コピーしました" : "クリップボードにコピー"}
          </Button>
        </div>

        {/* Both tables stay drawn once shown, so that switching back does not draw thousands of rows again. */}
        <div {...panelVisibility(tab === "problems")} className="flex flex-col gap-3">
          {page && problems.length === 0 && (
            <Notice tone="green" className="font-medium">
              問題は検出されませんでした。チェックした全URLが正常です。
            </Notice>
          )}
          <ProblemsTable problems={problems} emptyMessage={noPageMessage ?? "問題URLは検出されませんでした"} />
        </div>
        {allShown && (
          <div {...panelVisibility(tab === "all")}>
            <AllResultsTable results={all} emptyMessage={noPageMessage} />
          </div>
        )}
      </section>

      {reportFiles.length > 0 && (
        <Card>
          <SectionHeading className="mb-3">出力ファイル</SectionHeading>
          <ul className="flex flex-col gap-1">
            {reportFiles.map((path, i) => (
              <li key={i} className="font-mono text-sm break-all text-gray-500">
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

/**
 * A tab's panel stays in the page when the other tab is chosen, skipped by drawing and by
 * assistive technology: the browser keeps its layout, so showing thousands of rows again is quick.
 */
function panelVisibility(shown: boolean) {
  return shown
    ? {}
    : {
        "aria-hidden": true,
        inert: true,
        style: { contentVisibility: "hidden" as const, height: 0, overflow: "hidden" },
      };
}

function LimitNotice() {
  return (
    <Notice tone="amber">
      <p className="font-medium">
        ⚠️ スキャン上限（60件）に達したため、途中で停止しました。未チェックのページが残っている可能性があります。
      </p>
      <p className="mt-1">ヒント: 除外拡張子や除外クエリキーを設定するとチェック対象URLを絞り込めます。</p>
    </Notice>
  );
}

function BlockedNotice({
  stopReason,
  blockedUrl,
  canRerun,
  rerunning,
  onRerun,
}: {
  stopReason?: string;
  blockedUrl?: string;
  canRerun: boolean;
  rerunning: boolean;
  onRerun: () => void;
}) {
  return (
    <Notice tone="orange">
      <p className="font-medium">
        🚫 アクセス拒否が検出されたため停止しました。{stopReason ? `（${stopReason}）` : ""}
      </p>
      <p className="mt-1">除外パスに追加するか、サイト管理者にご確認ください。</p>
      {canRerun && blockedUrl && (
        <div className="mt-3 flex flex-col items-start gap-1.5">
          <Button variant="caution" disabled={rerunning} onClick={onRerun}>
            {rerunning ? "準備中..." : "除外パスに追加して再実行"}
          </Button>
          <p className="text-xs text-orange-700">
            クリックで{" "}
            <code className="rounded bg-orange-100 px-1 py-0.5 font-mono text-xs break-all text-orange-800">
              {pathOf(blockedUrl) ?? blockedUrl}
            </code>{" "}
            を除外パスに追加し、スキャンを再開します
          </p>
        </div>
      )}
    </Notice>
  );
}
