import { useEffect, useLayoutEffect, useState, type ReactNode } from "react";
import { getProfile, getProfiles, isIpcError } from "../api/commands";
import { startRun } from "../api/runEvents";
import type { Profile, ProfileSummary } from "../api/types";
import { extensionDisplay, targetUrlOf } from "../profile/fields";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card, SectionHeading } from "../ui/Card";
import { ChipList } from "../ui/ChipList";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";
import { modeLabel } from "../ui/runLabels";

export type HomeViewState = "load-failure" | "initial" | "config-missing" | "normal";

export function homeViewState(s: {
  listFailed: boolean;
  listEmpty: boolean;
  selectedId: string;
  profileFailed: boolean;
  profileLoading: boolean;
  targetUrl: string;
}): HomeViewState {
  if (s.listFailed) return "load-failure";
  if (s.listEmpty || s.selectedId === "") return "initial";
  if (s.profileFailed) return "load-failure";
  if (!s.profileLoading && s.targetUrl === "") return "config-missing";
  return "normal";
}

export function HomeScreen() {
  const navigate = useNavigate();
  const [profiles, setProfiles] = useState<ProfileSummary[]>([]);
  const [selectedId, setSelectedId] = useState("");
  const [profile, setProfile] = useState<Profile | null>(null);
  const [listLoading, setListLoading] = useState(true);
  const [listFailed, setListFailed] = useState(false);
  const [profileLoading, setProfileLoading] = useState(false);
  const [profileFailed, setProfileFailed] = useState(false);
  const [starting, setStarting] = useState(false);
  const [reloadCount, setReloadCount] = useState(0);
  const [banner, setBanner] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    setListLoading(true);
    setListFailed(false);
    getProfiles()
      .then(
        (list) => {
          if (!current) return;
          setProfiles(list);
          // The selection always falls back to the first profile of a fresh list.
          setSelectedId(list[0]?.id ?? "");
        },
        () => current && setListFailed(true),
      )
      .finally(() => current && setListLoading(false));
    return () => {
      current = false;
    };
  }, [reloadCount]);

  // Before the browser draws: a fresh selection must show as loading at once, never
  // for a moment as a profile without a target URL.
  useLayoutEffect(() => {
    setProfile(null);
    setProfileFailed(false);
    if (selectedId === "") {
      setProfileLoading(false);
      return;
    }
    // Only the answer for the latest selection may fill the settings card.
    let current = true;
    setProfileLoading(true);
    getProfile(selectedId)
      .then(
        (loaded) => current && setProfile(loaded),
        () => current && setProfileFailed(true),
      )
      .finally(() => current && setProfileLoading(false));
    return () => {
      current = false;
    };
  }, [selectedId, reloadCount]);

  const targetUrl = targetUrlOf(profile);
  const view = homeViewState({
    listFailed,
    listEmpty: profiles.length === 0,
    selectedId,
    profileFailed,
    profileLoading,
    targetUrl,
  });
  const runAllowed = view === "normal" && !starting && !profileLoading;

  async function run() {
    if (selectedId === "") return;
    const profileId = selectedId;
    setStarting(true);
    try {
      const runId = await startRun(profileId, profile?.mode ?? "crawl");
      navigate({ name: "running", runId, profileId });
    } catch (err) {
      setBanner(isIpcError(err, "CONFLICT") ? "実行中の処理があります" : "実行の開始に失敗しました");
      setStarting(false);
    }
  }

  const reload = () => setReloadCount((n) => n + 1);
  const openList = () => navigate({ name: "profile-list" });
  const openEditor = () => navigate({ name: "profile-edit", profileId: selectedId, cancelTo: "home" });

  if (listLoading) {
    return (
      <PageFrame title="Quillmarsh">
        <LoadingText />
      </PageFrame>
    );
  }

  let settings: ReactNode;
  if (profileLoading) {
    settings = <p className="text-sm text-gray-500">読み込み中...</p>;
  } else if (view === "load-failure") {
    settings = (
      <div className="flex flex-col items-start gap-3">
        <p className="text-sm text-red-600">プロファイルを読み込めませんでした</p>
        <div className="flex gap-2">
          <Button onClick={reload}>再読み込み</Button>
          <Button onClick={openList}>管理</Button>
        </div>
      </div>
    );
  } else if (view === "initial") {
    settings = (
      <div className="space-y-1">
        <p className="text-sm text-gray-500">対象URLが設定されていません</p>
        <p className="text-sm text-gray-500">プロファイル管理から新しいプロファイルを作成してください</p>
      </div>
    );
  } else if (view === "config-missing") {
    settings = (
      <div className="flex flex-col items-start gap-1">
        <p className="text-sm text-gray-500">対象URLが設定されていません</p>
        <p className="text-sm text-gray-500">詳細設定で対象URLを設定してください</p>
        <Button variant="link" className="mt-2" onClick={openEditor}>
          詳細設定 →
        </Button>
      </div>
    );
  } else if (profile) {
    settings = <SettingsGrid profile={profile} targetUrl={targetUrl} />;
  }

  return (
    <PageFrame title="Quillmarsh">
      <MessageBanner message={banner} onClose={() => setBanner(null)} />
      <Card>
        <SectionHeading className="mb-3">
          <label htmlFor="home-profile">プロファイル</label>
        </SectionHeading>
        <div className="flex flex-wrap items-center gap-2">
          <select
            id="home-profile"
            value={selectedId}
            onChange={(e) => setSelectedId(e.target.value)}
            className="h-9 min-w-72 flex-1 rounded-md border border-gray-300 bg-white px-3 text-sm text-gray-900 focus:border-blue-500 focus:ring-2 focus:ring-blue-200 focus:outline-none"
          >
            {profiles.length === 0 ? (
              <option value="">（プロファイルがありません）</option>
            ) : (
              profiles.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.profile_name}
                </option>
              ))
            )}
          </select>
          <Button
            variant="primary"
            onClick={() => navigate({ name: "profile-edit", profileId: null, cancelTo: "home" })}
          >
            ＋ 新規作成
          </Button>
          <Button onClick={openList}>管理</Button>
          <Button onClick={() => navigate({ name: "history" })}>実行履歴</Button>
        </div>
      </Card>
      <Card role="region" aria-labelledby="home-settings">
        <div className="mb-4 flex items-center justify-between gap-4">
          <SectionHeading id="home-settings">設定</SectionHeading>
          {view === "normal" && profile && !profileLoading && (
            <Button variant="link" onClick={openEditor}>
              詳細設定 →
            </Button>
          )}
        </div>
        {settings}
      </Card>
      <Card className="flex justify-center py-6">
        <button
          type="button"
          disabled={!runAllowed}
          onClick={run}
          className="h-14 min-w-64 rounded-lg bg-blue-600 px-12 text-lg font-semibold text-white shadow-md transition-colors enabled:hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-40"
        >
          {starting ? "起動中..." : "実行"}
        </button>
      </Card>
    </PageFrame>
  );
}

