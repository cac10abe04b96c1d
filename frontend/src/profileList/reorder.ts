/**
 * The list after a row was dropped: the dragged item taken out of its place and put in at
 * the index of the row it was dropped on, the rows between moving up or down by one.
 * Null when the drop changes nothing (on itself, on no row, or on a row that is gone).
 */
export function orderAfterDrop<Item extends { id: string }>(
  items: Item[],
  draggedId: string,
  overId: string | null,
): Item[] | null {
  if (overId === null || overId === draggedId) return null;
  const from = items.findIndex((item) => item.id === draggedId);
  const to = items.findIndex((item) => item.id === overId);
  if (from < 0 || to < 0) return null;
  const reordered = [...items];
  const [dragged] = reordered.splice(from, 1);
  reordered.splice(to, 0, dragged!);
  return reordered;
}
