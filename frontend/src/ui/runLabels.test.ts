import { describe, expect, it } from "vitest";
import { executionStatusLabel, modeLabel, resultDetailText, resultLabelName, stopReasonText } from "./runLabels";

describe("run labels", () => {
  it.each([
    [modeLabel, "crawl", "クロール"],
    [modeLabel, "sitemap", "サイトマップ"],
    [executionStatusLabel, "stopped_blocked", "アクセス拒否で停止"],
    [executionStatusLabel, "completed", "正常完了"],
    [executionStatusLabel, "constructor", ""],
    [executionStatusLabel, "", ""],
    [resultLabelName, "blocked", "アクセス拒否"],
    [resultLabelName, "5xx", "サーバーエラー"],
    [resultLabelName, "other", "other"],
    [resultDetailText, "blocked (403)", "アクセス拒否 (403)"],
    [resultDetailText, "blocked (429)", "アクセス拒否 (429)"],
    [resultDetailText, "redirect_limit (301)", "リダイレクト過多 (301)"],
    [resultDetailText, "timeout", "タイムアウト"],
    [resultDetailText, "404", "404"],
    [resultDetailText, "blocked (403) extra", "blocked (403) extra"],
    [stopReasonText, "blocked (403) at https://a.example/x?y=1", "アクセス拒否 (403): https://a.example/x?y=1"],
    [stopReasonText, "手動停止", "手動停止"],
    [stopReasonText, "サイトマップの取得に失敗しました: HTTP 500", "サイトマップの取得に失敗しました: HTTP 500"],
  ])("%o(%j) reads %j", (label, value, shown) => {
    expect(label(value)).toBe(shown);
  });
});
