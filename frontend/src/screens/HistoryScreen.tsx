import { PlaceholderScreen } from "./Placeholder";

export function HistoryScreen() {
  return <PlaceholderScreen title="実行履歴" />;
}
