import { useCallback, useEffect, useId, useRef, useState } from "react";
import { textFieldClass } from "../forms/styles";
import { useCopy } from "../result/useCopy";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";
import { canSendFeedback, feedbackText, sendFeedback } from "./feedback";

/** The problem report form; each opening starts empty, and a press on the backdrop does nothing. */
export function FeedbackDialog({ onClose }: { onClose: () => void }) {
  const [message, setMessage] = useState("");
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // This build has no feedback service: the text stays for the user to copy and send otherwise.
  const [unavailable, setUnavailable] = useState(false);
  const [copyFailed, setCopyFailed] = useState(false);
  const { copied, copy } = useCopy(useCallback(() => setCopyFailed(true), []));
  const noteId = useId();
  const closeAfterSending = useRef<HTMLButtonElement>(null);

  // The form is gone once the report is sent; the focus goes on to the one way out.
  useEffect(() => {
    if (sent) closeAfterSending.current?.focus();
  }, [sent]);

  async function send() {
    if (!canSendFeedback(message, sending)) return;
    setSending(true);
    setError(null);
    const outcome = await sendFeedback(message);
    if (outcome === "sent") setSent(true);
    else if (outcome === "unavailable") setUnavailable(true);
    else setError(outcome.failure);
    setSending(false);
  }

  function copyText() {
    setCopyFailed(false);
    void copy(feedbackText(message), "feedback");
  }

  return (
    <Modal title="不具合を報告" dim={40} boxClassName="w-full max-w-md" onClose={sending ? undefined : onClose}>
      {sent ? (
        <>
          <p
            role="status"
            className="mt-4 rounded-md border border-green-300 bg-green-50 px-3 py-2 text-sm text-green-800"
          >
            ✓ 送信しました。ご報告ありがとうございます。
          </p>
          <div className="mt-5 flex justify-end">
            <Button ref={closeAfterSending} variant="primary" onClick={onClose}>
              閉じる
            </Button>
          </div>
        </>
      ) : (
        <>
          <p id={noteId} className="mt-1 text-xs text-gray-600">
            発生した問題・操作手順・期待する動作などをご記入ください。
          </p>
          {error && (
            <p role="alert" className="mt-3 rounded-md border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-800">
              {error}
            </p>
          )}
          {unavailable && (
            <p
              role="alert"
              className="mt-3 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900"
            >
              このアプリからは送信できません（送信先が設定されていません）。内容をコピーして、別の方法でお知らせください。
              {copyFailed && " コピーできませんでした。入力欄の文字を選択してコピーしてください。"}
            </p>
          )}
          <textarea
            aria-label="不具合の内容"
            aria-describedby={noteId}
            rows={6}
            value={message}
            onChange={(e) => setMessage(e.target.value)}
            placeholder="例：〇〇ページを開いたときにアプリが落ちる"
            className={`${textFieldClass} mt-3 resize-none`}
          />
          <div className="mt-4 flex justify-end gap-2">
            <Button disabled={sending} onClick={onClose}>
              {unavailable ? "閉じる" : "キャンセル"}
            </Button>
            {unavailable ? (
              <Button variant="primary" disabled={feedbackText(message) === ""} onClick={copyText} className="min-w-20">
                {copied ? "✓ コピーしました" : "内容をコピー"}
              </Button>
            ) : (
              <Button
                variant="primary"
                disabled={!canSendFeedback(message, sending)}
                onClick={send}
                className="min-w-20"
              >
                {sending ? "送信中..." : "送信"}
              </Button>
            )}
          </div>
        </>
      )}
    </Modal>
  );
}
