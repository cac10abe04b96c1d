import type { CheckResult } from "../api/types";
import { Badge } from "../ui/Badge";
import { lookUp } from "../ui/lookup";
import { outcomeOf } from "./findings";

const resultColours: Record<string, string> = {
  ok: "bg-green-100 text-green-800",
  "404": "bg-red-100 text-red-800",
  "5xx": "bg-orange-100 text-orange-800",
  timeout: "bg-yellow-100 text-yellow-800",
  blocked: "bg-gray-200 text-gray-800",
};

/** The outcome of one check, coloured by its label. */
export function ResultBadge({ result }: { result: CheckResult }) {
  return (
    <Badge colour={lookUp(resultColours, result.result) ?? "bg-gray-100 text-gray-500"}>{outcomeOf(result)}</Badge>
  );
}
