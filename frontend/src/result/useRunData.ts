// What the result screen loads besides the page it was given: every stored result, the
// history around the run with the previous run's results, and the profile's page limit.
import { useEffect, useState } from "react";
import { getProfile, getProfiles, getRunHistory } from "../api/commands";
import type { CheckResult, RunHistory } from "../api/types";
import { previousRunOf } from "./changes";
import { isProblem } from "./findings";
import { loadAllResults, resultsFailureText } from "./loadResults";
import type { HistoryRow } from "./optionalFields";
import { pageLimitOf } from "./runOutcome";

export interface RunResults {
  results: CheckResult[];
  total: number;
  /** No answer yet. */
  waiting: boolean;
  /** Every stored result is here. */
  done: boolean;
  /** The read failed: `failure` says so to the user. */
  failed: boolean;
  failure?: string;
}

/** Every stored result of the run, growing page by page while they arrive. */
export function useRunResults(runId: string): RunResults {
  const [state, setState] = useState<Omit<RunResults, "failed">>({ results: [], total: 0, waiting: true, done: false });
  useEffect(() => {
    let left = false;
    loadAllResults(
      runId,
      ({ results, total, done }) => {
        if (!left) setState({ results, total, done, waiting: false });
      },
      () => left,
    ).catch((error: unknown) => {
      if (!left) setState((state) => ({ ...state, waiting: false, done: false, failure: resultsFailureText(error) }));
    });
    return () => {
      left = true;
    };
  }, [runId]);
  return { ...state, failed: state.failure !== undefined };
}

export interface RunNeighbours {
  /** The run's own history row, once the history is read (a run that just ended has one too). */
  own?: HistoryRow;
  /** The profile's previous run: undefined while unknown, null when there is none. */
  previous?: RunHistory | null;
  /** That run's problems, once every stored result is read: all that the comparison needs. */
  previousProblems?: CheckResult[];
  /** The history or the previous run's results could not be read. */
  failed: boolean;
}

/**
 * The run's history row and the profile's previous run with its problems. The previous
 * results are asked for once `ready` (this run's first page is shown), so that they do not
 * hold up what the user sees first, and then beside this run's remaining pages.
 */
export function useRunNeighbours(runId: string, profileName: string | undefined, ready: boolean): RunNeighbours {
  const [history, setHistory] = useState<RunHistory[] | null>(null);
  const [state, setState] = useState<RunNeighbours>({ failed: false });

  useEffect(() => {
    let left = false;
    getRunHistory().then(
      (rows) => !left && setHistory(rows),
      () => !left && setState((s) => ({ ...s, previous: null, failed: true })),
    );
    return () => {
      left = true;
    };
  }, [runId]);

  useEffect(() => {
    if (!history) return;
    const own = history.find((row) => row.run_id === runId);
    const name = profileName ?? own?.profile_name;
    setState((s) => ({ ...s, own, previous: name === undefined ? null : previousRunOf(history, runId, name) }));
  }, [history, runId, profileName]);

  const previousId = state.previous?.run_id;
  useEffect(() => {
    if (!ready || previousId === undefined) return;
    let left = false;
    loadAllResults(
      previousId,
      () => {},
      () => left,
      isProblem,
    ).then(
      ({ results, done }) => !left && done && setState((s) => ({ ...s, previousProblems: results })),
      () => !left && setState((s) => ({ ...s, failed: true })),
    );
    return () => {
      left = true;
    };
  }, [ready, previousId]);

  return state;
}

/** The run's profile: its id when known, else the profile of that name (names are unique); null when gone. */
export async function findProfileId(
  profileId: string | undefined,
  profileName: string | undefined,
): Promise<string | null> {
  if (profileId !== undefined) return profileId;
  if (profileName === undefined) return null;
  return (await getProfiles()).find((p) => p.profile_name === profileName)?.id ?? null;
}

/**
 * The page limit that the run's profile sets, looked up by id or else by name (names are
 * unique); null while unknown, when the profile is gone, or when `wanted` is false. The run's
 * own limit is not stored and the profile's may have been changed since: a limit below the
 * run's page count, or with that count unknown, is not the run's and gives null too.
 */
export function usePageLimit(
  wanted: boolean,
  profileId: string | undefined,
  profileName: string | undefined,
  pagesChecked: number | undefined,
) {
  const [limit, setLimit] = useState<number | null>(null);
  useEffect(() => {
    if (!wanted || (profileId === undefined && profileName === undefined)) return;
    let left = false;
    findProfileId(profileId, profileName)
      .then((id) => (id === null ? null : getProfile(id)))
      .then((profile) => !left && profile && setLimit(pageLimitOf(profile)))
      .catch(() => {});
    return () => {
      left = true;
    };
  }, [wanted, profileId, profileName]);
  return limit !== null && pagesChecked !== undefined && pagesChecked <= limit ? limit : null;
}
