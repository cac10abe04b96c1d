import type { Profile } from "../api/types";

/** The form's content for a profile that was never saved. */
export function newProfileDefaults(): Profile {
  return {
    id: "",
    profile_name: "",
    memo: "",
    mode: "crawl",
    crawl: { start_urls: [], allow_hosts: [], max_depth: 1, max_pages: 60 },
    sitemap: { sitemap_url: "", max_pages: 60 },
    exclude: {
      paths: [],
      extensions: [".zip", ".exe"],
      remove_query_keys: ["utm_source", "utm_medium", "utm_campaign", "gclid", "fbclid"],
      keep_query_keys: ["page", "id", "category", "tag", "q"],
    },
    check: {
      external_links: true,
      non_html_resources: true,
      respect_robots: true,
      stop_on_blocked: true,
      max_links_per_page: 100,
    },
    request: { interval_seconds: 5, concurrency: 1, timeout_seconds: 10, retries: 0 },
    output: {
      csv: true,
      markdown: false,
      output_dir: "~/Downloads",
      aggregate_problems: true,
      include_details: true,
    },
  };
}
