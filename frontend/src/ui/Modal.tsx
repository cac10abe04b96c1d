import { useId, type ReactNode } from "react";
import { createPortal } from "react-dom";

export interface ModalProps {
  /** Heading of the box; it also names the dialog for assistive technology. */
  title: ReactNode;
  /** Opacity of the black backdrop. */
  dim: 30 | 40;
  /** Width and alignment classes of the white box. */
  boxClassName: string;
  /** Runs on a press of the backdrop itself; without it such a press does nothing. */
  onBackdropClick?: () => void;
  titleClassName?: string;
  children: ReactNode;
}

const backdrops = { 30: "bg-black/30", 40: "bg-black/40" } as const;

/**
 * A box centred over a dimmed window. It is drawn at the end of the document so that it
 * covers the sticky header and its help menu too; only the screen's banner stays above it.
 */
export function Modal({
  title,
  dim,
  boxClassName,
  onBackdropClick,
  titleClassName = "text-sm font-semibold text-gray-900",
  children,
}: ModalProps) {
  const titleId = useId();
  return createPortal(
    <div
      className={`fixed inset-0 z-40 flex items-center justify-center px-4 ${backdrops[dim]}`}
      onClick={(e) => {
        if (e.target === e.currentTarget) onBackdropClick?.();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={`rounded-lg bg-white p-5 shadow-xl ${boxClassName}`}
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
