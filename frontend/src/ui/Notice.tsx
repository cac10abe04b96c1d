import type { ReactNode } from "react";

export type NoticeTone = "yellow" | "amber" | "orange" | "green" | "red" | "grey";

const tones: Record<NoticeTone, string> = {
  yellow: "border-yellow-300 bg-yellow-50 text-yellow-800",
  amber: "border-amber-300 bg-amber-50 text-amber-900",
  orange: "border-orange-300 bg-orange-50 text-orange-900",
  green: "border-green-300 bg-green-50 text-green-800",
  red: "border-red-300 bg-red-50 text-red-800",
  grey: "border-gray-300 bg-white text-gray-800",
};

/** A tinted box in the content column that says something about what is shown below it. */
export function Notice({
  tone,
  children,
  className = "",
}: {
  tone: NoticeTone;
  children: ReactNode;
  className?: string;
}) {
  return (
    <div role="status" className={`rounded-lg border px-4 py-3 text-sm ${tones[tone]} ${className}`}>
      {children}
    </div>
  );
}
