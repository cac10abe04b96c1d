import { describe, expect, it } from "vitest";
import { FakeBridge } from "../test/fakeBridge";
import { canSendFeedback, sendFeedback } from "./feedback";

describe("feedback form", () => {
  it.each([
    ["", false, false],
    [" \n\t　", false, false],
    ["落ちる", false, true],
    ["落ちる", true, false],
  ])("with %j (sending: %s) may send: %s", (message, sending, expected) => {
    expect(canSendFeedback(message, sending)).toBe(expected);
  });

  it("sends the text without surrounding blanks and line breaks", async () => {
    const bridge = FakeBridge.install().answer("SubmitFeedback", {});
    expect(await sendFeedback("\n  画面が 固まる \n\n")).toBe("sent");
    expect(bridge.callsOf("SubmitFeedback")).toEqual([["画面が 固まる"]]);
  });

  it.each([
    [
      "the back end's message",
      () => ({ error: { code: "INTERNAL", message: "サーバーエラー（503）" } }),
      "サーバーエラー（503）",
    ],
    [
      "a fixed text for any other failure",
      () => {
        throw new Error("bridge gone");
      },
      "送信に失敗しました",
    ],
  ])("shows %s when sending fails", async (_case, answer, shown) => {
    FakeBridge.install().answer("SubmitFeedback", answer);
    expect(await sendFeedback("x")).toEqual({ failure: shown });
  });

  it("tells apart a build without a feedback service", async () => {
    FakeBridge.install().answer("SubmitFeedback", {
      error: { code: "NOT_CONFIGURED", message: "フィードバックの送信先が設定されていません" },
    });
    expect(await sendFeedback("x")).toBe("unavailable");
  });
});
