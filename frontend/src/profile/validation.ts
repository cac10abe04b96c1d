import type { Profile } from "../api/types";

/** The editor fields that a rule can find wrong, in the order the form shows them. */
export type CheckedField = "profile_name" | "start_url" | "sitemap_url" | "allow_hosts";

export interface FieldProblem {
  field: CheckedField;
  message: string;
}

const sitemapEndings = [".xml", ".txt", ".gz"];

/** The address as a run reads it, or null when it is none: a run skips such an address and checks nothing. */
function addressOf(text: string): URL | null {
  try {
    return new URL(text.trim());
  } catch {
    return null;
  }
}

function sitemapProblem(raw: string): string | null {
  if (raw.trim() === "") return "sitemap.xml URLを入力してください";
  const url = addressOf(raw);
  if (url === null) return "sitemap URLが正しい形式ではありません（例: https://example.com/sitemap.xml）";
  const path = url.pathname;
  if (path === "" || path === "/") return "sitemap URLにパスを指定してください（例: /sitemap.xml）";
  const lower = path.toLowerCase();
  if (!sitemapEndings.some((ending) => lower.endsWith(ending))) {
    return "sitemap URLは .xml / .txt / .gz のいずれかで終わる必要があります";
  }
  return null;
}

/** What keeps the profile from being saved, in the order of the form; empty when it may be saved. */
export function validateProfile(profile: Profile): FieldProblem[] {
  const problems: FieldProblem[] = [];
  const add = (field: CheckedField, message: string) => problems.push({ field, message });
  if (profile.profile_name.trim() === "") add("profile_name", "プロファイル名を入力してください");
  if (profile.mode === "sitemap") {
    const problem = sitemapProblem(profile.sitemap.sitemap_url);
    if (problem) add("sitemap_url", problem);
  } else if (profile.mode === "crawl") {
    if (profile.crawl.start_urls.length === 0) add("start_url", "起点URLを入力してください");
    else if (profile.crawl.start_urls.some((url) => addressOf(url) === null)) {
      add("start_url", "起点URLが正しい形式ではありません（例: https://example.com/）");
    }
  }
  // Both modes count the pages of these hosts as the site's own, and a crawl reads only them:
  // without any, a crawl checks nothing but the start URL and a sitemap's own 404s count as external.
  if ((profile.mode === "crawl" || profile.mode === "sitemap") && profile.crawl.allow_hosts.length === 0) {
    add("allow_hosts", "内部ホストを入力してください");
  }
  return problems;
}
