// Records exchanged with the back end, under their JSON keys.

export type RunMode = "crawl" | "sitemap";

export interface CrawlConfig {
  start_urls: string[];
  allow_hosts: string[];
  max_depth: number;
  max_pages: number;
}

export interface SitemapConfig {
  sitemap_url: string;
  max_pages: number;
}

export interface ExcludeConfig {
  paths: string[];
  extensions: string[];
  remove_query_keys: string[];
  keep_query_keys: string[];
}

export interface CheckConfig {
  external_links: boolean;
  non_html_resources: boolean;
  respect_robots: boolean;
  stop_on_blocked: boolean;
  max_links_per_page: number;
}

export interface RequestConfig {
  interval_seconds: number;
  concurrency: number;
  timeout_seconds: number;
  retries: number;
}

export interface OutputConfig {
  csv: boolean;
  markdown: boolean;
  output_dir: string;
  aggregate_problems: boolean;
  include_details: boolean;
}

export interface Profile {
  id: string;
  profile_name: string;
  memo: string;
  // The back end stores any text here; only "sitemap" is special.
  mode: RunMode | string;
  crawl: CrawlConfig;
  sitemap: SitemapConfig;
  exclude: ExcludeConfig;
  check: CheckConfig;
  request: RequestConfig;
  output: OutputConfig;
  updated_at?: string;
  sort_order?: number;
}

export interface ProfileSummary {
  id: string;
  profile_name: string;
  memo: string;
  mode: string;
  updated_at: string;
  sort_order: number;
}

export type ExecutionStatus = "completed" | "limit_reached" | "stopped_manual" | "stopped_blocked" | "error";

export interface ErrorBreakdown {
  not_found: number;
  server_error: number;
  timeout: number;
  blocked: number;
}

export interface CheckSummary {
  run_id: string;
  profile_name: string;
  mode: string;
  start_url: string;
  started_at: string;
  finished_at: string;
  execution_status: string;
  stop_reason: string;
  total_checked: number;
  pages_checked: number;
  resources_checked: number;
  problem_urls_unique: number;
  links_found: number;
  links_found_unique: number;
  errors_internal: ErrorBreakdown;
  errors_external: ErrorBreakdown;
  blocked_url?: string;
  run_kind?: string;
}

export interface CheckResult {
  source_url: string;
  target_url: string;
  final_url: string;
  url_type: string;
  status_code: number;
  result: string;
  result_detail: string;
  depth: number;
  is_crawl_target: boolean;
  anchor_text: string;
}

/** A page that links to a checked URL, and the link's text there. */
export interface LinkReference {
  source_url: string;
  link_text: string;
}

/** One URL's references as GetReferences answers: `stored` is false for a run stored before references were kept. */
export interface ReferencePage {
  references: LinkReference[];
  total: number;
  stored: boolean;
}

export interface RunResultPage {
  results: CheckResult[];
  total: number;
  limit: number;
  has_more: boolean;
}

export interface RunHistory {
  run_id: string;
  profile_name: string;
  started_at: string;
  execution_status: string;
  problem_urls_unique: number;
  pages_checked: number;
  saved_files?: string[];
  /** Why the run stopped, or its error message; left out when it simply ended. */
  stop_reason?: string;
  /** "recheck" for a run that checked again only the problem URLs of an earlier run. */
  run_kind?: string;
}

export interface RunIDData {
  run_id: string;
}

export interface ProgressPayload {
  run_id: string;
  pages_checked: number;
  resources_checked: number;
  links_found: number;
  problem_urls: number;
  current_url: string;
}

/** The run under way, as GetActiveRun answers it: enough to show its running screen again. */
export interface ActiveRun {
  run_id: string;
  profile_id: string;
  profile_name: string;
  mode: string;
  started_at: string;
  /** The latest "run:progress" payload; left out before the first result. */
  progress?: ProgressPayload;
}

/** What could not be written at the end of a run; each key only when something failed. */
export interface EndWriteErrors {
  /** Why a report file could not be written (a full disk). */
  report_error?: string;
  /** What of the run could not be stored (its results, their link references, its history row) and why. */
  store_error?: string;
}

export interface CompletePayload extends EndWriteErrors {
  run_id: string;
  execution_status: string;
  summary: CheckSummary;
  saved_files: string[];
}

export interface StoppedPayload extends EndWriteErrors {
  run_id: string;
  execution_status: string;
  stop_reason: string;
  blocked_url?: string;
  summary: CheckSummary;
  saved_files: string[];
}

export interface ErrorPayload extends EndWriteErrors {
  run_id: string;
  execution_status: string;
  message: string;
  saved_files: string[];
}
