import { useId, useState } from "react";

/** A tiny "?" badge whose hint shows while the pointer rests on it. */
export function HintIcon({ hint }: { hint: string }) {
  const [shown, setShown] = useState(false);
  const id = useId();
  return (
    <span className="relative inline-flex" onMouseEnter={() => setShown(true)} onMouseLeave={() => setShown(false)}>
      <span
        aria-describedby={id}
        tabIndex={0}
        onFocus={() => setShown(true)}
        onBlur={() => setShown(false)}
        className="inline-flex h-4 w-4 cursor-help items-center justify-center rounded-full bg-gray-500 text-[10px] leading-none font-bold text-white"
      >
        ?
      </span>
      <span
        id={id}
        role="tooltip"
        hidden={!shown}
        className="absolute top-1/2 left-full z-20 ml-2 w-52 -translate-y-1/2 rounded-md bg-gray-800 px-3 py-2 text-xs leading-relaxed font-normal text-white shadow-lg"
      >
        {hint}
      </span>
    </span>
  );
}
