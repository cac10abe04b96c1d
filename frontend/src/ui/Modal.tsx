import { useId, useLayoutEffect, useRef, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { restoreFocus, tabbableIn, wrapTab } from "./focus";

export interface ModalProps {
  /** Heading of the box; it also names the dialog for assistive technology. */
  title: ReactNode;
  /** Opacity of the black backdrop. */
  dim: 30 | 40;
  /** Width and alignment classes of the white box. */
  boxClassName: string;
  /** Closes the dialog on Escape; without it (while the dialog is busy) Escape does nothing. */
  onClose?: () => void;
  /** Runs on a press of the backdrop itself; without it such a press does nothing. */
  onBackdropClick?: () => void;
  /** The control that takes the focus when the dialog opens; by default its first one. */
  initialFocus?: RefObject<HTMLElement | null>;
  titleClassName?: string;
  children: ReactNode;
}

const backdrops = { 30: "bg-black/30", 40: "bg-black/40" } as const;

/** Makes everything beside the dialog unreachable (focus, pointer, assistive technology) until it closes. */
function isolate(dialogRoot: HTMLElement): () => void {
  const others = [...document.body.children].filter(
    (element): element is HTMLElement => element instanceof HTMLElement && element !== dialogRoot && !element.inert,
  );
  for (const element of others) element.inert = true;
  return () => {
    for (const element of others) element.inert = false;
  };
}

/**
 * A box centred over a dimmed window. It is drawn at the end of the document so that it
 * covers the sticky header and its help menu too. While it is open the focus stays inside
 * it; when it closes, the focus goes back to the control that had it before.
 */
export function Modal({
  title,
  dim,
  boxClassName,
  onClose,
  onBackdropClick,
  initialFocus,
  titleClassName = "text-sm font-semibold text-gray-900",
  children,
}: ModalProps) {
  const titleId = useId();
  const backdrop = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const opener = document.activeElement;
    const release = backdrop.current ? isolate(backdrop.current) : () => {};
    const first = initialFocus?.current ?? (box.current ? tabbableIn(box.current)[0] : undefined);
    (first ?? box.current)?.focus();
    return () => {
      release();
      restoreFocus(opener);
    };
  }, [initialFocus]);

  return createPortal(
    <div
      ref={backdrop}
      className={`fixed inset-0 z-40 flex items-center justify-center px-4 ${backdrops[dim]}`}
      onClick={(e) => {
        if (e.target === e.currentTarget) onBackdropClick?.();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onClose?.();
        } else if (box.current && wrapTab(box.current, e)) {
          e.preventDefault();
        }
      }}
    >
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={`rounded-lg bg-white p-5 shadow-xl outline-none ${boxClassName}`}
      >
        <h2 id={titleId} className={titleClassName}>
          {title}
        </h2>
        {children}
      </div>
    </div>,
    document.body,
  );
}
