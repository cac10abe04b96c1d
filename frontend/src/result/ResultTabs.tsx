import type { KeyboardEvent, ReactNode } from "react";

export interface TabEntry<Name extends string> {
  name: Name;
  label: string;
}

export const tabId = (prefix: string, name: string) => `${prefix}-tab-${name}`;
export const panelId = (prefix: string) => `${prefix}-panel`;

/**
 * A tab list as assistive technology expects it: only the chosen tab is in the Tab order;
 * the arrow keys (wrapping), Home and End move to another tab and choose it.
 */
export function TabList<Name extends string>({
  tabs,
  active,
  onChoose,
  idPrefix,
}: {
  tabs: TabEntry<Name>[];
  active: Name;
  onChoose: (name: Name) => void;
  idPrefix: string;
}) {
  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const at = tabs.findIndex((tab) => tab.name === active);
    const targets: Record<string, number> = {
      ArrowRight: (at + 1) % tabs.length,
      ArrowLeft: (at - 1 + tabs.length) % tabs.length,
      Home: 0,
      End: tabs.length - 1,
    };
    const next = tabs[targets[event.key] ?? -1];
    if (!next) return;
    event.preventDefault();
    onChoose(next.name);
    document.getElementById(tabId(idPrefix, next.name))?.focus();
  }

  return (
    <div role="tablist" aria-label="結果の一覧" onKeyDown={onKeyDown} className="flex gap-6 border-b border-gray-200">
      {tabs.map(({ name, label }) => {
        const selected = name === active;
        return (
          <button
            key={name}
            id={tabId(idPrefix, name)}
            type="button"
            role="tab"
            aria-selected={selected}
            aria-controls={panelId(idPrefix)}
            tabIndex={selected ? 0 : -1}
            onClick={() => onChoose(name)}
            className={`-mb-px border-b-2 px-1 pb-2 text-sm font-medium transition-colors focus-visible:outline-2 focus-visible:outline-blue-500 ${
              selected ? "border-blue-600 text-blue-700" : "border-transparent text-gray-600 hover:text-gray-900"
            }`}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}

export function TabPanel({ idPrefix, active, children }: { idPrefix: string; active: string; children: ReactNode }) {
  return (
    <div
      role="tabpanel"
      id={panelId(idPrefix)}
      aria-labelledby={tabId(idPrefix, active)}
      className="flex flex-col gap-3"
    >
      {children}
    </div>
  );
}
