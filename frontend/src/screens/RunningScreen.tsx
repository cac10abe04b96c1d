import { useEffect, useId, useRef, useState } from "react";
import { getProfile, stopRun } from "../api/commands";
import { pendingRunEvents, RunEventSubscription, type RunEventHandlers } from "../api/runEvents";
import type { ActiveRun, EndWriteErrors, Profile, RunHistory } from "../api/types";
import {
  activityAt,
  checkLimitOf,
  formatElapsed,
  problemsAfter,
  type Activity,
  type LiveProblem,
  type LiveProgress,
} from "../running/liveRun";
import { useLostEndCheck } from "../running/useLostEndCheck";
import { PageFrame } from "../shell/PageFrame";
import { resultFromHistory, useNavigate } from "../shell/navigation";
import { Badge } from "../ui/Badge";
import { Button } from "../ui/Button";
import { Card } from "../ui/Card";
import { formatGroupedNumber } from "../ui/format";
import { modeLabel, resultDetailText, resultLabelName } from "../ui/runLabels";

/** The newest problems shown while the run goes on; the result screen lists them all. */
const shownProblems = 100;

function StatTile({ label, value, highlighted = false }: { label: string; value: number; highlighted?: boolean }) {
  return (
    <Card className="flex flex-col items-center gap-2 px-3 py-5 text-center">
      <span className="text-xs text-gray-600">{label}</span>
      <span
        data-highlighted={highlighted || undefined}
        className={`text-3xl font-bold tabular-nums ${highlighted ? "text-red-600" : "text-gray-800"}`}
      >
        {formatGroupedNumber(value)}
      </span>
    </Card>
  );
}

/** A softly pulsing dot: the run is busy although nothing changes on screen. */
function BusyDot() {
  return (
    <span
      aria-hidden="true"
      className="inline-block h-2 w-2 shrink-0 rounded-full bg-blue-500 motion-safe:animate-pulse"
    />
  );
}

