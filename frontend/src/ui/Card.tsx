import type { HTMLAttributes, ReactNode } from "react";

/** A white box with a thin border; `flush` leaves the inner spacing to its content. */
export function Card({ className = "", flush = false, ...rest }: HTMLAttributes<HTMLDivElement> & { flush?: boolean }) {
  return <div className={`rounded-lg border border-gray-200 bg-white ${flush ? "" : "p-5"} ${className}`} {...rest} />;
}

export function SectionHeading({
  children,
  className = "",
  id,
}: {
  children: ReactNode;
  className?: string;
  id?: string;
}) {
  return (
    <h2 id={id} className={`text-[11px] font-semibold tracking-widest text-gray-600 uppercase ${className}`}>
      {children}
    </h2>
  );
}
