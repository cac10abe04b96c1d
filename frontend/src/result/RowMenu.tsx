import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import type { CheckResult, LinkReference } from "../api/types";
import { readableUrl } from "./readableUrl";

/** What a row's menu does; the screen gives it, so that copy failures reach its banner. */
export interface RowActions {
  copy: (text: string) => void;
  open: (url: string) => void;
}

export interface MenuEntry {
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

/** The menu of one page that links to `target`: open it where the link can be fixed, or copy either address. */
export function referenceMenuEntries(reference: LinkReference, target: string): MenuEntry[] {
  const entries: MenuEntry[] = [];
  if (isWebAddress(reference.source_url)) {
    entries.push({ label: "リンク元をブラウザで開く", run: (a) => a.open(reference.source_url) });
  }
  entries.push({ label: "リンク元URLをコピー", run: (a) => a.copy(reference.source_url) });
  entries.push({ label: "リンク先URLをコピー", run: (a) => a.copy(target) });
  return entries;
}

/** `owner` is what the menu belongs to: a press of its button again closes the menu. */
type OpenMenu = (owner: object, entries: MenuEntry[], button: HTMLButtonElement) => void;

const MenuContext = createContext<{ openMenu: OpenMenu; openFor: object | null } | null>(null);

const menuWidth = 208;
const entryHeight = 32;

interface Shown {
  owner: object;
  entries: MenuEntry[];
  button: HTMLButtonElement;
  top: number;
  left: number;
}

/**
 * The one menu of a table's rows (the menu button pattern: arrows, Home/End, Escape, focus
 * back to the row's button). Rows hold only their button, so scrolling past thousands of
 * rows draws no menu machinery.
 */
export function RowMenuHost({ actions, children }: { actions: RowActions; children: ReactNode }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const menu = useRef<HTMLDivElement>(null);

  const openMenu = useCallback<OpenMenu>((owner, entries, button) => {
    const box = button.getBoundingClientRect();
    // Below the button, or above it when the window ends first.
    const height = entries.length * entryHeight + 8;
    const top = box.bottom + 4 + height <= window.innerHeight ? box.bottom + 4 : Math.max(8, box.top - 4 - height);
    setShown((current) =>
      current?.owner === owner ? null : { owner, entries, button, top, left: Math.max(8, box.right - menuWidth) },
    );
  }, []);

  useEffect(() => {
    if (!shown) return;
    menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
    const outside = (event: Event) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !shown.button.contains(target)) setShown(null);
    };
    // The menu stays where it was put; a scroll anywhere would leave it beside another row.
    document.addEventListener("pointerdown", outside);
    window.addEventListener("scroll", outside, true);
    return () => {
      document.removeEventListener("pointerdown", outside);
      window.removeEventListener("scroll", outside, true);
    };
  }, [shown]);

  function close() {
    shown?.button.focus();
    setShown(null);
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
      // Only the menu closes, also when it was opened inside a dialog.
      event.stopPropagation();
      close();
    } else if (event.key === "Tab") {
      setShown(null);
    }
  }

  const entries = shown?.entries ?? [];
  const context = useMemo(() => ({ openMenu, openFor: shown?.owner ?? null }), [openMenu, shown]);
  return (
    <MenuContext.Provider value={context}>
      {children}
      {shown &&
        createPortal(
          <div
            ref={menu}
            role="menu"
            aria-label="行の操作"
            onKeyDown={onMenuKey}
            style={{ position: "fixed", top: shown.top, left: shown.left, width: menuWidth }}
            className="z-40 flex flex-col rounded-md border border-gray-200 bg-white py-1 text-sm shadow-lg"
          >
            {entries.map((entry) => (
              <button
                key={entry.label}
                type="button"
                role="menuitem"
                tabIndex={-1}
                onClick={() => {
                  close();
                  entry.run(actions);
                }}
                style={{ height: entryHeight }}
                className="px-3 text-left text-gray-800 hover:bg-gray-100 focus:bg-gray-100 focus:outline-none"
              >
                {entry.label}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </MenuContext.Provider>
  );
}

// The dots come from the style sheet: one element less per row to lay out while scrolling.
const menuButtonClasses =
  "inline-flex h-6 w-7 shrink-0 items-center justify-center rounded text-base leading-none text-gray-600 after:content-['⋯'] hover:bg-gray-200 hover:text-gray-900 focus-visible:outline-2 focus-visible:outline-blue-500";
// At the right end of its cell, which is `relative` and leaves it room (no box of its own around the text).
const rowMenuButtonClasses = `absolute top-2 right-3 ${menuButtonClasses}`;

/** A row's "⋯" button; its menu is drawn by the table's `RowMenuHost`. */
export function RowMenuButton({ result }: { result: CheckResult }) {
  return (
    <MenuButton
      owner={result}
      label={`${readableUrl(result.target_url)} の操作`}
      entries={() => menuEntries(result)}
      className={rowMenuButtonClasses}
    />
  );
}

/** The "⋯" button of one referring page in the list of a URL's references. */
export function ReferenceMenuButton({ reference, target }: { reference: LinkReference; target: string }) {
  return (
    <MenuButton
      owner={reference}
      label={`${readableUrl(reference.source_url)} の操作`}
      entries={() => referenceMenuEntries(reference, target)}
      className={menuButtonClasses}
    />
  );
}

interface MenuButtonProps {
  owner: object;
  label: string;
  entries: () => MenuEntry[];
  className: string;
}

function MenuButton({ owner, label, entries, className }: MenuButtonProps) {
  const menu = useContext(MenuContext);
  const open = (button: HTMLButtonElement) => menu?.openMenu(owner, entries(), button);
  return (
    <button
      type="button"
      aria-label={label}
      aria-haspopup="menu"
      aria-expanded={menu?.openFor === owner}
      onClick={(event) => open(event.currentTarget)}
      onKeyDown={(event) => {
        if (event.key === "ArrowDown" || event.key === "ArrowUp") {
          event.preventDefault();
          open(event.currentTarget);
        }
      }}
      className={className}
    />
  );
}
