/** A screen's failure message, fixed at the lower right until the user closes it. */
export function MessageBanner({ message, onClose }: { message: string | null; onClose: () => void }) {
  if (!message) return null;
  return (
    <div
      role="alert"
      className="fixed right-4 bottom-4 z-50 flex max-w-96 items-start gap-3 rounded-md border border-red-300 bg-red-50 px-4 py-3 shadow-md"
    >
      <p className="flex-1 text-sm break-words text-red-800">{message}</p>
      <button
        type="button"
        aria-label="閉じる"
        onClick={onClose}
        className="-my-0.5 shrink-0 text-sm leading-5 text-red-700 hover:text-red-900"
      >
        ✕
      </button>
    </div>
  );
}
