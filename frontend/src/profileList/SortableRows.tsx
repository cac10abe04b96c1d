import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { createContext, useContext, type ReactNode } from "react";
import type { DataRowProps } from "../ui/DataTable";
import { sortAnnouncements, sortInstructions } from "./announcements";

type HandleBinding = Pick<
  ReturnType<typeof useSortable>,
  "setActivatorNodeRef" | "listeners" | "attributes" | "isDragging"
>;

const HandleContext = createContext<HandleBinding | null>(null);

/**
 * Rows that can be put in a new order by dragging their handle. A press becomes a drag only
 * after the pointer moved 5 px, so a short movement stays a click; the row whose centre is
 * nearest to the dragged row's centre is the one it would land on. With the keyboard, Space
 * or Enter on a handle lifts its row, the arrow keys move it and Space or Enter puts it down
 * (Escape cancels), while a screen reader is told each step in Japanese.
 */
export function SortableRows({
  ids,
  nameOf,
  onDrop,
  children,
}: {
  ids: string[];
  nameOf: (id: string) => string;
  onDrop: (draggedId: string, overId: string | null) => void;
  children: ReactNode;
}) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const dropped = ({ active, over }: DragEndEvent) => onDrop(String(active.id), over ? String(over.id) : null);
  const accessibility = { announcements: sortAnnouncements(ids, nameOf), screenReaderInstructions: sortInstructions };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={dropped} accessibility={accessibility}>
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        {children}
      </SortableContext>
    </DndContext>
  );
}

/** The row of one sortable item: follows the pointer at 40 % opacity, above the others, while dragged. */
export function SortableRow<Row extends { id: string }>({ row, className, style, children }: DataRowProps<Row>) {
  const { setNodeRef, setActivatorNodeRef, listeners, attributes, transform, transition, isDragging } = useSortable({
    id: row.id,
    attributes: { roleDescription: "並べ替え可能な行" },
  });
  const moved = transform ? `translate3d(${Math.round(transform.x)}px, ${Math.round(transform.y)}px, 0)` : undefined;
  return (
    <HandleContext.Provider value={{ setActivatorNodeRef, listeners, attributes, isDragging }}>
      <div
        ref={setNodeRef}
        role="row"
        style={{ ...style, transform: moved, transition }}
        className={`${className} ${isDragging ? "relative z-10 bg-white opacity-40 shadow-md" : ""}`}
      >
        {children}
      </div>
    </HandleContext.Provider>
  );
}

/** The grip inside a sortable row: the only place where a drag can start, named after its row. */
export function DragHandle({ name }: { name: string }) {
  const binding = useContext(HandleContext);
  if (!binding) return null;
  const { setActivatorNodeRef, listeners, attributes, isDragging } = binding;
  return (
    <span
      ref={setActivatorNodeRef}
      {...attributes}
      {...listeners}
      title="ドラッグして並べ替え"
      aria-label={`「${name}」を並べ替え`}
      className={`inline-block touch-none rounded px-1 text-base leading-5 text-gray-500 select-none hover:text-gray-800 focus-visible:outline-2 focus-visible:outline-blue-500 ${
        isDragging ? "cursor-grabbing" : "cursor-grab"
      }`}
    >
      ⠿
    </span>
  );
}
