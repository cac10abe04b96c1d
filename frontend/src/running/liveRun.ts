// What the running screen makes of a run's events: the problems found so far, what the
// run is doing between two events, and its progress against the profile's limit.
import type { Profile, ProgressPayload } from "../api/types";

/** The check that a progress event reports, when the back end sends it along (older ones do not). */
export interface ReportedCheck {
  target_url: string;
  source_url?: string;
  result: string;
  result_detail?: string;
}

export type LiveProgress = ProgressPayload & { result?: ReportedCheck };

export interface LiveProblem {
  url: string;
  /** The result label and detail, known only when the event carried the check. */
  result?: string;
  detail?: string;
  source?: string;
}

/**
 * The problems after one more progress event. Each event counts exactly one check, so a
 * grown problem count means that the event's URL was a problem. Events caught before the
 * screen was shown arrive as one, so the list may hold fewer entries than the count.
 */
export function problemsAfter(problems: LiveProblem[], previousCount: number, event: LiveProgress): LiveProblem[] {
  if (event.problem_urls <= previousCount || event.current_url === "") return problems;
  const check = event.result;
  const problem: LiveProblem = check
    ? { url: event.current_url, result: check.result, detail: check.result_detail, source: check.source_url }
    : { url: event.current_url };
  return [...problems, problem];
}

/** The number of checks after which the run ends as "上限到達": the mode's page limit, 10000 when it is below 1. */
export function checkLimitOf(profile: Profile): number {
  const limit = profile.mode === "sitemap" ? profile.sitemap.max_pages : profile.crawl.max_pages;
  return limit < 1 ? 10000 : limit;
}

export type Activity =
  | { phase: "starting" }
  | { phase: "checking"; url: string | null; lastUrl: string }
  | { phase: "waiting"; seconds: number; lastUrl: string };

export interface ActivityClock {
  /** The newest progress event: its URL and when it came (ms), or null before the first. */
  lastCheck: { url: string; at: number } | null;
  /** The URL that the back end said it is fetching now, after the newest progress event. */
  checkingUrl: string | null;
  /** The profile's pause between two requests, in seconds (0 when unknown). */
  intervalSeconds: number;
}

/**
 * What the run is doing now. After each check the engine pauses for the profile's interval,
 * then requests the next URL; a URL is shown as being checked only when the back end named
 * it, never the one that is finished.
 */
export function activityAt(clock: ActivityClock, now: number): Activity {
  const { lastCheck, checkingUrl, intervalSeconds } = clock;
  if (checkingUrl !== null) return { phase: "checking", url: checkingUrl, lastUrl: lastCheck?.url ?? "" };
  if (!lastCheck) return { phase: "starting" };
  // The clock ticks once a second, so it may still read a time from before the newest check.
  const left = lastCheck.at + intervalSeconds * 1000 - Math.max(now, lastCheck.at);
  if (left > 0) return { phase: "waiting", seconds: Math.ceil(left / 1000), lastUrl: lastCheck.url };
  return { phase: "checking", url: null, lastUrl: lastCheck.url };
}

/** 0:05, 12:34, 1:02:03. */
export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const seconds = String(total % 60).padStart(2, "0");
  const minutes = Math.floor(total / 60) % 60;
  const hours = Math.floor(total / 3600);
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, "0")}:${seconds}` : `${minutes}:${seconds}`;
}
