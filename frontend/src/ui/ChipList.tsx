export function ChipList({ items }: { items: string[] }) {
  if (items.length === 0) return <span className="text-gray-500">（なし）</span>;
  return (
    <ul className="flex flex-wrap gap-1.5">
      {items.map((item, i) => (
        <li
          key={i}
          className="rounded border border-gray-200 bg-gray-50 px-2 text-xs leading-[22px] break-all text-gray-700"
        >
          {item}
        </li>
      ))}
    </ul>
  );
}
