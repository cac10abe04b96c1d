import type { ReactNode } from "react";

const shapes = { wrapping: "rounded-xl break-words", plain: "rounded-full whitespace-nowrap" };

// The class text of each look, made once: every badge of a look (thousands in a long list)
// then hands the page the same text.
const looks = { wrapping: new Map<string, string>(), plain: new Map<string, string>() };

function badgeClasses(colour: string, wrapping: boolean): string {
  const shape = wrapping ? "wrapping" : "plain";
  let classes = looks[shape].get(colour);
  if (classes === undefined) {
    classes = `inline-block min-h-5 px-2 py-0.5 text-xs font-medium ${shapes[shape]} ${colour}`;
    looks[shape].set(colour, classes);
  }
  return classes;
}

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
  return <span className={badgeClasses(colour, wrapping)}>{children}</span>;
}
