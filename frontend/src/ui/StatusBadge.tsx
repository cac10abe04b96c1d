import { Badge } from "./Badge";
import { lookUp } from "./lookup";

const statusLooks: Record<string, { label: string; colour: string }> = {
  completed: { label: "正常完了", colour: "bg-green-100 text-green-800" },
  limit_reached: { label: "上限到達", colour: "bg-yellow-100 text-yellow-800" },
  stopped_blocked: { label: "blocked停止", colour: "bg-orange-100 text-orange-800" },
  stopped_manual: { label: "手動停止", colour: "bg-gray-100 text-gray-700" },
  error: { label: "エラー停止", colour: "bg-red-100 text-red-800" },
};

/** A run's execution status; an unknown status gives an empty badge without colour. */
export function StatusBadge({ status }: { status: string }) {
  const look = lookUp(statusLooks, status);
  return <Badge colour={look?.colour ?? ""}>{look?.label ?? ""}</Badge>;
}
