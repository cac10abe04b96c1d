import { describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../test/fakeBridge";
import { findActiveRun, PendingRunEvents, RunEventSubscription, startRun } from "./runEvents";

function handlers() {
  return { progress: vi.fn(), complete: vi.fn(), stopped: vi.fn(), error: vi.fn(), checking: vi.fn() };
}

describe("RunEventSubscription", () => {
  it("passes each event of its own run to the matching handler and ignores other runs", () => {
    const bridge = FakeBridge.install();
    const h = handlers();
    new RunEventSubscription("r1", h);
    bridge.emit("run:progress", { run_id: "r0", pages_checked: 9 });
    bridge.emit("run:progress", { run_id: "r1", pages_checked: 1 });
    bridge.emit("run:stopped", { run_id: "r1", execution_status: "stopped_manual" });
    bridge.emit("run:complete", { run_id: "other" });
    bridge.emit("run:error", { run_id: "r1", saved_files: [] });
    bridge.emit("run:checking", { run_id: "r0", url: "https://a.example/0" });
    bridge.emit("run:checking", { run_id: "r1", url: "https://a.example/1" });
    expect(h.progress.mock.calls).toEqual([[{ run_id: "r1", pages_checked: 1 }]]);
    expect(h.checking.mock.calls).toEqual([[{ run_id: "r1", url: "https://a.example/1" }]]);
    expect(h.stopped).toHaveBeenCalledTimes(1);
    expect(h.complete).not.toHaveBeenCalled();
    expect(h.error).toHaveBeenCalledTimes(1);
  });

  it("delivers nothing after it was closed", () => {
    const bridge = FakeBridge.install();
    const h = handlers();
    new RunEventSubscription("r1", h).close();
    for (const name of ["run:progress", "run:complete", "run:stopped", "run:error", "run:checking"])
      bridge.emit(name, { run_id: "r1" });
    expect([h.progress, h.complete, h.stopped, h.error, h.checking].map((f) => f.mock.calls.length)).toEqual([
      0, 0, 0, 0, 0,
    ]);
  });
});

describe("events of a run that is being started", () => {
  it("keeps the newest progress and the end of each run until the running screen takes them over", () => {
    const bridge = FakeBridge.install();
    const pending = new PendingRunEvents();
    pending.hold();
    bridge.emit("run:progress", { run_id: "r1", pages_checked: 1 });
    bridge.emit("run:progress", { run_id: "old", pages_checked: 7 });
    bridge.emit("run:progress", { run_id: "r1", pages_checked: 2 });
    bridge.emit("run:complete", { run_id: "r1", execution_status: "completed" });
    expect(pending.takeOver("r1")).toEqual([
      { name: "run:progress", payload: { run_id: "r1", pages_checked: 2 } },
      { name: "run:complete", payload: { run_id: "r1", execution_status: "completed" } },
    ]);
    // Taken over once: later events belong to the screen's own subscription.
    bridge.emit("run:stopped", { run_id: "r1" });
    expect(pending.takeOver("r1")).toEqual([]);
  });

  it("keeps nothing once every hold is given up", () => {
    const bridge = FakeBridge.install();
    const pending = new PendingRunEvents();
    const release = pending.hold();
    bridge.emit("run:progress", { run_id: "r1" });
    release();
    bridge.emit("run:complete", { run_id: "r1" });
    expect(pending.takeOver("r1")).toEqual([]);
  });

  it("replays taken-over events to a subscription of the same run only", () => {
    FakeBridge.install();
    const h = handlers();
    const subscription = new RunEventSubscription("r1", h);
    subscription.replay([
      { name: "run:progress", payload: { run_id: "r1", pages_checked: 3 } },
      { name: "run:error", payload: { run_id: "r2" } },
      { name: "run:error", payload: { run_id: "r1", saved_files: [] } },
    ]);
    expect(h.progress).toHaveBeenCalledWith({ run_id: "r1", pages_checked: 3 });
    expect(h.error.mock.calls).toEqual([[{ run_id: "r1", saved_files: [] }]]);
  });
});

describe("startRun", () => {
  it.each([
    ["sitemap", "StartSitemap"],
    ["crawl", "StartCrawl"],
    ["", "StartCrawl"],
  ])("a profile in mode %j starts with %s", async (mode, command) => {
    const bridge = FakeBridge.install()
      .answer("StartCrawl", { data: { run_id: "c" } })
      .answer("StartSitemap", { data: { run_id: "s" } });
    await startRun("p1", mode, new PendingRunEvents());
    expect(bridge.calls).toEqual([{ method: command, args: ["p1"] }]);
  });

  it("catches the events that arrive before the start command has answered", async () => {
    const bridge = FakeBridge.install().answer("StartCrawl", () => {
      bridge.emit("run:complete", { run_id: "fast", execution_status: "completed" });
      return { data: { run_id: "fast" } };
    });
    const pending = new PendingRunEvents();
    const runId = await startRun("p1", "crawl", pending);
    expect(pending.takeOver(runId).map((e) => e.name)).toEqual(["run:complete"]);
  });

  it("sends the start command only once the events can arrive", async () => {
    const bridge = FakeBridge.install().answer("StartCrawl", { data: { run_id: "r" } });
    let connect!: () => void;
    bridge.eventsConnected = () => new Promise<void>((resolve) => (connect = resolve));
    const started = startRun("p1", "crawl", new PendingRunEvents());
    await Promise.resolve();
    expect(bridge.calls).toEqual([]);
    connect();
    await expect(started).resolves.toBe("r");
    expect(bridge.callsOf("StartCrawl")).toEqual([["p1"]]);
  });

  it("stops catching events when the start fails", async () => {
    const bridge = FakeBridge.install().answer("StartCrawl", () => {
      bridge.emit("run:progress", { run_id: "x" });
      return { error: { code: "CONFLICT", message: "実行中の処理があります" } };
    });
    const pending = new PendingRunEvents();
    await expect(startRun("p1", "crawl", pending)).rejects.toMatchObject({ code: "CONFLICT" });
    bridge.emit("run:complete", { run_id: "x" });
    expect(pending.takeOver("x")).toEqual([]);
  });
});

describe("findActiveRun", () => {
  const active = {
    run_id: "r7",
    profile_id: "p1",
    profile_name: "本番",
    mode: "crawl",
    started_at: "2026-03-14T09:05:07+09:00",
  };

  it("keeps the events of the run under way for its running screen", async () => {
    const bridge = FakeBridge.install().answer("GetActiveRun", () => {
      bridge.emit("run:progress", { run_id: "r7", pages_checked: 4 });
      bridge.emit("run:stopped", { run_id: "r7", execution_status: "stopped_manual" });
      return { data: active };
    });
    const pending = new PendingRunEvents();
    await expect(findActiveRun(pending)).resolves.toEqual(active);
    expect(pending.takeOver("r7").map((e) => e.name)).toEqual(["run:progress", "run:stopped"]);
  });

  it.each([
    ["no run is under way", { data: null }],
    ["the question fails", { error: { code: "INTERNAL", message: "x" } }],
  ])("stops catching events when %s", async (_case, envelope) => {
    const bridge = FakeBridge.install().answer("GetActiveRun", () => {
      bridge.emit("run:progress", { run_id: "x" });
      return envelope;
    });
    const pending = new PendingRunEvents();
    await findActiveRun(pending).catch(() => null);
    bridge.emit("run:complete", { run_id: "x" });
    expect(pending.takeOver("x")).toEqual([]);
  });
});
