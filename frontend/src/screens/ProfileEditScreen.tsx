import { useEffect, useId, useState, type ReactNode } from "react";
import { getProfile, isIpcError, saveProfile, selectOutputFolder } from "../api/commands";
import type { Profile } from "../api/types";
import { CheckboxField } from "../forms/CheckboxField";
import { CommaListInput } from "../forms/CommaListInput";
import { FormField } from "../forms/FormField";
import { LineListInput } from "../forms/LineListInput";
import { LabelledNumberField } from "../forms/NumberField";
import { UrlInput } from "../forms/UrlInput";
import { textFieldClass } from "../forms/styles";
import { newProfileDefaults } from "../profile/defaults";
import { extensionDisplay, extensionStored, withStartUrl } from "../profile/fields";
import { validateProfile } from "../profile/validation";
import { PageFrame } from "../shell/PageFrame";
import { useNavigate } from "../shell/navigation";
import { Button } from "../ui/Button";
import { Card, SectionHeading } from "../ui/Card";
import { LoadingText } from "../ui/LoadingText";
import { MessageBanner } from "../ui/MessageBanner";

type Section = "crawl" | "sitemap" | "exclude" | "check" | "request" | "output";

const checkFlags: {
  key: "external_links" | "non_html_resources" | "respect_robots" | "stop_on_blocked";
  label: string;
  hint?: string;
}[] = [
  {
    key: "external_links",
    label: "外部リンクをチェックする",
    hint: "外部サイトへのリンクに対して HTTP 疎通確認（ステータスコード取得）を行います。外部サイトの内部はクロールしません。",
  },
  { key: "non_html_resources", label: "非HTMLリソースをチェックする（画像・PDF等）" },
  {
    key: "respect_robots",
    label: "robots.txt を尊重する",
    hint: "robots.txt の Disallow 設定を尊重し、クロール対象から除外します。Crawl-delay の指定がある場合はリクエスト間隔にも反映されます。",
  },
  { key: "stop_on_blocked", label: "blocked 検知時に自動停止する" },
];

