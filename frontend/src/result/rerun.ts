import type { Profile } from "../api/types";

/** The path of an address as the browser's URL parser gives it (no query, no fragment), or null. */
export function pathOf(url: string): string | null {
  try {
    return new URL(url).pathname;
  } catch {
    return null;
  }
}

/**
 * Whether a path entry would exclude every page of the run: an entry applies on every host,
 * the start URL's too, and every path starts with "/".
 */
export function excludesEveryPage(path: string): boolean {
  return path === "/";
}

/** The profile with the path at the end of its excluded paths, unless it is there already. */
export function withExcludedPath(profile: Profile, path: string): Profile {
  if (profile.exclude.paths.includes(path)) return profile;
  return { ...profile, exclude: { ...profile.exclude, paths: [...profile.exclude.paths, path] } };
}
