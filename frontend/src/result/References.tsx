import { createContext, useContext, useEffect, useState } from "react";
import { getReferences } from "../api/commands";
import type { CheckResult, LinkReference } from "../api/types";
import { Button } from "../ui/Button";
import { formatGroupedNumber } from "../ui/format";
import { LoadingText } from "../ui/LoadingText";
import { Modal } from "../ui/Modal";
import { referenceCount } from "./optionalFields";
import { readableUrl } from "./readableUrl";
import { ReferenceMenuButton, RowMenuHost, type RowActions } from "./RowMenu";

/** Opens the list of a result's references; the result screen provides it to its tables. */
export const ShowReferencesContext = createContext<((result: CheckResult) => void) | null>(null);

/** "リンク元 N件" in a problem row: opens the pages that link to its URL. */
export function ReferencesButton({ result }: { result: CheckResult }) {
  const show = useContext(ShowReferencesContext);
  const count = referenceCount(result);
  if (count === 0 || !show) return null;
  return (
    <button
      type="button"
      onClick={() => show(result)}
      className="ml-2 shrink-0 rounded px-1 text-xs whitespace-nowrap text-blue-700 underline-offset-2 hover:underline focus-visible:outline-2 focus-visible:outline-blue-500"
    >
      リンク元 {formatGroupedNumber(count)}件
    </button>
  );
}

export interface ReferenceList {
  references: LinkReference[];
  total: number;
}

/** What a run stored before references were kept tells: the row's own linking page. */
export function referencesOfRow(result: CheckResult): ReferenceList {
  if (result.source_url === "") return { references: [], total: 0 };
  return { references: [{ source_url: result.source_url, link_text: result.anchor_text }], total: 1 };
}

/** The references of a result as the back end stored them, or the row's own when it stored none. */
export async function loadReferences(runId: string, result: CheckResult): Promise<ReferenceList> {
  const page = await getReferences(runId, result.target_url);
  return page.stored ? { references: page.references, total: page.total } : referencesOfRow(result);
}

type Loaded = { state: "loading" } | { state: "failed" } | ({ state: "ready" } & ReferenceList);

/** The pages that link to a URL, each with its link text and a menu to open the page or copy an address. */
export function ReferencesDialog({
  runId,
  result,
  actions,
  onClose,
}: {
  runId: string;
  result: CheckResult;
  actions: RowActions;
  onClose: () => void;
}) {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });

  useEffect(() => {
    let current = true;
    loadReferences(runId, result).then(
      (list) => current && setLoaded({ state: "ready", ...list }),
      () => current && setLoaded({ state: "failed" }),
    );
    return () => {
      current = false;
    };
  }, [runId, result]);

  const total = loaded.state === "ready" ? loaded.total : referenceCount(result);
  return (
    <Modal
      title={`リンク元（${formatGroupedNumber(total)}件）`}
      dim={30}
      boxClassName="flex max-h-[80vh] w-full max-w-3xl flex-col"
      onClose={onClose}
      onBackdropClick={onClose}
    >
      <p className="mt-1 truncate font-mono text-xs text-gray-600" title={result.target_url}>
        リンク先: {readableUrl(result.target_url)}
      </p>
      <div className="mt-3 min-h-0 flex-1 overflow-y-auto">
        {loaded.state === "loading" && <LoadingText />}
        {loaded.state === "failed" && <p className="text-sm text-red-700">リンク元を読み込めませんでした</p>}
        {loaded.state === "ready" && (
          <RowMenuHost actions={actions}>
            <ReferenceTable references={loaded.references} target={result.target_url} />
            {loaded.total > loaded.references.length && (
              <p className="mt-2 text-xs text-gray-600">
                最初の{formatGroupedNumber(loaded.references.length)}件を表示しています（ほか
                {formatGroupedNumber(loaded.total - loaded.references.length)}件）
              </p>
            )}
          </RowMenuHost>
        )}
      </div>
      <div className="mt-4 flex justify-end">
        <Button onClick={onClose}>閉じる</Button>
      </div>
    </Modal>
  );
}

function ReferenceTable({ references, target }: { references: LinkReference[]; target: string }) {
  if (references.length === 0) {
    return <p className="text-sm text-gray-600">このURLへのリンク元は記録されていません（開始URLなど）</p>;
  }
  return (
    <table className="w-full table-fixed text-sm" aria-label="リンク元一覧">
      <thead>
        <tr className="border-b border-gray-200 text-left text-xs text-gray-600">
          <th className="w-[60%] py-1 font-medium">リンク元ページ</th>
          <th className="py-1 font-medium">リンクテキスト</th>
        </tr>
      </thead>
      <tbody>
        {references.map((reference, i) => (
          <tr key={i} className="border-b border-gray-100">
            <td className="truncate py-1.5 pr-3 font-mono text-gray-800" title={reference.source_url}>
              {readableUrl(reference.source_url)}
            </td>
            <td className="py-1.5">
              <div className="flex items-center gap-1">
                <span className="min-w-0 flex-1 truncate text-gray-600" title={reference.link_text || undefined}>
                  {reference.link_text || "—"}
                </span>
                <ReferenceMenuButton reference={reference} target={target} />
              </div>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