function useSecondsTicking(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** What the end event says could not be written, as the result screen takes it. */
function writeErrorsOf(p: EndWriteErrors) {
  return { reportError: p.report_error, storeError: p.store_error };
}

/** When the run began: as the back end says for a resumed run, else now. */
function startTimeOf(resumed: ActiveRun | undefined): number {
  const started = resumed ? Date.parse(resumed.started_at) : NaN;
  return Number.isNaN(started) ? Date.now() : started;
}

export function RunningScreen({
  runId,
  profileId,
  resumed,
}: {
  runId: string;
  profileId: string;
  /** A run that was under way when the page was loaded: its counters so far and its start time. */
  resumed?: ActiveRun;
}) {
  const navigate = useNavigate();
  const [live, setLive] = useState<{ progress: LiveProgress; problems: LiveProblem[] }>(() => ({
    progress: resumed?.progress ?? {
      run_id: runId,
      pages_checked: 0,
      resources_checked: 0,
      links_found: 0,
      problem_urls: 0,
      current_url: "",
    },
    problems: [],
  }));
  const [lastCheck, setLastCheck] = useState<{ url: string; at: number } | null>(() =>
    resumed?.progress ? { url: resumed.progress.current_url, at: Date.now() } : null,
  );
  const [checkingUrl, setCheckingUrl] = useState<string | null>(null);
  const [profile, setProfile] = useState<Profile | null>(null);
  const [stopping, setStopping] = useState(false);
  const [startedAt] = useState(() => startTimeOf(resumed));
  const now = useSecondsTicking();

  // Name and limit of the run; without them the screen shows the counters alone.
  useEffect(() => {
    getProfile(profileId).then(setProfile, () => {});
  }, [profileId]);

  // A run whose end event was lost is opened as the history opens it.
  const heard = useLostEndCheck(runId, (row: RunHistory | undefined) =>
    navigate({ ...resultFromHistory(runId, row), profileId }),
  );

  const handlers: RunEventHandlers = {
    progress: (p) => {
      heard();
      setLive((previous) => ({
        progress: p,
        problems: problemsAfter(previous.problems, previous.progress.problem_urls, p),
      }));
      setLastCheck({ url: p.current_url, at: Date.now() });
      setCheckingUrl(null);
    },
    checking: (p) => {
      heard();
      setCheckingUrl(p.url);
    },
    complete: (p) =>
      navigate({
        name: "result",
        runId,
        savedFiles: p.saved_files ?? [],
        executionStatus: p.execution_status,
        summary: p.summary,
        ...writeErrorsOf(p),
      }),
    stopped: (p) =>
      navigate({
        name: "result",
        runId,
        savedFiles: p.saved_files ?? [],
        executionStatus: p.execution_status,
        stopReason: p.stop_reason,
        blockedUrl: p.blocked_url,
        profileId,
        summary: p.summary,
        ...writeErrorsOf(p),
      }),
    error: (p) =>
      navigate({
        name: "result",
        runId,
        savedFiles: p.saved_files ?? [],
        executionStatus: "error",
        stopReason: p.message,
        ...writeErrorsOf(p),
      }),
  };
  const handlersRef = useRef(handlers);
  useEffect(() => {
    handlersRef.current = handlers;
  });

  useEffect(() => {
    const subscription = new RunEventSubscription(runId, {
      progress: (p) => handlersRef.current.progress(p),
      checking: (p) => handlersRef.current.checking?.(p),
      complete: (p) => handlersRef.current.complete(p),
      stopped: (p) => handlersRef.current.stopped(p),
      error: (p) => handlersRef.current.error(p),
    });
    // Events that came while the start command was answered are handled as if they came now.
    subscription.replay(pendingRunEvents.takeOver(runId));
    return () => subscription.close();
  }, [runId]);

  function stop() {
    setStopping(true);
    // The screen leaves on the run's end, whatever this answers.
    stopRun(runId).catch(() => {});
  }

  const { progress, problems } = live;
  const activity = activityAt({ lastCheck, checkingUrl, intervalSeconds: profile?.request.interval_seconds ?? 0 }, now);

  return (
    <PageFrame title="実行中">
      <RunOverview
        profile={profile}
        elapsed={formatElapsed(now - startedAt)}
        checked={progress.pages_checked + progress.resources_checked}
      />
      <div className="grid grid-cols-2 gap-4 sm:grid-cols-5">
        <StatTile label="チェックページ数" value={progress.pages_checked} />
        <StatTile label="チェックリソース数" value={progress.resources_checked} />
        <StatTile label="検出リンク数" value={progress.links_found} />
        <StatTile label="問題URL数" value={progress.problem_urls} highlighted={progress.problem_urls > 0} />
      </div>
      <Card>
        <p className="text-xs text-gray-600">現在処理中 URL</p>
        <CurrentActivity activity={activity} />
      </Card>
      <div className="flex flex-col items-center gap-2">
        <Button variant="danger" disabled={stopping} onClick={stop} className="min-w-40">
          {stopping ? "停止中..." : "実行を停止"}
        </Button>
        {stopping && <p className="text-center text-xs text-gray-600">現在のリクエスト完了後に停止します</p>}
      </div>
      <ProblemList problems={problems} count={progress.problem_urls} />
    </PageFrame>
  );
}

function RunOverview({ profile, elapsed, checked }: { profile: Profile | null; elapsed: string; checked: number }) {
  const limit = profile ? checkLimitOf(profile) : null;
  const labelId = useId();
  return (
    <Card className="flex flex-col gap-3">
      <div className="flex flex-wrap items-baseline justify-between gap-x-6 gap-y-2">
        {profile ? (
          <div className="flex min-w-0 items-baseline gap-3">
            <h2 className="min-w-0 text-base font-semibold break-all text-gray-900">{profile.profile_name}</h2>
            <Badge colour="bg-gray-100 text-gray-700">{modeLabel(profile.mode)}</Badge>
          </div>
        ) : (
          <span />
        )}
        <p className="text-sm text-gray-600">
          経過時間 <span className="ml-1 font-medium text-gray-900 tabular-nums">{elapsed}</span>
        </p>
      </div>
      <div className="flex items-center gap-3">
        <span id={labelId} className="shrink-0 text-sm text-gray-600">
          チェック済み
        </span>
        {limit !== null && (
          <progress
            aria-labelledby={labelId}
            max={limit}
            value={Math.min(checked, limit)}
            className="h-2 min-w-0 flex-1 overflow-hidden rounded-full bg-gray-200 [&::-moz-progress-bar]:bg-blue-600 [&::-webkit-progress-bar]:bg-gray-200 [&::-webkit-progress-value]:bg-blue-600"
          />
        )}
        <span className="shrink-0 text-sm font-medium text-gray-900 tabular-nums">
          {formatGroupedNumber(checked)}
          {limit !== null && <span className="font-normal text-gray-600"> / 上限 {formatGroupedNumber(limit)}</span>}
        </span>
      </div>
    </Card>
  );
}

function CurrentActivity({ activity }: { activity: Activity }) {
  if (activity.phase === "checking" && activity.url !== null) {
    return <p className="mt-1 min-h-6 font-mono text-sm break-all text-gray-800">{activity.url}</p>;
  }
  const doing =
    activity.phase === "starting"
      ? "準備しています…"
      : activity.phase === "waiting"
        ? `待機中（次のリクエストまで あと ${activity.seconds} 秒）`
        : "次のURLをチェックしています…";
  return (
    <div className="mt-1 flex flex-col gap-1">
      <p className="flex min-h-6 items-center gap-2 text-sm text-gray-800">
        <BusyDot />
        {doing}
      </p>
      {activity.phase !== "starting" && activity.lastUrl !== "" && (
        <p className="text-xs text-gray-600">
          直前にチェックした URL: <span className="font-mono break-all">{activity.lastUrl}</span>
        </p>
      )}
    </div>
  );
}

function ProblemList({ problems, count }: { problems: LiveProblem[]; count: number }) {
  const newestFirst = problems.slice(-shownProblems).reverse();
  const unlisted = count - newestFirst.length;
  return (
    <Card>
      <h2 className="text-sm font-semibold text-gray-800">見つかった問題</h2>
      {count === 0 && <p className="mt-2 text-sm text-gray-600">まだ見つかっていません</p>}
      <div role="log" aria-label="見つかった問題">
        <ul className="mt-2 flex flex-col divide-y divide-gray-100">
          {newestFirst.map((problem, i) => (
            <li key={problems.length - i} className="flex items-start gap-3 py-2">
              <span className="shrink-0">
                <Badge colour="bg-red-100 text-red-800">
                  {problem.result ? resultDetailText(problem.detail || problem.result) : "問題あり"}
                </Badge>
                {problem.result && <span className="sr-only">（{resultLabelName(problem.result)}）</span>}
              </span>
              <span className="min-w-0 flex-1">
                <span className="block font-mono text-sm break-all text-gray-800">{problem.url}</span>
                {problem.source && (
                  <span className="block text-xs break-all text-gray-600">リンク元: {problem.source}</span>
                )}
              </span>
            </li>
          ))}
        </ul>
      </div>
      {unlisted > 0 && (
        <p className="mt-2 text-xs text-gray-600">
          ほか {formatGroupedNumber(unlisted)} 件は、実行が終わると結果画面に表示されます
        </p>
      )}
    </Card>
  );
}
