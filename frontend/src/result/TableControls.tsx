import { formatGroupedNumber } from "../ui/format";
import { isFiltered, noFilter, type RowFilter, type Side } from "./tableView";

const labelNames: [label: string, name: string][] = [
  ["404", "404・410"],
  ["5xx", "5xx"],
  ["timeout", "タイムアウト"],
  ["blocked", "アクセス拒否"],
  ["ok", "正常"],
];

const sideNames: [Side, string][] = [
  ["all", "すべてのドメイン"],
  ["internal", "自ドメイン"],
  ["external", "外部ドメイン"],
];

const fieldClasses =
  "h-8 rounded-md border border-gray-300 bg-white px-2 text-sm text-gray-800 focus-visible:outline-2 focus-visible:outline-blue-500";

/**
 * The filters above a result table: a search over addresses and link texts, result labels
 * (those the list holds, with their numbers), internal or external, and new problems only.
 */
export function TableControls({
  filter,
  onChange,
  labelCounts,
  canFilterNew,
  shown,
  total,
}: {
  filter: RowFilter;
  onChange: (filter: RowFilter) => void;
  /** Rows per result label in the whole list; labels without rows are not offered. */
  labelCounts: ReadonlyMap<string, number>;
  canFilterNew: boolean;
  shown: number;
  total: number;
}) {
  const toggleLabel = (label: string) =>
    onChange({
      ...filter,
      labels: filter.labels.includes(label) ? filter.labels.filter((l) => l !== label) : [...filter.labels, label],
    });
  const filtered = isFiltered(filter);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <input
          type="search"
          value={filter.query}
          onChange={(event) => onChange({ ...filter, query: event.target.value })}
          placeholder="URL・リンク元・アンカーで検索"
          aria-label="URL・リンク元・アンカーで検索"
          className={`${fieldClasses} w-72`}
        />
        <select
          value={filter.side}
          onChange={(event) => onChange({ ...filter, side: event.target.value as Side })}
          aria-label="ドメイン"
          className={`${fieldClasses} pr-8`}
        >
          {sideNames.map(([side, name]) => (
            <option key={side} value={side}>
              {name}
            </option>
          ))}
        </select>
        {canFilterNew && (
          <label className="flex items-center gap-1.5 text-sm text-gray-700">
            <input
              type="checkbox"
              checked={filter.newOnly}
              onChange={(event) => onChange({ ...filter, newOnly: event.target.checked })}
              className="size-4 accent-blue-600"
            />
            新規のみ
          </label>
        )}
      </div>
      <div className="flex flex-wrap items-center gap-2" role="group" aria-label="結果で絞り込み">
        {labelNames
          .filter(([label]) => labelCounts.has(label))
          .map(([label, name]) => {
            const pressed = filter.labels.includes(label);
            return (
              <button
                key={label}
                type="button"
                aria-pressed={pressed}
                onClick={() => toggleLabel(label)}
                className={`h-7 rounded-full border px-3 text-xs transition-colors focus-visible:outline-2 focus-visible:outline-blue-500 ${
                  pressed
                    ? "border-blue-600 bg-blue-600 text-white"
                    : "border-gray-300 bg-white text-gray-700 hover:bg-gray-100"
                }`}
              >
                {name}（{formatGroupedNumber(labelCounts.get(label) ?? 0)}）
              </button>
            );
          })}
        <span className="ml-auto text-xs text-gray-600" aria-live="polite">
          {filtered ? `${formatGroupedNumber(shown)}件を表示（全${formatGroupedNumber(total)}件）` : ""}
        </span>
        {filtered && (
          <button type="button" onClick={() => onChange(noFilter)} className="text-xs text-blue-700 hover:underline">
            絞り込みを解除
          </button>
        )}
      </div>
    </div>
  );
}
