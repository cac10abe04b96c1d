import type { CheckResult } from "../api/types";
import { lookUp } from "../ui/lookup";
import { markdownText } from "./markdownText";
import type { ResultExtras } from "./optionalFields";

/** A problem of the previous run that this run no longer has, with what this run found there. */
export interface ResolvedProblem {
  before: CheckResult;
  /** This run's result for the same target URL; null when this run did not check it. */
  now: CheckResult | null;
}

export type ResultTab = "problems" | "all" | "redirects" | "resolved";

export function isProblem(result: CheckResult): boolean {
  return result.result !== "ok";
}

/** What a check came to, as the badge and the copy text show it: the detail, else the label. */
export function outcomeOf(result: CheckResult): string {
  return result.result_detail !== "" ? result.result_detail : result.result;
}

const urlTypeLabels: Record<string, string> = {
  internal_html: "内部HTML",
  external_html: "外部HTML",
  internal_resource: "内部リソース",
  external_resource: "外部リソース",
};

export function urlTypeLabel(urlType: string): string {
  return lookUp(urlTypeLabels, urlType) ?? "";
}

export function tabLabel(tab: ResultTab, count: number): string {
  if (tab === "problems") return `エラーURL一覧（${count}件）`;
  if (tab === "all") return `全URL一覧（全${count}件）`;
  if (tab === "redirects") return `リダイレクト（${count}件）`;
  return `解決済み（${count}件）`;
}

// Every value from the site goes through markdownText: the copy is pasted where Markdown is read.
const outcomeText = (result: CheckResult) => markdownText(outcomeOf(result));
/** The text of the first link to the URL, where the run recorded one, so the reader can find the link on the page. */
const anchorNote = (result: CheckResult) =>
  result.anchor_text ? `（アンカー: ${markdownText(result.anchor_text)}）` : "";
const findingLine = (result: CheckResult) =>
  `- ${markdownText(result.target_url)} → ${outcomeText(result)}${anchorNote(result)}\n`;

/**
 * The problems as Markdown, one block per linking page in the order the pages first occur;
 * `onlyNew` names the list as the problems that the previous run did not have.
 */
export function problemsCopyText(problems: CheckResult[], onlyNew = false): string {
  const heading = onlyNew ? "## リンクチェック結果（新規エラーURL）\n\n" : "## リンクチェック結果（エラーURL）\n\n";
  if (problems.length === 0)
    return heading + (onlyNew ? "新規の問題URLはありません。\n" : "問題URLは検出されませんでした。\n");
  return heading + blocksBySource(problems, findingLine);
}

/** One block per linking page, in the order the pages first occur. */
function blocksBySource(results: CheckResult[], line: (result: CheckResult) => string): string {
  const bySource = new Map<string, CheckResult[]>();
  for (const result of results) {
    const group = bySource.get(result.source_url);
    if (group) group.push(result);
    else bySource.set(result.source_url, [result]);
  }
  const blocks = [...bySource].map(
    ([source, group]) => `### 対象URL: ${markdownText(source)}\n` + group.map(line).join(""),
  );
  return blocks.join("\n");
}

/** The links to update, by the page they are on: each with its status and the exact address it ends at. */
export function redirectsCopyText(redirects: (CheckResult & ResultExtras)[]): string {
  const heading = "## リンクチェック結果（リダイレクト）\n\n";
  if (redirects.length === 0) return heading + "更新が必要なリダイレクトはありません。\n";
  const line = (result: CheckResult & ResultExtras) =>
    `- ${markdownText(result.target_url)} → ${result.redirect_status ?? ""} → ${markdownText(result.final_url)}\n`;
  return heading + blocksBySource(redirects, line);
}

/** Every checked URL as Markdown, in the order of the results. */
export function allCopyText(results: CheckResult[]): string {
  const heading = "## リンクチェック結果（全URL）\n\n";
  if (results.length === 0) return heading + "URLが見つかりませんでした。\n";
  return heading + results.map(findingLine).join("");
}

/** The previous run's problems that are gone, with what this run found at each URL. */
export function resolvedCopyText(resolved: ResolvedProblem[]): string {
  const heading = "## リンクチェック結果（解決済みURL）\n\n";
  if (resolved.length === 0) return heading + "解決済みの問題URLはありません。\n";
  const line = ({ before, now }: ResolvedProblem) =>
    `- ${markdownText(before.target_url)} → 前回 ${outcomeText(before)} / 今回 ${now ? outcomeText(now) : "未チェック"}\n`;
  return heading + resolved.map(line).join("");
}
