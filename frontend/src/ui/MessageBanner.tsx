import { useLayoutEffect, useRef } from "react";

/**
 * Keeps the bottom of the window that the banner covers free of the page: the page may scroll
 * on past its end by that much, and scrolling an element into view (focus, keyboard, a click
 * by a test driver) stops above the banner. Answers the function that gives the space back.
 */
function keepClearBelow(banner: HTMLElement): () => void {
  const root = document.documentElement;
  const reserve = () => {
    const box = banner.getBoundingClientRect();
    // A banner that is not drawn (its screen is hidden) covers nothing.
    const covered = box.height > 0 ? Math.ceil(window.innerHeight - box.top) + 8 : 0;
    root.style.scrollPaddingBottom = covered ? `${covered}px` : "";
    document.body.style.paddingBottom = covered ? `${covered}px` : "";
  };
  reserve();
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(reserve) : null;
  observer?.observe(banner);
  window.addEventListener("resize", reserve);
  return () => {
    observer?.disconnect();
    window.removeEventListener("resize", reserve);
    root.style.scrollPaddingBottom = "";
    document.body.style.paddingBottom = "";
  };
}

/** A screen's failure message, fixed at the lower right until the user closes it; it never hides the page's controls. */
export function MessageBanner({ message, onClose }: { message: string | null; onClose: () => void }) {
  const banner = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => (banner.current ? keepClearBelow(banner.current) : undefined), [message]);
  if (!message) return null;
  return (
    <div
      ref={banner}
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
