export function LoadingText() {
  return <p className="py-16 text-center text-sm text-gray-600">読み込み中...</p>;
}
