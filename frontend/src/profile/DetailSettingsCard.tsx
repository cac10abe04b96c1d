import { useId, useState, type ReactNode } from "react";
import { failureText, selectOutputFolder } from "../api/commands";
import type { Profile } from "../api/types";
import { CheckboxField } from "../forms/CheckboxField";
import { CommaListInput } from "../forms/CommaListInput";
import { fieldErrorId, FormField } from "../forms/FormField";
import { LineListInput } from "../forms/LineListInput";
import { LabelledNumberField } from "../forms/NumberField";
import { textFieldClass } from "../forms/styles";
import { Button } from "../ui/Button";
import { Card, SectionHeading } from "../ui/Card";
import { extensionDisplay, extensionStored } from "./fields";

export type ProfilePatch = <S extends "exclude" | "check" | "request" | "output">(
  section: S,
  changes: Partial<Profile[S]>,
) => void;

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
    hint: "クロールモードでは、起点URLのサイトの robots.txt で禁止（Disallow）されたURLをチェックしません。Crawl-delay の指定は使わず、リクエスト間隔の設定に従います。",
  },
  { key: "stop_on_blocked", label: "アクセス拒否（403・429）を受けたら自動停止する" },
];

const commaFields: {
  key: "extensions" | "remove_query_keys" | "keep_query_keys";
  label: string;
  placeholder: string;
  normalizeItem?: (item: string) => string;
  displayItem?: (item: string) => string;
}[] = [
  {
    key: "extensions",
    label: "除外拡張子",
    placeholder: "zip, exe, pdf",
    normalizeItem: extensionStored,
    displayItem: extensionDisplay,
  },
  { key: "remove_query_keys", label: "除去するクエリキー", placeholder: "utm_source, gclid, fbclid" },
  { key: "keep_query_keys", label: "保持するクエリキー", placeholder: "page, id, category" },
];

/** The card of the settings most profiles keep as they are: exclusions, politeness, reports. */
export function DetailSettingsCard({ form, patch }: { form: Profile; patch: ProfilePatch }) {
  const [open, setOpen] = useState(false);
  const ids = useId();
  const id = (name: string) => `${ids}-${name}`;
  return (
    <Card flush>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((shown) => !shown)}
        className="flex w-full items-center justify-between rounded-lg px-5 py-4 text-left text-sm font-medium text-gray-700 hover:bg-gray-50"
      >
        <span>詳細設定（除外設定・実行設定・出力設定）</span>
        <span className="text-xs text-gray-600">{open ? "▲ 閉じる" : "▼ 開く"}</span>
      </button>
      {open && (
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
            {commaFields.map(({ key, label, placeholder, normalizeItem, displayItem }) => (
              <FormField key={key} label={label} htmlFor={id(key)}>
                <CommaListInput
                  id={id(key)}
                  placeholder={placeholder}
                  value={form.exclude[key]}
                  normalizeItem={normalizeItem}
                  displayItem={displayItem}
                  onChange={(list) => patch("exclude", { [key]: list })}
                />
              </FormField>
            ))}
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
            <CheckboxField label="CSV 出力" checked={form.output.csv} onChange={(on) => patch("output", { csv: on })} />
            <OutputFolderField
              id={id("outdir")}
              enabled={form.output.csv}
              folder={form.output.output_dir}
              onChange={(folder) => patch("output", { output_dir: folder })}
            />
          </DetailSection>
        </div>
      )}
    </Card>
  );
}

/**
 * The report folder: typed, or chosen with the system's folder dialog. When the dialog cannot
 * be shown (no display), the back end says what to do instead, and that is shown under the field.
 */
function OutputFolderField({
  id,
  enabled,
  folder,
  onChange,
}: {
  id: string;
  enabled: boolean;
  folder: string;
  onChange: (folder: string) => void;
}) {
  const [choosing, setChoosing] = useState(false);
  const [failure, setFailure] = useState<string | undefined>(undefined);

  async function choose() {
    setChoosing(true);
    try {
      const chosen = await selectOutputFolder();
      setFailure(undefined);
      if (chosen !== undefined) onChange(chosen);
    } catch (err) {
      setFailure(failureText(err, "フォルダの選択に失敗しました"));
    } finally {
      setChoosing(false);
    }
  }

  return (
    <FormField label="出力先フォルダ" htmlFor={id}>
      <div className={`flex gap-2 ${enabled ? "" : "pointer-events-none opacity-40"}`}>
        <input
          id={id}
          type="text"
          className={textFieldClass}
          placeholder="~/Downloads"
          disabled={!enabled}
          aria-describedby={failure ? fieldErrorId(id) : undefined}
          value={folder}
          onChange={(e) => {
            setFailure(undefined);
            onChange(e.target.value);
          }}
        />
        <Button disabled={!enabled || choosing} onClick={choose}>
          参照...
        </Button>
      </div>
      {failure && (
        <p id={fieldErrorId(id)} role="alert" className="mt-1 text-sm text-red-700">
          {failure}
        </p>
      )}
      <p className="mt-2 text-xs text-gray-600">
        ファイル名：<code className="font-mono">プロファイル名_YYYYMMDD.csv</code>
        <span className="ml-3">同日重複時は </span>
        <code className="font-mono">(1)</code>, <code className="font-mono">(2)</code> を付与
      </p>
    </FormField>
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
