import { useEffect, useId, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { failureText, getProfile, isIpcError, saveProfile } from "../api/commands";
import type { Profile } from "../api/types";
import { errorProps, FormField } from "../forms/FormField";
import { LineListInput } from "../forms/LineListInput";
import { LabelledNumberField } from "../forms/NumberField";
import { UrlInput } from "../forms/UrlInput";
import { textFieldClass } from "../forms/styles";
import { newProfileDefaults } from "../profile/defaults";
import { DetailSettingsCard, type ProfilePatch } from "../profile/DetailSettingsCard";
import { hostStored, withFollowedHosts, withStartUrl } from "../profile/fields";
import { validateProfile, type CheckedField, type FieldProblem } from "../profile/validation";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card } from "../ui/Card";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";

export function ProfileEditScreen({
  profileId,
  cancelTo,
}: {
  profileId: string | null;
  cancelTo: "home" | "profile-list";
}) {
  const navigate = useNavigate();
  const [form, setForm] = useState<Profile>(newProfileDefaults);
  const [loading, setLoading] = useState(profileId !== null);
  const [saving, setSaving] = useState(false);
  const [problems, setProblems] = useState<FieldProblem[]>([]);
  const [banner, setBanner] = useState<string | null>(null);
  // The back end's word that the name is taken, shown at the name until it is changed.
  const [nameTaken, setNameTaken] = useState<string | undefined>(undefined);
  const [manualHosts, setManualHosts] = useState(false);
  const saveButton = useRef<HTMLButtonElement>(null);
  const ids = useId();
  const id = (field: CheckedField | "memo" | "mode" | "depth") => `${ids}-${field}`;

  useEffect(() => {
    if (profileId === null) return;
    getProfile(profileId)
      .then(
        (loaded) => {
          // Hosts that were never set (a sitemap profile made before it had the field) start from its address.
          const manual = loaded.crawl.allow_hosts.length > 0;
          setForm(withFollowedHosts(loaded, manual));
          setManualHosts(manual);
        },
        () => setBanner("プロファイルの読み込みに失敗しました"),
      )
      .finally(() => setLoading(false));
  }, [profileId]);

  const patch: ProfilePatch = (section, changes) =>
    setForm((p) => ({ ...p, [section]: { ...p[section], ...changes } }));

  async function save() {
    const found = validateProfile(form);
    setProblems(found);
    if (found.length > 0) {
      // The first wrong field takes the focus; its message describes it.
      document.getElementById(id(found[0]!.field))?.focus();
      return;
    }
    setSaving(true);
    try {
      await saveProfile(form);
      navigate({ name: "profile-list" });
    } catch (err) {
      const message = failureText(err, "保存に失敗しました");
      flushSync(() => {
        setBanner(message);
        setSaving(false);
        // A name in use is the one conflict a save meets: the name field says so and takes the focus.
        if (isIpcError(err, "CONFLICT")) setNameTaken(message);
      });
      if (isIpcError(err, "CONFLICT")) document.getElementById(id("profile_name"))?.focus();
      else saveButton.current?.focus();
    }
  }

  const title = profileId !== null ? "プロファイル編集" : "プロファイル新規作成";
  const back = { name: cancelTo } as const;

  if (loading) {
    return (
      <PageFrame title={title} backTo={back}>
        <LoadingText />
      </PageFrame>
    );
  }

  const problemOf = (field: CheckedField) =>
    problems.find((p) => p.field === field)?.message ?? (field === "profile_name" ? nameTaken : undefined);
  /** The label, the error and the control's attributes of one required field. */
  const required = (field: CheckedField) => ({
    field: { htmlFor: id(field), required: true, error: problemOf(field) },
    control: { id: id(field), "aria-required": true, ...errorProps(id(field), problemOf(field)) },
  });
  const name = required("profile_name");
  const start = required("start_url");
  const hosts = required("allow_hosts");
  const sitemap = required("sitemap_url");
  // One list of hosts serves both modes; it follows the mode's address until the user sets it.
  const hostsField = (
    <FormField
      label="内部ホスト"
      hint={
        form.mode === "sitemap"
          ? "自サイトとして扱うホスト名。ほかのホストのURLは外部として数えます。sitemap.xml URLから自動入力されます。"
          : "クロール対象として許可するホスト名。起点URLから自動入力されます。"
      }
      {...hosts.field}
    >
      <LineListInput
        {...hosts.control}
        placeholder={"example.com\n（複数ある場合は1行1ホスト）"}
        value={form.crawl.allow_hosts}
        normalizeItem={hostStored}
        onChange={(list) => setForm((p) => ({ ...p, crawl: { ...p.crawl, allow_hosts: list } }))}
        onLeave={() => setManualHosts(true)}
      />
    </FormField>
  );

  return (
    <PageFrame title={title} backTo={back}>
      <MessageBanner message={banner} onClose={() => setBanner(null)} />

      {problems.length > 0 && (
        <div role="alert" className="rounded-lg border border-red-300 bg-red-50 px-5 py-4">
          <p className="text-sm font-medium text-red-800">入力内容を確認してください</p>
          <ul className="mt-2 list-disc space-y-0.5 pl-5 text-sm text-red-700">
            {problems.map((p) => (
              <li key={p.message}>{p.message}</li>
            ))}
          </ul>
        </div>
      )}

      <Card className="flex flex-col gap-5">
        <FormField label="プロファイル名" {...name.field}>
          <input
            {...name.control}
            type="text"
            className={textFieldClass}
            placeholder="例: 本番サイト"
            value={form.profile_name}
            onChange={(e) => {
              setNameTaken(undefined);
              setForm((p) => ({ ...p, profile_name: e.target.value }));
            }}
          />
        </FormField>
        <FormField label="メモ" htmlFor={id("memo")}>
          <input
            id={id("memo")}
            type="text"
            className={textFieldClass}
            placeholder="任意のメモ"
            value={form.memo}
            onChange={(e) => setForm((p) => ({ ...p, memo: e.target.value }))}
          />
        </FormField>
        <FormField
          label="モード"
          required
          htmlFor={id("mode")}
          hint="クロール: 起点URLから辿ってリンクを順次検査します。サイトマップ: sitemap.xml に記載されたURLを一括で検査します。"
        >
          <select
            id={id("mode")}
            className={`${textFieldClass} max-w-xs`}
            value={form.mode}
            onChange={(e) => setForm((p) => withFollowedHosts({ ...p, mode: e.target.value }, manualHosts))}
          >
            <option value="crawl">クロール</option>
            <option value="sitemap">サイトマップ</option>
          </select>
        </FormField>

        <hr className="border-gray-200" />

        {form.mode === "crawl" && (
          <>
            <FormField label="起点URL" {...start.field}>
              <UrlInput
                {...start.control}
                value={form.crawl.start_urls[0] ?? ""}
                onChange={(url) => setForm((p) => withStartUrl(p, url, manualHosts))}
              />
            </FormField>
            {hostsField}
            <div className="flex flex-wrap gap-x-8 gap-y-4">
              <FormField
                label="最大深度"
                htmlFor={id("depth")}
                hint="起点ページから何段先のリンクまで辿るか。1: 起点ページとそのリンク先をチェックします。2: リンク先のページのリンク先までチェックします。"
              >
                <select
                  id={id("depth")}
                  className={`${textFieldClass} w-auto`}
                  // Every value but 1 crawls two levels deep.
                  value={form.crawl.max_depth === 1 ? "1" : "2"}
                  onChange={(e) => setForm((p) => ({ ...p, crawl: { ...p.crawl, max_depth: Number(e.target.value) } }))}
                >
                  <option value="1">1（起点ページのリンク先まで）</option>
                  <option value="2">2（リンク先のページのリンク先まで）</option>
                </select>
              </FormField>
              <MaxPagesField
                value={form.crawl.max_pages}
                onChange={(n) => setForm((p) => ({ ...p, crawl: { ...p.crawl, max_pages: n } }))}
              />
              <MaxLinksField form={form} onChange={(n) => patch("check", { max_links_per_page: n })} />
            </div>
          </>
        )}

        {form.mode === "sitemap" && (
          <>
            <FormField label="sitemap.xml URL" {...sitemap.field}>
              <UrlInput
                {...sitemap.control}
                placeholder="https://example.com/sitemap.xml"
                value={form.sitemap.sitemap_url}
                onChange={(url) =>
                  setForm((p) => withFollowedHosts({ ...p, sitemap: { ...p.sitemap, sitemap_url: url } }, manualHosts))
                }
              />
            </FormField>
            {hostsField}
            <div className="flex flex-wrap gap-x-8 gap-y-4">
              <MaxPagesField
                value={form.sitemap.max_pages}
                onChange={(n) => setForm((p) => ({ ...p, sitemap: { ...p.sitemap, max_pages: n } }))}
              />
              <MaxLinksField form={form} onChange={(n) => patch("check", { max_links_per_page: n })} />
            </div>
          </>
        )}
      </Card>

      <DetailSettingsCard form={form} patch={patch} />

      <div className="flex justify-end gap-2 pb-4">
        <Button onClick={() => navigate(back)}>キャンセル</Button>
        <Button ref={saveButton} variant="primary" disabled={saving} onClick={save} className="min-w-24">
          {saving ? "保存中..." : "保存"}
        </Button>
      </div>
    </PageFrame>
  );
}

function MaxPagesField({ value, onChange }: { value: number; onChange: (n: number) => void }) {
  return (
    <LabelledNumberField
      label="最大ページ数"
      hint="1回の実行でチェックするURLの上限です（ページと、画像などのリソースを合わせた件数）。"
      min={1}
      value={value}
      onChange={onChange}
    />
  );
}

function MaxLinksField({ form, onChange }: { form: Profile; onChange: (n: number) => void }) {
  return (
    <LabelledNumberField
      label="1ページあたりの最大リンク数"
      hint="1つのページから取り出すリンクの上限です（ページへのリンクと、画像などのリソースへのリンクのそれぞれに適用）。"
      min={1}
      value={form.check.max_links_per_page}
      onChange={onChange}
    />
  );
}