function scrollToTop() {
  window.scrollTo({ top: 0, behavior: "smooth" });
}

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
  const [choosingFolder, setChoosingFolder] = useState(false);
  const [messages, setMessages] = useState<string[]>([]);
  const [banner, setBanner] = useState<string | null>(null);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [manualHosts, setManualHosts] = useState(false);
  const ids = useId();

  useEffect(() => {
    if (profileId === null) return;
    getProfile(profileId)
      .then(
        (loaded) => {
          setForm(loaded);
          if (loaded.crawl.allow_hosts.length > 0) setManualHosts(true);
        },
        () => setBanner("プロファイルの読み込みに失敗しました"),
      )
      .finally(() => setLoading(false));
  }, [profileId]);

  function patch<S extends Section>(section: S, changes: Partial<Profile[S]>) {
    setForm((p) => ({ ...p, [section]: { ...p[section], ...changes } }));
  }

  async function chooseFolder() {
    setChoosingFolder(true);
    try {
      const folder = await selectOutputFolder();
      if (folder !== undefined) patch("output", { output_dir: folder });
    } catch {
      setBanner("フォルダの選択に失敗しました");
    } finally {
      setChoosingFolder(false);
    }
  }

  async function save() {
    const problems = validateProfile(form);
    if (problems.length > 0) {
      setMessages(problems);
      scrollToTop();
      return;
    }
    setMessages([]);
    setSaving(true);
    try {
      await saveProfile(form);
      navigate({ name: "profile-list" });
    } catch (err) {
      setBanner(isIpcError(err) ? err.message : "保存に失敗しました");
      setSaving(false);
      scrollToTop();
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

  const id = (name: string) => `${ids}-${name}`;

  return (
    <PageFrame title={title} backTo={back}>
      <MessageBanner message={banner} onClose={() => setBanner(null)} />

      {messages.length > 0 && (
        <div role="alert" className="rounded-lg border border-red-300 bg-red-50 px-5 py-4">
          <p className="text-sm font-medium text-red-800">入力内容を確認してください</p>
          <ul className="mt-2 list-disc space-y-0.5 pl-5 text-sm text-red-600">
            {messages.map((m) => (
              <li key={m}>{m}</li>
            ))}
          </ul>
        </div>
      )}

      <Card className="flex flex-col gap-5">
        <FormField label="プロファイル名" required htmlFor={id("name")}>
          <input
            id={id("name")}
            type="text"
            className={textFieldClass}
            placeholder="例: 本番サイト"
            value={form.profile_name}
            onChange={(e) => setForm((p) => ({ ...p, profile_name: e.target.value }))}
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
            onChange={(e) => setForm((p) => ({ ...p, mode: e.target.value }))}
          >
            <option value="crawl">クロールモード</option>
            <option value="sitemap">サイトマップモード</option>
          </select>
        </FormField>

        <hr className="border-gray-200" />

        {form.mode === "crawl" && (
          <>
            <FormField label="起点URL" required htmlFor={id("start")}>
              <UrlInput
                id={id("start")}
                value={form.crawl.start_urls[0] ?? ""}
                onChange={(url) => setForm((p) => withStartUrl(p, url, manualHosts))}
              />
            </FormField>
            <FormField
              label="内部ホスト（allow_hosts）"
              required
              htmlFor={id("hosts")}
              hint="クロール対象として許可するホスト名。起点URLから自動入力されます。"
            >
              <LineListInput
                id={id("hosts")}
                placeholder={"example.com\n（複数ある場合は1行1ホスト）"}
                value={form.crawl.allow_hosts}
                onChange={(hosts) => patch("crawl", { allow_hosts: hosts })}
                onLeave={() => setManualHosts(true)}
              />
            </FormField>
            <div className="flex flex-wrap gap-x-8 gap-y-4">
              <LabelledNumberField
                label="最大深度（maxDepth）"
                hint="0 = 起点URLのページのみチェック（リンクを辿らない）"
                min={0}
                value={form.crawl.max_depth}
                onChange={(n) => patch("crawl", { max_depth: n })}
              />
              <LabelledNumberField
                label="最大ページ数（maxPages）"
                min={1}
                value={form.crawl.max_pages}
                onChange={(n) => patch("crawl", { max_pages: n })}
              />
              <MaxLinksField form={form} onChange={(n) => patch("check", { max_links_per_page: n })} />
            </div>
          </>
        )}

        {form.mode === "sitemap" && (
          <>
            <FormField label="sitemap.xml URL" required htmlFor={id("sitemap")}>
              <UrlInput
                id={id("sitemap")}
                placeholder="https://example.com/sitemap.xml"
                value={form.sitemap.sitemap_url}
                onChange={(url) => patch("sitemap", { sitemap_url: url })}
              />
            </FormField>
            <div className="flex flex-wrap gap-x-8 gap-y-4">
              <LabelledNumberField
                label="最大ページ数（maxPages）"
                min={1}
                value={form.sitemap.max_pages}
                onChange={(n) => patch("sitemap", { max_pages: n })}
              />
              <MaxLinksField form={form} onChange={(n) => patch("check", { max_links_per_page: n })} />
            </div>
          </>
        )}
      </Card>

      <Card flush>
        <button
          type="button"
          aria-expanded={detailsOpen}
          onClick={() => setDetailsOpen((open) => !open)}
          className="flex w-full items-center justify-between rounded-lg px-5 py-4 text-left text-sm font-medium text-gray-700 hover:bg-gray-50"
        >
          <span>詳細設定（除外設定・実行設定・出力設定）</span>
          <span className="text-xs text-gray-500">{detailsOpen ? "▲ 閉じる" : "▼ 開く"}</span>
        </button>
        {detailsOpen && (
          <div className="flex flex-col gap-8 border-t border-gray-200 px-5 py-6">
            <DetailSection heading="除外設定">
              <FormField label="除外パス（前方一致）" htmlFor={id("paths")}>
                <LineListInput
                  id={id("paths")}
                  placeholder={"/admin\n/wp-login"}
                  value={form.exclude.paths}
                  onChange={(paths) => patch("exclude", { paths })}
                />
              </FormField>
              <FormField label="除外拡張子" htmlFor={id("ext")}>
                <CommaListInput
                  id={id("ext")}
                  placeholder="zip, exe, pdf"
                  value={form.exclude.extensions}
                  normalizeItem={extensionStored}
                  displayItem={extensionDisplay}
                  onChange={(extensions) => patch("exclude", { extensions })}
                />
              </FormField>
              <FormField label="除去するクエリキー" htmlFor={id("remove-keys")}>
                <CommaListInput
                  id={id("remove-keys")}
                  placeholder="utm_source, gclid, fbclid"
                  value={form.exclude.remove_query_keys}
                  onChange={(keys) => patch("exclude", { remove_query_keys: keys })}
                />
              </FormField>
              <FormField label="保持するクエリキー" htmlFor={id("keep-keys")}>
                <CommaListInput
                  id={id("keep-keys")}
                  placeholder="page, id, category"
                  value={form.exclude.keep_query_keys}
                  onChange={(keys) => patch("exclude", { keep_query_keys: keys })}
                />
              </FormField>
            </DetailSection>

            <DetailSection heading="実行設定">
              <div className="flex flex-wrap gap-x-8 gap-y-4">
                <LabelledNumberField
                  label="リクエスト間隔（秒）"
                  wide
                  integer={false}
                  min={0.5}
                  step={0.5}
                  value={form.request.interval_seconds}
                  onChange={(n) => patch("request", { interval_seconds: n })}
                />
                <LabelledNumberField
                  label="タイムアウト（秒）"
                  wide
                  min={1}
                  value={form.request.timeout_seconds}
                  onChange={(n) => patch("request", { timeout_seconds: n })}
                />
                <LabelledNumberField
                  label="リトライ回数"
                  min={0}
                  value={form.request.retries}
                  onChange={(n) => patch("request", { retries: n })}
                />
              </div>
              <div className="flex flex-col gap-2.5">
                {checkFlags.map(({ key, label, hint }) => (
                  <CheckboxField
                    key={key}
                    label={label}
                    hint={hint}
                    checked={form.check[key]}
                    onChange={(on) => patch("check", { [key]: on })}
                  />
                ))}
              </div>
            </DetailSection>

            <DetailSection heading="出力設定">
              <CheckboxField
                label="CSV 出力"
                checked={form.output.csv}
                onChange={(on) => patch("output", { csv: on })}
              />
              <FormField label="出力先フォルダ" htmlFor={id("outdir")}>
                <div className={`flex gap-2 ${form.output.csv ? "" : "pointer-events-none opacity-40"}`}>
                  <input
                    id={id("outdir")}
                    type="text"
                    className={textFieldClass}
                    placeholder="~/Downloads"
                    disabled={!form.output.csv}
                    value={form.output.output_dir}
                    onChange={(e) => patch("output", { output_dir: e.target.value })}
                  />
                  <Button disabled={!form.output.csv || choosingFolder} onClick={chooseFolder}>
                    参照...
                  </Button>
                </div>
                <p className="mt-2 text-xs text-gray-400">
                  ファイル名：<code className="font-mono">プロファイル名_YYYYMMDD.csv</code>
                  <span className="ml-3">同日重複時は </span>
                  <code className="font-mono">(1)</code>, <code className="font-mono">(2)</code> を付与
                </p>
              </FormField>
            </DetailSection>
          </div>
        )}
      </Card>

      <div className="flex justify-end gap-2 pb-4">
        <Button onClick={() => navigate(back)}>キャンセル</Button>
        <Button variant="primary" disabled={saving} onClick={save} className="min-w-24">
          {saving ? "保存中..." : "保存"}
        </Button>
      </div>
    </PageFrame>
  );
}

function MaxLinksField({ form, onChange }: { form: Profile; onChange: (n: number) => void }) {
  return (
    <LabelledNumberField
      label="最大リンク数 / ページ（maxLinksPerPage）"
      min={1}
      value={form.check.max_links_per_page}
      onChange={onChange}
    />
  );
}

function DetailSection({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-4">
      <SectionHeading>{heading}</SectionHeading>
      {children}
    </section>
  );
}
