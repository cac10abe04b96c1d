import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";
import { appVersion } from "./addresses";

export function VersionDialog({ onClose }: { onClose: () => void }) {
  return (
    <Modal
      title="Quillmarsh"
      dim={40}
      boxClassName="w-60 text-center"
      titleClassName="text-base font-semibold text-gray-900"
      onBackdropClick={onClose}
    >
      <p className="mt-1 text-sm text-gray-500">v{appVersion}</p>
      <p className="mt-3 text-xs text-gray-400">© 2026 Quillmarsh</p>
      <Button className="mt-5" onClick={onClose}>
        閉じる
      </Button>
    </Modal>
  );
}
