import type { Announcements, ScreenReaderInstructions } from "@dnd-kit/core";

/** How to sort a row with the keyboard, read out when its handle gets the focus. */
export const sortInstructions: ScreenReaderInstructions = {
  draggable:
    "並べ替えるには、スペースキーかEnterキーで持ち上げ、上下の矢印キーで移動して、もう一度スペースキーかEnterキーで置きます。Escapeキーで取り消します。",
};

/**
 * What a screen reader says while a row is moved: its name and the place it would take,
 * counted from 1 among all rows. `nameOf` gives a row's name from its id.
 */
export function sortAnnouncements(ids: string[], nameOf: (id: string) => string): Announcements {
  const name = (id: string | number) => `「${nameOf(String(id))}」`;
  const place = (id: string | number) => `${ids.length}件中${ids.indexOf(String(id)) + 1}番目`;
  return {
    onDragStart: ({ active }) => `${name(active.id)}を持ち上げました。${place(active.id)}です。`,
    // Called at once after the start too, with the row over itself.
    onDragOver: ({ active, over }) => {
      if (!over) return `${name(active.id)}は置ける位置の外にあります。`;
      if (over.id === active.id) return `${name(active.id)}を${place(active.id)}（元の位置）で持ち上げています。`;
      return `${name(active.id)}を${place(over.id)}に移動しました。`;
    },
    onDragEnd: ({ active, over }) =>
      over && over.id !== active.id
        ? `${name(active.id)}を${place(over.id)}に置きました。`
        : `${name(active.id)}を元の位置に戻しました。`,
    onDragCancel: ({ active }) => `並べ替えを取り消しました。${name(active.id)}は元の位置に戻りました。`,
  };
}
