import { createContext, useContext, useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import type { CheckResult } from "../api/types";
import { readableUrl } from "./readableUrl";

/** What a row's menu does; the screen gives it, so that copy failures reach its banner. */
export interface RowActions {
  copy: (text: string) => void;
  open: (url: string) => void;
}

export const RowActionsContext = createContext<RowActions | null>(null);

interface MenuEntry {
  label: string;
  run: (actions: RowActions) => void;
}

/** Only web addresses are handed to the browser; anything else a site wrote stays unopened. */
export function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

/** The menu's entries for one result: copies keep the exact addresses. */
export function menuEntries(result: CheckResult): MenuEntry[] {
  const entries: MenuEntry[] = [{ label: "URLをコピー", run: (a) => a.copy(result.target_url) }];
  if (isWebAddress(result.target_url)) {
    entries.push({ label: "URLをブラウザで開く", run: (a) => a.open(result.target_url) });
  }
  if (result.source_url !== "") {
    entries.push({ label: "リンク元URLをコピー", run: (a) => a.copy(result.source_url) });
    if (isWebAddress(result.source_url)) {
      entries.push({ label: "リンク元をブラウザで開く", run: (a) => a.open(result.source_url) });
    }
  }
  if (result.final_url && result.final_url !== result.target_url) {
    entries.push({ label: "転送先URLをコピー", run: (a) => a.copy(result.final_url) });
  }
  return entries;
}

const menuWidth = 208;
const entryHeight = 32;

/** A row's "⋯" button and its menu (the menu button pattern: arrows, Home/End, Escape). */
export function RowMenu({ result }: { result: CheckResult }) {
  const actions = useContext(RowActionsContext);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuId = useId();
  const entries = menuEntries(result);
  const open = place !== null;

  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
    const closeOutside = (event: Event) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) setPlace(null);
    };
    // The menu stays where it was put; a scroll anywhere would leave it beside another row.
    const closeOnScroll = (event: Event) => {
      if (!menu.current?.contains(event.target as Node)) setPlace(null);
    };
    document.addEventListener("pointerdown", closeOutside);
    window.addEventListener("scroll", closeOnScroll, true);
    return () => {
      document.removeEventListener("pointerdown", closeOutside);
      window.removeEventListener("scroll", closeOnScroll, true);
    };
  }, [open]);

  function show() {
    const box = button.current?.getBoundingClientRect();
    if (!box) return;
    // Below the button, or above it when the window ends first.
    const height = entries.length * entryHeight + 8;
    const top = box.bottom + 4 + height <= window.innerHeight ? box.bottom + 4 : Math.max(8, box.top - 4 - height);
    setPlace({ top, left: Math.max(8, box.right - menuWidth) });
  }

  function close() {
    setPlace(null);
    button.current?.focus();
  }

  function choose(entry: MenuEntry) {
    close();
    if (actions) entry.run(actions);
  }

  function onMenuKey(event: KeyboardEvent<HTMLDivElement>) {
    const items = [...(menu.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 };
    if (event.key in moves) {
      event.preventDefault();
      items[(moves[event.key]! + items.length) % items.length]?.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Tab") {
      setPlace(null);
    }
  }

  return (
    <>
      <button
        ref={button}
        type="button"
        aria-label={`${readableUrl(result.target_url)} の操作`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? setPlace(null) : show())}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            show();
          }
        }}
        className="inline-flex h-6 w-7 shrink-0 items-center justify-center rounded text-gray-600 hover:bg-gray-200 hover:text-gray-900 focus-visible:outline-2 focus-visible:outline-blue-500"
      >
        <svg aria-hidden="true" viewBox="0 0 16 16" className="size-4" fill="currentColor">
          <circle cx="3" cy="8" r="1.5" />
          <circle cx="8" cy="8" r="1.5" />
          <circle cx="13" cy="8" r="1.5" />
        </svg>
      </button>
      {place &&
        createPortal(
          <div
            ref={menu}
            id={menuId}
            role="menu"
            aria-label="行の操作"
            onKeyDown={onMenuKey}
            style={{ position: "fixed", top: place.top, left: place.left, width: menuWidth }}
            className="z-40 flex flex-col rounded-md border border-gray-200 bg-white py-1 text-sm shadow-lg"
          >
            {entries.map((entry) => (
              <button
                key={entry.label}
                type="button"
                role="menuitem"
                tabIndex={-1}
                onClick={() => choose(entry)}
                style={{ height: entryHeight }}
                className="px-3 text-left text-gray-800 hover:bg-gray-100 focus:bg-gray-100 focus:outline-none"
              >
                {entry.label}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </>
  );
}
