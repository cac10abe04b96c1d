import { useLayoutEffect, useRef } from "react";

/** Whether the banner lies over part of the element. */
function covers(banner: HTMLElement, element: Element): boolean {
  const a = banner.getBoundingClientRect();
  const b = element.getBoundingClientRect();
  return a.height > 0 && b.bottom > a.top && b.top < a.bottom && b.right > a.left && b.left < a.right;
}

/**
 * Keeps the bottom of the window that the banner covers free of the page: the page may scroll
 * on past its end by that much, scrolling an element into view stops above the banner, and a
 * control that has or gets the focus is moved out from under it. Answers the function that
 * gives the space back.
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
  const reveal = () => {
    const focused = document.activeElement;
    if (focused && focused !== document.body && covers(banner, focused)) focused.scrollIntoView({ block: "nearest" });
  };
  reserve();
  reveal();
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(reserve) : null;
  observer?.observe(banner);
  window.addEventListener("resize", reserve);
  document.addEventListener("focusin", reveal);
  return () => {
    observer?.disconnect();
    window.removeEventListener("resize", reserve);
    document.removeEventListener("focusin", reveal);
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
