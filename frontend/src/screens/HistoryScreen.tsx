import { useEffect, useState } from "react";
import { getHistoryNotice, getRunHistory, getRunResult } from "../api/commands";
import type { RunHistory } from "../api/types";
import { resultsFailureText } from "../result/loadResults";
import { PageFrame } from "../shell/PageFrame";
import { resultFromHistory, useNavigate } from "../shell/navigation";
import { Button } from "../ui/Button";
import { DataTable, type Column } from "../ui/DataTable";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";
import { StatusBadge } from "../ui/StatusBadge";
import { formatDateTime } from "../ui/format";
import { runKindLabel, stopReasonText } from "../ui/runLabels";

/** Why the run ended early, in words; a manual stop says nothing beyond its badge. */
function endReason(row: RunHistory): string | null {
  if (!row.stop_reason || row.execution_status === "stopped_manual") return null;
  return stopReasonText(row.stop_reason);
}

export function HistoryScreen() {
  const navigate = useNavigate();
  const [rows, setRows] = useState<RunHistory[]>([]);
  const [loading, setLoading] = useState(true);
  const [banner, setBanner] = useState<string | null>(null);

  useEffect(() => {
    getRunHistory()
      .then(
        (list) => {
          setRows(list);
          // Only once the list is read: reading it is what finds an unreadable file and sets it
          // aside. After a failed read the notice waits in the back end for the next visit.
          getHistoryNotice().then(
            (notice) => notice && setBanner(notice),
            () => {},
          );
        },
        () => setBanner("実行履歴の読み込みに失敗しました"),
      )
      .finally(() => setLoading(false));
  }, []);

  async function openResult(row: RunHistory) {
    // Only asks whether the results can be read, with the smallest page; the result screen loads them itself.
    try {
      await getRunResult(row.run_id, 0, 1);
    } catch (error) {
      setBanner(resultsFailureText(error));
      return;
    }
    navigate(resultFromHistory(row.run_id, row));
  }

  const columns: Column<RunHistory>[] = [
    {
      header: "実行日時",
      width: "160px",
      className: "whitespace-nowrap text-gray-700",
      cell: (r) => formatDateTime(r.started_at),
    },
    {
      header: "プロファイル",
      className: "break-all text-gray-900",
      cell: (r) => {
        const kind = runKindLabel(r.run_kind);
        return (
          <>
            {r.profile_name}
            {kind && <span className="block text-xs text-gray-600">{kind}</span>}
          </>
        );
      },
    },
    {
      header: "状態",
      width: "200px",
      cell: (r) => {
        const reason = endReason(r);
        return (
          <div className="flex flex-col items-start gap-1">
            <StatusBadge status={r.execution_status} />
            {reason && <span className="text-xs break-all text-gray-600">{reason}</span>}
          </div>
        );
      },
    },
    {
      header: "チェックページ数",
      width: "130px",
      className: "text-gray-700 tabular-nums",
      cell: (r) => r.pages_checked,
    },
    {
      header: "問題URL数",
      width: "110px",
      cell: (r) => (
        <span className={`font-medium tabular-nums ${r.problem_urls_unique > 0 ? "text-red-600" : "text-gray-800"}`}>
          {r.problem_urls_unique}
        </span>
      ),
    },
    {
      header: "",
      width: "120px",
      cell: (r) => (
        <Button variant="link" onClick={() => openResult(r)}>
          結果を開く →
        </Button>
      ),
    },
  ];

  return (
    <PageFrame title="実行履歴" backTo={{ name: "home" }}>
      {loading ? (
        <LoadingText />
      ) : (
        <>
          <MessageBanner message={banner} onClose={() => setBanner(null)} />
          <DataTable columns={columns} rows={rows} rowKey={(r) => r.run_id} emptyMessage="実行履歴がありません" />
        </>
      )}
    </PageFrame>
  );
}
