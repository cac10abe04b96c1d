import type { ReactNode } from "react";

/**
 * A small rounded label; `colour` holds its background and text classes, empty for none.
 * A `wrapping` badge may break at its blanks when its column is narrow.
 */
export function Badge({
  colour,
  wrapping = false,
  children,
}: {
  colour: string;
  wrapping?: boolean;
  children: ReactNode;
}) {
  const shape = wrapping ? "rounded-xl break-words" : "rounded-full whitespace-nowrap";
  return <span className={`inline-block min-h-5 px-2 py-0.5 text-xs font-medium ${shape} ${colour}`}>{children}</span>;
}
