import { useEffect, useRef, useState } from "react";
import { stopRun } from "../api/commands";
import { pendingRunEvents, RunEventSubscription, type RunEventHandlers } from "../api/runEvents";
import type { ProgressPayload } from "../api/types";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card } from "../ui/Card";
import { formatGroupedNumber } from "../ui/format";

function StatTile({ label, value, highlighted = false }: { label: string; value: number; highlighted?: boolean }) {
  return (
    <Card className="flex flex-col items-center gap-2 px-3 py-5 text-center">
      <span className="text-xs text-gray-500">{label}</span>
      <span
        data-highlighted={highlighted || undefined}
        className={`text-3xl font-bold tabular-nums ${highlighted ? "text-red-600" : "text-gray-800"}`}
      >
        {formatGroupedNumber(value)}
      </span>
    </Card>
  );
}

export function RunningScreen({ runId, profileId }: { runId: string; profileId: string }) {
  const navigate = useNavigate();
  const [progress, setProgress] = useState<ProgressPayload>({
    run_id: runId,
    pages_checked: 0,
    resources_checked: 0,
    links_found: 0,
    problem_urls: 0,
    current_url: "",
  });
  const [stopping, setStopping] = useState(false);

  const handlers: RunEventHandlers = {
    progress: setProgress,
    complete: (p) =>
      navigate({
        name: "result",
        runId,
        savedFiles: p.saved_files ?? [],
        executionStatus: p.execution_status,
        summary: p.summary,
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
      }),
    error: (p) =>
      navigate({
        name: "result",
        runId,
        savedFiles: p.saved_files ?? [],
        executionStatus: "error",
        stopReason: p.message,
      }),
  };
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;

  useEffect(() => {
    const subscription = new RunEventSubscription(runId, {
      progress: (p) => handlersRef.current.progress(p),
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
    // The screen leaves only on the run's end event, whatever this answers.
    stopRun(runId).catch(() => {});
  }

  return (
    <PageFrame title="実行中">
      <div className="grid grid-cols-2 gap-4 sm:grid-cols-5">
        <StatTile label="チェックページ数" value={progress.pages_checked} />
        <StatTile label="チェックリソース数" value={progress.resources_checked} />
        <StatTile label="検出リンク数" value={progress.links_found} />
        <StatTile label="問題URL数" value={progress.problem_urls} highlighted={progress.problem_urls > 0} />
      </div>
      <Card>
        <p className="text-xs text-gray-500">現在処理中 URL</p>
        <p className="mt-1 min-h-6 font-mono text-sm break-all text-gray-800">{progress.current_url || "—"}</p>
      </Card>
      <div className="flex flex-col items-center gap-2 pt-2">
        <Button variant="danger" disabled={stopping} onClick={stop} className="min-w-40">
          {stopping ? "停止中..." : "実行を停止"}
        </Button>
        {stopping && <p className="text-center text-xs text-gray-400">現在のリクエスト完了後に停止します</p>}
      </div>
    </PageFrame>
  );
}
