import { Badge } from "./Badge";
import { lookUp } from "./lookup";
import { executionStatusLabel } from "./runLabels";

const statusColours: Record<string, string> = {
  completed: "bg-green-100 text-green-800",
  limit_reached: "bg-yellow-100 text-yellow-800",
  stopped_blocked: "bg-orange-100 text-orange-800",
  stopped_manual: "bg-gray-100 text-gray-700",
  error: "bg-red-100 text-red-800",
};

/** A run's execution status; an unknown status gives an empty badge without colour. */
export function StatusBadge({ status }: { status: string }) {
  return <Badge colour={lookUp(statusColours, status) ?? ""}>{executionStatusLabel(status)}</Badge>;
}
