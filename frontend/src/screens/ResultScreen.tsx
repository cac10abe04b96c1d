import type { ScreenState } from "../shell/navigation";
import { PlaceholderScreen } from "./Placeholder";

export type ResultScreenProps = Omit<Extract<ScreenState, { name: "result" }>, "name">;

export function ResultScreen(_props: ResultScreenProps) {
  return <PlaceholderScreen title="実行結果" />;
}