function SettingsGrid({ profile, targetUrl }: { profile: Profile; targetUrl: string }) {
  // Two columns side by side in a wide window, so that 実行 stays in sight below them.
  const columns: [string, ReactNode][][] = [
    [
      ["モード", <span className="font-medium text-gray-900">{modeLabel(profile.mode)}</span>],
      ["起点URL", <span className="break-all text-gray-900">{targetUrl || "—"}</span>],
      ["内部ホスト", <ChipList items={profile.crawl.allow_hosts} />],
      ["出力先", <span className="break-all text-gray-900">{profile.output.output_dir || "—"}</span>],
    ],
    [
      ["除外パス", <ChipList items={profile.exclude.paths} />],
      ["除外ファイル", <ChipList items={profile.exclude.extensions.map(extensionDisplay)} />],
      ["除外パラメータ", <ChipList items={profile.exclude.remove_query_keys} />],
    ],
  ];
  return (
    <div className="grid gap-x-8 gap-y-3 md:grid-cols-2">
      {columns.map((rows, i) => (
        <dl key={i} className="grid grid-cols-[7rem_1fr] content-start gap-x-4 gap-y-3 text-sm">
          {rows.map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="leading-6 text-gray-600">{label}</dt>
              <dd className="min-w-0 leading-6">{value}</dd>
            </div>
          ))}
        </dl>
      ))}
    </div>
  );
}
