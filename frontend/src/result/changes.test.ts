import { describe, expect, it } from "vitest";
import type { RunHistory } from "../api/types";
import { checkResult } from "../test/results";
import { compareRuns, previousRunOf } from "./changes";

const at = (path: string) => `https://a.example${path}`;

function historyRow(runId: string, profileName: string): RunHistory {
  return {
    run_id: runId,
    profile_name: profileName,
    started_at: "2026-03-14T09:05:07+09:00",
    execution_status: "completed",
    problem_urls_unique: 0,
    pages_checked: 0,
  };
}

describe("the previous run of a profile", () => {
  // Newest first, as the history comes.
  const history = [
    historyRow("r4", "本番"),
    historyRow("r3", "検証"),
    historyRow("r2", "本番"),
    historyRow("r1", "本番"),
  ];

  it.each([
    ["the next older run of the same profile", "r4", "本番", "r2"],
    ["the next older one only, not the oldest", "r2", "本番", "r1"],
    ["nothing for a profile's first run", "r3", "検証", null],
    ["nothing for the oldest run", "r1", "本番", null],
    ["nothing when the run has no row", "r9", "本番", null],
  ])("is %s", (_case, runId, profileName, expected) => {
    expect(previousRunOf(history, runId, profileName)?.run_id ?? null).toBe(expected);
  });
});

describe("comparing two runs", () => {
  const previous = [
    checkResult(at("/"), "ok", "200"),
    checkResult(at("/kept"), "404", "404"),
    checkResult(at("/fixed"), "404", "404"),
    checkResult(at("/changed"), "404", "410"),
    checkResult(at("/dropped"), "timeout", "timeout"),
    checkResult(at("/fixed"), "404", "404", { source_url: at("/other") }),
  ];
  const current = [
    checkResult(at("/"), "ok", "200"),
    checkResult(at("/kept"), "404", "404", { source_url: at("/elsewhere") }),
    checkResult(at("/fixed"), "ok", "200"),
    checkResult(at("/changed"), "5xx", "500"),
    checkResult(at("/fresh"), "blocked", "blocked (403)"),
    checkResult(at("/fresh"), "blocked", "blocked (403)", { source_url: at("/other") }),
  ];
  const changes = compareRuns(current, previous);

  it("marks a problem new unless the same URL had the same label before, wherever it was linked", () => {
    expect(current.map(changes.isNew)).toEqual([false, false, false, true, true, true]);
    expect(changes.newCount).toBe(3);
  });

  it("lists each problem that is gone once, with what this run found at that URL", () => {
    expect(changes.resolved.map(({ before, now }) => [before.target_url, before.result, now?.result ?? null])).toEqual([
      [at("/fixed"), "404", "ok"],
      [at("/changed"), "404", "5xx"],
      [at("/dropped"), "timeout", null],
    ]);
  });

  it("finds everything new against a run without problems and nothing resolved", () => {
    const fresh = compareRuns(current, [checkResult(at("/"), "ok", "200")]);
    expect(fresh.newCount).toBe(4);
    expect(fresh.resolved).toEqual([]);
  });
});
