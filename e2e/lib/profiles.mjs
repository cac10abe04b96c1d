// Profiles that journeys store through the back end directly when the editor is not what they test.

/**
 * A complete crawl profile over a loopback site: no pause between requests, the site's host
 * allowed, reports into `outputDir`. `changes` replaces whole settings groups' keys.
 */
export function crawlProfile({ name, startUrl, outputDir, changes = {} }) {
  const profile = {
    id: "",
    profile_name: name,
    memo: "",
    mode: "crawl",
    crawl: { start_urls: [startUrl], allow_hosts: ["127.0.0.1"], max_depth: 1, max_pages: 60 },
    sitemap: { sitemap_url: "", max_pages: 60 },
    exclude: { paths: [], extensions: [".zip", ".exe"], remove_query_keys: [], keep_query_keys: [] },
    check: {
      external_links: true,
      non_html_resources: true,
      respect_robots: true,
      stop_on_blocked: false,
      max_links_per_page: 100,
    },
    request: { interval_seconds: 0, concurrency: 1, timeout_seconds: 10, retries: 0 },
    output: { csv: true, markdown: false, output_dir: outputDir, aggregate_problems: true, include_details: true },
  };
  for (const [group, values] of Object.entries(changes)) {
    profile[group] = typeof values === "object" && values !== null ? { ...profile[group], ...values } : values;
  }
  return profile;
}

/** Stores a crawl profile and answers it as stored (with its id). */
export function saveCrawlProfile(app, options) {
  return app.call("SaveProfile", crawlProfile({ outputDir: app.outputDir, ...options }));
}
