import { Button } from "../ui/Button";
import { Notice } from "../ui/Notice";
import { formatGroupedNumber } from "../ui/format";
import { stopReasonText } from "../ui/runLabels";
import { excludesEveryPage, pathOf } from "./rerun";

/** The notice that says how a run ended when it did not simply check everything. */
export function EndNotice({
  status,
  reason,
  pageLimit,
  blockedUrl,
  canRerun,
  rerunning,
  onRerun,
}: {
  status: string | undefined;
  /** The stop reason, or the error's message. */
  reason: string | undefined;
  pageLimit: number | null;
  blockedUrl: string | undefined;
  canRerun: boolean;
  rerunning: boolean;
  onRerun: () => void;
}) {
  switch (status) {
    case "limit_reached":
      return <LimitNotice limit={pageLimit} />;
    case "stopped_blocked":
      return (
        <BlockedNotice
          stopReason={reason}
          blockedUrl={blockedUrl}
          canRerun={canRerun}
          rerunning={rerunning}
          onRerun={onRerun}
        />
      );
    case "stopped_manual":
      return (
        <Notice tone="grey">
          <p className="font-medium">⏹ 実行を手動で停止しました。</p>
          <p className="mt-1">停止するまでにチェックしたURLだけを表示しています。未チェックのURLが残っています。</p>
        </Notice>
      );
    case "error":
      return (
        <Notice tone="red">
          <p className="font-medium">⛔ エラーのため実行が止まりました。{reason ? `（${reason}）` : ""}</p>
          <p className="mt-1">
            {reason
              ? "止まるまでにチェックしたURLだけを表示しています。"
              : "エラーの内容は記録されていません。止まるまでにチェックしたURLだけを表示しています。"}
          </p>
        </Notice>
      );
    default:
      return null;
  }
}

function LimitNotice({ limit }: { limit: number | null }) {
  const bound = limit === null ? "スキャン上限" : `スキャン上限（${formatGroupedNumber(limit)}件）`;
  return (
    <Notice tone="amber">
      <p className="font-medium">
        ⚠️ {bound}に達したため、途中で停止しました。未チェックのページが残っている可能性があります。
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
  stopReason: string | undefined;
  blockedUrl: string | undefined;
  canRerun: boolean;
  rerunning: boolean;
  onRerun: () => void;
}) {
  const path = blockedUrl === undefined ? null : pathOf(blockedUrl);
  // "/" as an excluded path would leave the next run nothing to check.
  const topPage = path !== null && excludesEveryPage(path);
  return (
    <Notice tone="orange">
      <p className="font-medium">
        🚫 アクセス拒否が検出されたため停止しました。{stopReason ? `（${stopReasonText(stopReason)}）` : ""}
      </p>
      {topPage ? (
        <p className="mt-1 break-all">
          {`拒否されたのはトップページ（${blockedUrl}）です。`}
          除外パスに「/」を追加するとすべてのページが除外されるため、追加できません。サイト管理者にご確認ください。
        </p>
      ) : (
        <p className="mt-1">除外パスに追加するか、サイト管理者にご確認ください。</p>
      )}
      {canRerun && blockedUrl && !topPage && (
        <div className="mt-3 flex flex-col items-start gap-1.5">
          <Button variant="caution" disabled={rerunning} onClick={onRerun}>
            {rerunning ? "準備中..." : "除外パスに追加して再実行"}
          </Button>
          <p className="text-xs text-orange-800">
            クリックで{" "}
            <code className="rounded bg-orange-100 px-1 py-0.5 font-mono text-xs break-all text-orange-900">
              {path ?? blockedUrl}
            </code>{" "}
            を除外パスに追加し、新しい実行を開始します
          </p>
        </div>
      )}
    </Notice>
  );
}

/**
 * Said when something written at the end of a run failed (a full disk, a data folder that
 * cannot be written): results or a history row that could not be stored, report files.
 */
export function EndWriteNotices({ reportError, storeError }: { reportError?: string; storeError?: string }) {
  const retry = "空き容量を確かめてから、もう一度実行してください。";
  return (
    <>
      {storeError && (
        <WriteErrorNotice
          title="実行結果を保存できませんでした。"
          error={storeError}
          advice={`この実行は結果画面・実行履歴に残らない場合があります。データフォルダの書き込み権限と${retry}`}
        />
      )}
      {reportError && (
        <WriteErrorNotice
          title="レポートファイルを保存できませんでした。"
          error={reportError}
          advice={storeError ? retry : `チェック結果と実行履歴は保存されています。${retry}`}
        />
      )}
    </>
  );
}

function WriteErrorNotice({ title, error, advice }: { title: string; error: string; advice: string }) {
  return (
    <Notice tone="red">
      <p className="font-medium">
        ⚠ {title}（{error}）
      </p>
      <p className="mt-1">{advice}</p>
    </Notice>
  );
}
