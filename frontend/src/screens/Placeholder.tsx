import { PageFrame } from "../shell/PageFrame";
import { Card } from "../ui/Card";

/** Stands in for a screen that is not built yet; each such screen keeps its own file. */
export function PlaceholderScreen({ title }: { title: string }) {
  return (
    <PageFrame title={title} backTo={{ name: "home" }}>
      <Card className="py-10 text-center text-sm text-gray-500">この画面は準備中です</Card>
    </PageFrame>
  );
}
