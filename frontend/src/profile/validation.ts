import type { Profile } from "../api/types";

const sitemapEndings = [".xml", ".txt", ".gz"];

function sitemapProblem(raw: string): string | null {
  const text = raw.trim();
  if (text === "") return "sitemap.xml URLを入力してください";
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return "sitemap URLが正しい形式ではありません（例: https://example.com/sitemap.xml）";
  }
  const path = url.pathname;
  if (path === "" || path === "/") return "sitemap URLにパスを指定してください（例: /sitemap.xml）";
  const lower = path.toLowerCase();
  if (!sitemapEndings.some((ending) => lower.endsWith(ending))) {
    return "sitemap URLは .xml / .txt / .gz のいずれかで終わる必要があります";
  }
  return null;
}

/** The messages shown before saving, in their fixed order; empty when the profile may be saved. */
export function validateProfile(profile: Profile): string[] {
  const messages: string[] = [];
  if (profile.profile_name.trim() === "") messages.push("プロファイル名を入力してください");
  if (profile.mode === "crawl" && profile.crawl.start_urls.length === 0) messages.push("起点URLを入力してください");
  if (profile.mode === "sitemap") {
    const problem = sitemapProblem(profile.sitemap.sitemap_url);
    if (problem) messages.push(problem);
  }
  return messages;
}
