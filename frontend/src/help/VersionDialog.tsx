import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

// The product's version, set when the page is built (vite.config.ts).
declare const __QM_VERSION__: string;
export const appVersion = __QM_VERSION__;

export function VersionDialog({ onClose }: { onClose: () => void }) {
  return (
    <Modal
      title="Quillmarsh"
      dim={40}
      boxClassName="w-60 text-center"
      titleClassName="text-base font-semibold text-gray-900"
      onClose={onClose}
      onBackdropClick={onClose}
    >
      <p className="mt-1 text-sm text-gray-600">v{appVersion}</p>
      <p className="mt-3 text-xs text-gray-600">© 2026 Quillmarsh</p>
      <Button className="mt-5" onClick={onClose}>
        閉じる
      </Button>
    </Modal>
  );
}
