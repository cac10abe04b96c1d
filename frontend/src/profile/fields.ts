import type { Profile } from "../api/types";

/** The address a run of the profile starts from: the sitemap, or the first start URL. */
export function targetUrlOf(profile: Profile | null): string {
  if (!profile) return "";
  if (profile.mode === "sitemap") return profile.sitemap.sitemap_url;
  return profile.crawl.start_urls[0] ?? "";
}

/** Extensions are kept with their dot (".zip") and shown without it ("zip"). */
export function extensionDisplay(item: string): string {
  return item.startsWith(".") ? item.slice(1) : item;
}

export function extensionStored(item: string): string {
  return item.startsWith(".") ? item : "." + item;
}

/** A host is compared with a page's host name as it stands: blanks around it would match no page. */
export function hostStored(line: string): string {
  return line.trim();
}

/** Host names of the given URLs in the parser's normal form, each once, in first-seen order. */
export function hostsOf(urls: string[]): string[] {
  const hosts: string[] = [];
  for (const url of urls) {
    let host: string;
    try {
      host = new URL(url).hostname;
    } catch {
      continue;
    }
    if (host !== "" && !hosts.includes(host)) hosts.push(host);
  }
  return hosts;
}

/**
 * The profile with its hosts following the address that a run of it starts from (the start
 * URL, or the sitemap), unless the user has set the hosts.
 */
export function withFollowedHosts(profile: Profile, manualHosts: boolean): Profile {
  if (manualHosts) return profile;
  return { ...profile, crawl: { ...profile.crawl, allow_hosts: hostsOf([targetUrlOf(profile)]) } };
}

/** The profile after the user entered a start URL: a single start URL (or none). */
export function withStartUrl(profile: Profile, url: string, manualHosts: boolean): Profile {
  const startUrls = url === "" ? [] : [url];
  return withFollowedHosts({ ...profile, crawl: { ...profile.crawl, start_urls: startUrls } }, manualHosts);
}
