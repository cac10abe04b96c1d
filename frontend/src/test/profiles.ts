import type { Profile, ProfileSummary } from "../api/types";
import { newProfileDefaults } from "../profile/defaults";

/** A stored profile: the new-profile defaults with an id, a name and the given changes. */
export function storedProfile(id: string, name: string, changes: Partial<Profile> = {}): Profile {
  return {
    ...newProfileDefaults(),
    id,
    profile_name: name,
    updated_at: "2026-03-14T09:05:07+09:00",
    sort_order: 1,
    ...changes,
  };
}

export function summaryOf(p: Profile): ProfileSummary {
  return {
    id: p.id,
    profile_name: p.profile_name,
    memo: p.memo,
    mode: p.mode,
    updated_at: p.updated_at ?? "",
    sort_order: p.sort_order ?? 0,
  };
}
