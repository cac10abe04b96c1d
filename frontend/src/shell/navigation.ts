import { createContext, useContext } from "react";
import type { ActiveRun, CheckSummary, RunHistory } from "../api/types";

export type ScreenState =
  | { name: "home" }
  | { name: "profile-list" }
  | { name: "profile-edit"; profileId: string | null; cancelTo?: "home" | "profile-list" }
  | {
      name: "running";
      runId: string;
      profileId: string;
      /** The run as the back end answered it when the page was loaded again during the run. */
      resumed?: ActiveRun;
    }
  | {
      name: "result";
      runId: string;
      savedFiles: string[];
      executionStatus?: string;
      stopReason?: string;
      /** Why a report file could not be written at the end of the run. */
      reportError?: string;
      /** What of the run could not be stored at its end, and why. */
      storeError?: string;
      blockedUrl?: string;
      profileId?: string;
      summary?: CheckSummary;
      /** The history row that the run was opened from; its screen's back link returns to the history. */
      historyRow?: RunHistory;
    }
  | { name: "history" };

/**
 * The result screen of a run as its history row opens it: with the row's files and status, its
 * back link returning to the history. Without a row (the history has none yet) only the run.
 */
export function resultFromHistory(
  runId: string,
  row: RunHistory | undefined,
): Extract<ScreenState, { name: "result" }> {
  return {
    name: "result",
    runId,
    savedFiles: row?.saved_files ?? [],
    executionStatus: row?.execution_status,
    historyRow: row,
  };
}

export type ScreenName = ScreenState["name"];
export type Navigate = (next: ScreenState) => void;

export const NavigationContext = createContext<Navigate | null>(null);

/** The one way to change screens; there is no stack, so every target is named explicitly. */
export function useNavigate(): Navigate {
  const navigate = useContext(NavigationContext);
  if (!navigate) throw new Error("useNavigate outside the application root");
  return navigate;
}
