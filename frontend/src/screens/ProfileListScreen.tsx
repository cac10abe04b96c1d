import { PlaceholderScreen } from "./Placeholder";

export function ProfileListScreen() {
  return <PlaceholderScreen title="プロファイル一覧" />;
}
