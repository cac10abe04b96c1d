import { useRef, type ReactNode } from "react";
import { Button } from "./Button";
import { Modal } from "./Modal";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: ReactNode;
  confirmLabel?: string;
  /** The answer is being carried out: the confirm button takes no second click. */
  busy?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/**
 * A modal question over a dimmed window. It opens with the focus on "キャンセル", the answer
 * that changes nothing; Escape cancels too, and a click on the backdrop does nothing.
 */
export function ConfirmDialog({
  open,
  title,
  message,
  confirmLabel = "削除",
  busy = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  if (!open) return null;
  return (
    <Modal title={title} dim={30} boxClassName="w-full max-w-96" onClose={onCancel} initialFocus={cancel}>
      <p className="mt-2 text-sm [overflow-wrap:anywhere] text-gray-600">{message}</p>
      <div className="mt-5 flex justify-end gap-2">
        <Button ref={cancel} variant="secondary" onClick={onCancel}>
          キャンセル
        </Button>
        <Button variant="danger" disabled={busy} onClick={onConfirm}>
          {confirmLabel}
        </Button>
      </div>
    </Modal>
  );
}
