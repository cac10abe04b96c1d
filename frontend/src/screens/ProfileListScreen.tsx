import { useCallback, useEffect, useRef, useState } from "react";
import { deleteProfile, duplicateProfile, getProfiles, reorderProfiles } from "../api/commands";
import type { ProfileSummary } from "../api/types";
import { orderAfterDrop } from "../profileList/reorder";
import { DragHandle, SortableRow, SortableRows } from "../profileList/SortableRows";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card } from "../ui/Card";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { DataTable, type Column } from "../ui/DataTable";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";
import { modeLabel } from "../ui/runLabels";
import { formatDate } from "../ui/format";

export function ProfileListScreen() {
  const navigate = useNavigate();
  const [profiles, setProfiles] = useState<ProfileSummary[]>([]);
  const [loading, setLoading] = useState(true);
  const [toDelete, setToDelete] = useState<ProfileSummary | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  // Only the newest load may fill the table, and none that began before a drop.
  const listVersion = useRef(0);

  const load = useCallback(async () => {
    const version = ++listVersion.current;
    try {
      const list = await getProfiles();
      if (version === listVersion.current) setProfiles(list);
    } catch {
      setBanner("プロファイル一覧の取得に失敗しました");
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const openEditor = (profileId: string | null) => navigate({ name: "profile-edit", profileId });

  async function duplicate(profile: ProfileSummary) {
    try {
      await duplicateProfile(profile.id);
    } catch {
      setBanner("複製に失敗しました");
      return;
    }
    await load();
  }

  async function confirmDelete() {
    if (!toDelete) return;
    setDeleting(true);
    try {
      await deleteProfile(toDelete.id);
    } catch {
      setToDelete(null);
      setBanner("削除に失敗しました");
      return;
    } finally {
      setDeleting(false);
    }
    setToDelete(null);
    await load();
  }

  function drop(draggedId: string, overId: string | null) {
    const reordered = orderAfterDrop(profiles, draggedId, overId);
    if (!reordered) return;
    listVersion.current++;
    setProfiles(reordered);
    // A failed save leaves the new order on screen; the next visit shows the stored one.
    reorderProfiles(reordered.map((p) => p.id)).catch(() => setBanner("並べ替えの保存に失敗しました"));
  }

  const nameOf = (id: string) => profiles.find((p) => p.id === id)?.profile_name ?? "";

  const createButton = (
    <Button variant="primary" onClick={() => openEditor(null)}>
      ＋ 新規作成
    </Button>
  );

  if (loading) {
    return (
      <PageFrame title="プロファイル一覧" backTo={{ name: "home" }}>
        <LoadingText />
      </PageFrame>
    );
  }

  const columns: Column<ProfileSummary>[] = [
    { header: "", width: "40px", cell: (p) => <DragHandle name={p.profile_name} /> },
    { header: "プロファイル名", className: "font-medium break-all text-gray-900", cell: (p) => p.profile_name },
    { header: "モード", width: "110px", className: "whitespace-nowrap text-gray-500", cell: (p) => modeLabel(p.mode) },
    { header: "メモ", className: "break-all text-gray-600", cell: (p) => p.memo || "—" },
    {
      header: "最終更新",
      width: "110px",
      className: "whitespace-nowrap text-gray-600",
      cell: (p) => formatDate(p.updated_at),
    },
    {
      header: "",
      width: "150px",
      cell: (p) => (
        <div className="flex items-center gap-3">
          <Button variant="link" onClick={() => openEditor(p.id)}>
            編集
          </Button>
          <Button variant="link" tone="grey" onClick={() => duplicate(p)}>
            複製
          </Button>
          <Button variant="link" tone="red" onClick={() => setToDelete(p)}>
            削除
          </Button>
        </div>
      ),
    },
  ];

  return (
    <PageFrame title="プロファイル一覧" backTo={{ name: "home" }} actions={createButton}>
      <MessageBanner message={banner} onClose={() => setBanner(null)} />
      <ConfirmDialog
        open={toDelete !== null}
        title="プロファイルを削除しますか？"
        message={
          <>
            「{toDelete?.profile_name}」を削除します。
            <span className="whitespace-nowrap">この操作は元に戻せません。</span>
          </>
        }
        confirmLabel={deleting ? "削除中..." : "削除"}
        busy={deleting}
        onConfirm={confirmDelete}
        onCancel={() => setToDelete(null)}
      />
      {profiles.length === 0 ? (
        <Card className="flex flex-col items-center gap-1 py-12 text-center">
          <p className="text-sm text-gray-500">プロファイルがまだありません</p>
          <p className="text-xs text-gray-500">新規プロファイルを作成してください</p>
          <div className="mt-4">{createButton}</div>
        </Card>
      ) : (
        <SortableRows ids={profiles.map((p) => p.id)} nameOf={nameOf} onDrop={drop}>
          <DataTable columns={columns} rows={profiles} rowKey={(p) => p.id} rowComponent={SortableRow} />
        </SortableRows>
      )}
    </PageFrame>
  );
}
