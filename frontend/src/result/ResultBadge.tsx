import type { CheckResult } from "../api/types";
import { Badge } from "../ui/Badge";
import { lookUp } from "../ui/lookup";
import { resultDetailText } from "../ui/runLabels";
import { outcomeOf } from "./findings";

const resultColours: Record<string, string> = {
  ok: "bg-green-100 text-green-800",
  "404": "bg-red-100 text-red-800",
  "5xx": "bg-orange-100 text-orange-800",
  timeout: "bg-yellow-100 text-yellow-800",
  blocked: "bg-gray-200 text-gray-800",
};

/** The outcome of one check in words, coloured by its label; an unknown label is grey. */
export function ResultBadge({ result }: { result: CheckResult }) {
  return (
    <Badge colour={lookUp(resultColours, result.result) ?? "bg-gray-100 text-gray-600"}>
      {resultDetailText(outcomeOf(result))}
    </Badge>
  );
}
