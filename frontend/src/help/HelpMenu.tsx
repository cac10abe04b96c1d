import { useEffect, useRef, useState } from "react";
import { openExternal } from "../bridge";
import { helpAddresses } from "./addresses";
import { FeedbackDialog } from "./FeedbackDialog";
import { VersionDialog } from "./VersionDialog";

type Dialog = "feedback" | "version" | null;

type Entry = { label: string; address: string } | { label: string; dialog: Exclude<Dialog, null> } | "separator";

const entries: Entry[] = [
  { label: "クイックガイド", address: helpAddresses.guide },
  { label: "FAQ", address: helpAddresses.faq },
  { label: "不具合を報告", dialog: "feedback" },
  "separator",
  { label: "バージョン情報", dialog: "version" },
  { label: "プライバシーポリシー", address: helpAddresses.privacy },
  { label: "利用規約", address: helpAddresses.terms },
];

/**
 * The menu at the right end of every header. Each header has its own, so a change of
 * screen closes the menu and any dialog it opened.
 */
export function HelpMenu() {
  const [open, setOpen] = useState(false);
  const [dialog, setDialog] = useState<Dialog>(null);
  const area = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeFromOutside = (event: MouseEvent) => {
      if (!area.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", closeFromOutside);
    return () => document.removeEventListener("mousedown", closeFromOutside);
  }, [open]);

  function choose(entry: Exclude<Entry, "separator">) {
    setOpen(false);
    if ("address" in entry) openExternal(entry.address);
    else setDialog(entry.dialog);
  }

  return (
    <div ref={area} className="relative shrink-0">
      <button
        type="button"
        aria-label="メニュー"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex h-7 w-7 items-center justify-center rounded-md bg-gray-100 text-base leading-none text-gray-600 transition-colors hover:bg-gray-200"
      >
        ︙
      </button>
      {open && (
        <ul
          role="menu"
          aria-label="メニュー"
          className="absolute top-full right-0 z-50 mt-1 w-44 rounded-md border border-gray-200 bg-white py-1 shadow-lg"
        >
          {entries.map((entry, i) =>
            entry === "separator" ? (
              <li key={i} role="separator" className="my-1 border-t border-gray-100" />
            ) : (
              <li key={i} role="none">
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => choose(entry)}
                  className="block w-full px-3 py-1.5 text-left text-sm text-gray-600 hover:bg-gray-100"
                >
                  {entry.label}
                </button>
              </li>
            ),
          )}
        </ul>
      )}
      {dialog === "feedback" && <FeedbackDialog onClose={() => setDialog(null)} />}
      {dialog === "version" && <VersionDialog onClose={() => setDialog(null)} />}
    </div>
  );
}
