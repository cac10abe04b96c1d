// The help menu: the version dialog, and the feedback form reaching the feedback service or
// showing why it could not.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { journey, journeyOptions, screenshot } from "../lib/journey.mjs";
import { clipboardText, openApp } from "../lib/ui.mjs";

async function chooseFromMenu(page, entry) {
  await page.getByRole("button", { name: "メニュー" }).click();
  await page.getByRole("menuitem", { name: entry }).click();
}

test("the feedback form reaches the feedback service and shows a server error", journeyOptions, () =>
  journey({ name: "feedback" }, async ({ app, feedback, page }) => {
    await openApp(page, app);

    await page.getByRole("button", { name: "メニュー" }).click();
    await page.getByRole("menu").waitFor();
    await screenshot(page, "help-menu");
    await page.getByRole("menuitem", { name: "バージョン情報" }).click();
    const version = page.getByRole("dialog", { name: "Quillmarsh" });
    await version.getByText("v1.0.0", { exact: true }).waitFor();
    await screenshot(page, "version-dialog");
    await version.getByRole("button", { name: "閉じる" }).click();
    await version.waitFor({ state: "hidden" });

    await chooseFromMenu(page, "不具合を報告");
    const dialog = page.getByRole("dialog", { name: "不具合を報告" });
    const field = dialog.getByPlaceholder("例：〇〇ページを開いたときにアプリが落ちる");
    const send = dialog.getByRole("button", { name: "送信", exact: true });
    // Blanks alone cannot be sent.
    await field.fill("  \n ");
    assert.ok(await send.isDisabled());
    await field.fill("\n  結果画面でコピーが効かない \n");
    await screenshot(page, "feedback-form");
    await send.click();
    await dialog.getByText("✓ 送信しました。ご報告ありがとうございます。", { exact: true }).waitFor();
    await screenshot(page, "feedback-sent");

    assert.equal(feedback.requests.length, 1);
    const [request] = feedback.requests;
    assert.equal(request.method, "POST");
    assert.equal(request.path, "/feedback");
    assert.equal(request.headers["content-type"], "application/json");
    const body = JSON.parse(request.body);
    assert.deepEqual(Object.keys(body), ["appInstanceId", "appVersion", "timestamp", "payload"]);
    assert.equal(body.appVersion, "1.0.0");
    assert.deepEqual(body.payload, { product: "quillmarsh", message: "結果画面でコピーが効かない" });
    assert.deepEqual(Object.keys(body.payload), ["product", "message"]);
    assert.match(body.timestamp, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$/);
    assert.match(body.appInstanceId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(await readFile(join(app.dataDir, "instance_id.txt"), "utf8"), body.appInstanceId);

    // Each opening starts with an empty form.
    await dialog.getByRole("button", { name: "閉じる" }).click();
    await dialog.waitFor({ state: "hidden" });
    await chooseFromMenu(page, "不具合を報告");
    assert.equal(await field.inputValue(), "");

    feedback.status = 500;
    await field.fill("二回目の報告");
    await send.click();
    await dialog.getByRole("alert").getByText("サーバーエラー（500）", { exact: true }).waitFor();
    // The text stays for another try.
    assert.equal(await field.inputValue(), "二回目の報告");
    assert.ok(await send.isEnabled());
    await screenshot(page, "feedback-error");
    assert.equal(feedback.requests.length, 2);
    assert.equal(JSON.parse(feedback.requests[1].body).appInstanceId, body.appInstanceId);
  }),
);

test("without a feedback service the form says so at once and copies the text instead", journeyOptions, () =>
  journey({ name: "feedback-unavailable", feedbackService: false }, async ({ app, feedback, page }) => {
    await openApp(page, app);
    await chooseFromMenu(page, "不具合を報告");
    const dialog = page.getByRole("dialog", { name: "不具合を報告" });
    const field = dialog.getByPlaceholder("例：〇〇ページを開いたときにアプリが落ちる");
    await field.fill("\n 結果画面でコピーが効かない \n");
    await dialog.getByRole("button", { name: "送信", exact: true }).click();
    await dialog.getByRole("alert").getByText(/^このアプリからは送信できません/).waitFor();
    assert.equal(await field.inputValue(), "\n 結果画面でコピーが効かない \n");
    await screenshot(page, "feedback-unavailable");

    await dialog.getByRole("button", { name: "内容をコピー", exact: true }).click();
    await dialog.getByRole("button", { name: "✓ コピーしました", exact: true }).waitFor();
    assert.equal(await clipboardText(page), "結果画面でコピーが効かない");
    assert.equal(feedback.requests.length, 0);
  }),
);
