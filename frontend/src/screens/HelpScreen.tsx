import { useLayoutEffect } from "react";
import { helpPages } from "../help/pages";
import type { HelpPageName } from "../shell/helpPages";
import { PageFrame } from "../shell/PageFrame";
import { Card } from "../ui/Card";

/** A help or legal page of the application; "← 戻る" shows the screen it was opened over. */
export function HelpScreen({ page, onBack }: { page: HelpPageName; onBack: () => void }) {
  const { title, Body } = helpPages[page];
  useLayoutEffect(() => {
    window.scrollTo(0, 0);
  }, []);
  return (
    <PageFrame title={title} onBack={onBack} focusTitle>
      <Card className="flex flex-col gap-6 px-8 py-7">
        <Body />
      </Card>
    </PageFrame>
  );
}
