// Finds out that a run has ended though its end event never came: the browser mode's event
// stream can drop and open again, and what the back end sent meanwhile is not sent again.
import { useCallback, useEffect, useRef } from "react";
import { getActiveRun, getRunHistory } from "../api/commands";
import type { RunHistory } from "../api/types";
import { onEventsReopened } from "../bridge";

/** How long the run may stay silent before the back end is asked whether it is still under way. */
export const silenceBeforeAskingMs = 5000;

/**
 * Asks the back end whether the run `runId` is still under way after each silence of a few
 * seconds, and at once when the events open again after a drop. Once it is not, calls
 * `ended` (once) with the run's history row, undefined when the history has none.
 * Returns the function to call on each event of the run.
 */
export function useLostEndCheck(runId: string, ended: (row: RunHistory | undefined) => void): () => void {
  const lastHeard = useRef(Date.now());
  const endedRef = useRef(ended);
  useEffect(() => {
    endedRef.current = ended;
  });

  useEffect(() => {
    let done = false;
    let asking = false;
    async function ask() {
      if (asking || done) return;
      asking = true;
      try {
        if ((await getActiveRun())?.run_id === runId) return;
        const row = (await getRunHistory()).find((r) => r.run_id === runId);
        if (done) return;
        done = true;
        endedRef.current(row);
      } catch {
        // Asked again after the next silence.
      } finally {
        asking = false;
      }
    }
    const timer = setInterval(() => {
      if (Date.now() - lastHeard.current >= silenceBeforeAskingMs) void ask();
    }, silenceBeforeAskingMs);
    const stopListening = onEventsReopened(() => void ask());
    return () => {
      done = true;
      clearInterval(timer);
      stopListening();
    };
  }, [runId]);

  return useCallback(() => {
    lastHeard.current = Date.now();
  }, []);
}
