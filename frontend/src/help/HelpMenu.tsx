import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { useShowHelp, type HelpPageName } from "../shell/helpPages";
import { FeedbackDialog } from "./FeedbackDialog";
import { VersionDialog } from "./VersionDialog";

type Dialog = "feedback" | "version";

type Entry = { label: string; page: HelpPageName } | { label: string; dialog: Dialog } | "separator";

const entries: Entry[] = [
  { label: "クイックガイド", page: "guide" },
  { label: "FAQ", page: "faq" },
  { label: "不具合を報告", dialog: "feedback" },
  "separator",
  { label: "バージョン情報", dialog: "version" },
  { label: "プライバシーポリシー", page: "privacy" },
  { label: "利用規約", page: "terms" },
];

const choices = entries.filter((entry): entry is Exclude<Entry, "separator"> => entry !== "separator");

/** Where the focus goes when the menu opens: its first entry, or its last (opened with ↑). */
type OpenAt = "first" | "last";

/**
 * The menu at the right end of every header, a menu button: Enter, Space or ↓ opens it on its
 * first entry and ↑ on its last; inside, ↑ ↓ move (round the ends), Home and End jump, Escape
 * closes it and gives the focus back to the button, Tab closes it and moves on. Each header has
 * its own, so a change of screen closes the menu and any dialog it opened.
 */
export function HelpMenu() {
  const showHelp = useShowHelp();
  const [openAt, setOpenAt] = useState<OpenAt | null>(null);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const items = useRef<(HTMLButtonElement | null)[]>([]);
  const menuId = useId();
  const open = openAt !== null;

  useEffect(() => {
    if (!open) return;
    const closeFromOutside = (event: MouseEvent) => {
      if (!area.current?.contains(event.target as Node)) setOpenAt(null);
    };
    document.addEventListener("mousedown", closeFromOutside);
    return () => document.removeEventListener("mousedown", closeFromOutside);
  }, [open]);

  useEffect(() => {
    if (openAt) items.current[openAt === "first" ? 0 : choices.length - 1]?.focus();
  }, [openAt]);

  function close() {
    setOpenAt(null);
    button.current?.focus();
  }

  function choose(entry: Exclude<Entry, "separator">) {
    // The focus rests on the button first, so that a dialog or page gives it back there.
    close();
    if ("page" in entry) showHelp(entry.page);
    else setDialog(entry.dialog);
  }

  function onButtonKey(event: KeyboardEvent) {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setOpenAt(event.key === "ArrowDown" ? "first" : "last");
    }
  }

  function onMenuKey(event: KeyboardEvent) {
    const current = items.current.indexOf(document.activeElement as HTMLButtonElement);
    const last = choices.length - 1;
    const target = {
      ArrowDown: current >= last ? 0 : current + 1,
      ArrowUp: current <= 0 ? last : current - 1,
      Home: 0,
      End: last,
    }[event.key];
    if (target !== undefined) {
      event.preventDefault();
      items.current[target]?.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Tab") {
      setOpenAt(null);
    }
  }

  let index = 0;
  return (
    <div ref={area} className="relative shrink-0">
      <button
        ref={button}
        type="button"
        aria-label="メニュー"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpenAt(open ? null : "first")}
        onKeyDown={onButtonKey}
        className="flex h-7 w-7 items-center justify-center rounded-md bg-gray-100 text-base leading-none text-gray-700 transition-colors hover:bg-gray-200"
      >
        ︙
      </button>
      {open && (
        <ul
          id={menuId}
          role="menu"
          aria-label="メニュー"
          onKeyDown={onMenuKey}
          className="absolute top-full right-0 z-50 mt-1 w-44 rounded-md border border-gray-200 bg-white py-1 shadow-lg"
        >
          {entries.map((entry, i) => {
            if (entry === "separator") return <li key={i} role="separator" className="my-1 border-t border-gray-100" />;
            const position = index++;
            return (
              <li key={i} role="none">
                <button
                  ref={(element) => {
                    items.current[position] = element;
                  }}
                  type="button"
                  role="menuitem"
                  tabIndex={-1}
                  onClick={() => choose(entry)}
                  className="block w-full px-3 py-1.5 text-left text-sm text-gray-700 hover:bg-gray-100 focus:bg-gray-100 focus:outline-none"
                >
                  {entry.label}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {dialog === "feedback" && <FeedbackDialog onClose={() => setDialog(null)} />}
      {dialog === "version" && <VersionDialog onClose={() => setDialog(null)} />}
    </div>
  );
}
