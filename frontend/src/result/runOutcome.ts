// How a run ended, in the terms that the result screen shows.
import type { Profile } from "../api/types";

/** A run that ended by itself: everything checked, or the page limit reached. */
export function endedNormally(status: string | undefined): boolean {
  return status === "completed" || status === "limit_reached";
}

/** What the result screen read of a run's stored results. */
export interface LoadedCounts {
  results: number;
  problems: number;
  /** Every stored result was read. */
  allLoaded: boolean;
}

/**
 * A run that ended by itself with no stored result checked nothing: its start URL was
 * excluded, or robots.txt forbids it. It says nothing about the site.
 */
export function checkedNothing(status: string | undefined, { results, allLoaded }: LoadedCounts): boolean {
  return endedNormally(status) && allLoaded && results === 0;
}

/**
 * The all-clear may be claimed only when the run ended normally, checked something, and every
 * stored result was read without a problem among them: a stopped or failed run did not check
 * everything.
 */
export function isAllClear(status: string | undefined, { results, problems, allLoaded }: LoadedCounts): boolean {
  return endedNormally(status) && allLoaded && results > 0 && problems === 0;
}

/** The page limit that a run of the profile works to: a setting below 1 means 10,000. */
export function pageLimitOf(profile: Pick<Profile, "mode" | "crawl" | "sitemap">): number {
  const limit = profile.mode === "sitemap" ? profile.sitemap.max_pages : profile.crawl.max_pages;
  return Number.isInteger(limit) && limit >= 1 ? limit : 10000;
}
