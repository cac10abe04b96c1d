// The words the user sees for the back end's run values: the mode, a run's execution
// status, a check's result label and detail, and why a run stopped. Every screen takes
// them from here, so a value reads the same wherever it is shown.
import { lookUp } from "./lookup";

/** What a run of this kind is called beside its mode; undefined for a run of the profile's own mode. */
export function runKindLabel(kind: string | undefined): string | undefined {
  return kind === "recheck" ? "問題URLの再チェック" : undefined;
}

export function modeLabel(mode: string): string {
  return mode === "sitemap" ? "サイトマップ" : "クロール";
}

const executionStatusLabels: Record<string, string> = {
  completed: "正常完了",
  limit_reached: "上限到達",
  stopped_blocked: "アクセス拒否で停止",
  stopped_manual: "手動停止",
  error: "エラー停止",
};

/** The status of a finished run; an unknown value gives the empty text. */
export function executionStatusLabel(status: string): string {
  return lookUp(executionStatusLabels, status) ?? "";
}

/** A result label's name and what it means, as the help pages explain it. */
export const resultLabels: { label: string; name: string; meaning: string }[] = [
  { label: "ok", name: "正常", meaning: "リンク先が応答しました（200 など。401 や 400 も正常として扱います）。" },
  { label: "404", name: "リンク切れ", meaning: "リンク先が見つかりません（404 または 410）。" },
  {
    label: "5xx",
    name: "サーバーエラー",
    meaning:
      "サーバーが 500 番台のエラーを返しました。リダイレクトが 5 回を超えて続いた場合や、転送先のない 300 番台の応答も、ここに含まれます。",
  },
  {
    label: "timeout",
    name: "タイムアウト",
    meaning: "時間内に応答がありませんでした。接続できない、ホスト名が引けない、といった通信の失敗もここに含まれます。",
  },
  {
    label: "blocked",
    name: "アクセス拒否",
    meaning: "サイトがアクセスを拒否しました（403）、または短時間のアクセスが多すぎると判断されました（429）。",
  },
];

export function resultLabelName(label: string): string {
  return resultLabels.find((entry) => entry.label === label)?.name ?? label;
}

/**
 * A result's detail in words: "blocked (403)" reads アクセス拒否 (403), "redirect_limit (301)"
 * reads リダイレクト過多 (301), "timeout" reads タイムアウト; a bare status code stays as it is.
 */
export function resultDetailText(detail: string): string {
  const coded = /^(blocked|redirect_limit) \((\d+)\)$/.exec(detail);
  if (coded) return `${coded[1] === "blocked" ? "アクセス拒否" : "リダイレクト過多"} (${coded[2]})`;
  if (detail === "timeout") return "タイムアウト";
  return detail;
}

/** Why a run stopped: "blocked (403) at URL" reads アクセス拒否 (403): URL; other reasons stay as they are. */
export function stopReasonText(reason: string): string {
  const blocked = /^blocked \((\d+)\) at (.*)$/s.exec(reason);
  return blocked ? `アクセス拒否 (${blocked[1]}): ${blocked[2]}` : reason;
}
