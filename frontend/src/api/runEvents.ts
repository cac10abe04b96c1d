import { eventsConnected, onEvent, type Unsubscribe } from "../bridge";
import { getActiveRun, startCrawl, startRecheck, startSitemap } from "./commands";
import type { ActiveRun, CompletePayload, ErrorPayload, ProgressPayload, StoppedPayload } from "./types";

export const runEventNames = ["run:progress", "run:complete", "run:stopped", "run:error"] as const;
export type RunEventName = (typeof runEventNames)[number];

/**
 * Sent, by a back end that knows it, right before each request of a run (after the pause):
 * the URL that is being fetched now. Only the running screen listens; nothing depends on it.
 */
export const checkingEventName = "run:checking";

export interface CheckingPayload {
  run_id: string;
  url: string;
}

export interface RunEventHandlers {
  progress(payload: ProgressPayload): void;
  complete(payload: CompletePayload): void;
  stopped(payload: StoppedPayload): void;
  error(payload: ErrorPayload): void;
  checking?(payload: CheckingPayload): void;
}

type Subscribe = (name: string, listener: (payload: unknown) => void) => Unsubscribe;

function runIdOf(payload: unknown): unknown {
  return typeof payload === "object" && payload !== null ? (payload as { run_id?: unknown }).run_id : undefined;
}

function deliver(handlers: RunEventHandlers, name: RunEventName, payload: unknown): void {
  switch (name) {
    case "run:progress":
      return handlers.progress(payload as ProgressPayload);
    case "run:complete":
      return handlers.complete(payload as CompletePayload);
    case "run:stopped":
      return handlers.stopped(payload as StoppedPayload);
    case "run:error":
      return handlers.error(payload as ErrorPayload);
  }
}

/** Passes the four run events of one run to its handlers; events of other runs are ignored. */
export class RunEventSubscription {
  private cancels: Unsubscribe[];

  constructor(
    readonly runId: string,
    private readonly handlers: RunEventHandlers,
    subscribe: Subscribe = onEvent,
  ) {
    this.cancels = runEventNames.map((name) =>
      subscribe(name, (payload) => {
        if (runIdOf(payload) === this.runId) deliver(this.handlers, name, payload);
      }),
    );
    if (handlers.checking) {
      this.cancels.push(
        subscribe(checkingEventName, (payload) => {
          if (runIdOf(payload) === this.runId) this.handlers.checking?.(payload as CheckingPayload);
        }),
      );
    }
  }

  /** Replays events that arrived before this subscription existed, as if they came now. */
  replay(events: BufferedRunEvent[]): void {
    for (const event of events) {
      if (this.cancels.length === 0) return;
      if (runIdOf(event.payload) === this.runId) deliver(this.handlers, event.name, event.payload);
    }
  }

  close(): void {
    for (const cancel of this.cancels) cancel();
    this.cancels = [];
  }
}

export interface BufferedRunEvent {
  name: RunEventName;
  payload: unknown;
}

interface RunBuffer {
  latestProgress: unknown;
  end: BufferedRunEvent | null;
}

/**
 * Catches the events of a run that is being started, from before the start command is
 * sent until the running screen takes them over, so that a fast run's end is not lost.
 * Only the newest progress matters (each one replaces the shown counters) and a run
 * ends once, so each run keeps at most two events.
 */
export class PendingRunEvents {
  private holds = 0;
  // A take-over ends every hold; releases of holds from before it are ignored.
  private generation = 0;
  private cancels: Unsubscribe[] = [];
  private readonly runs = new Map<string, RunBuffer>();

  constructor(private readonly subscribe: Subscribe = onEvent) {}

  /** Starts catching events; the returned function gives up this hold. */
  hold(): () => void {
    if (this.holds === 0) this.listen();
    this.holds++;
    const generation = this.generation;
    let released = false;
    return () => {
      if (released || generation !== this.generation) return;
      released = true;
      this.holds--;
      if (this.holds === 0) this.stop();
    };
  }

  /** Hands over the caught events of one run, oldest first, and stops catching. */
  takeOver(runId: string): BufferedRunEvent[] {
    const buffer = this.runs.get(runId);
    this.generation++;
    this.holds = 0;
    this.stop();
    if (!buffer) return [];
    const events: BufferedRunEvent[] = [];
    if (buffer.latestProgress !== undefined) events.push({ name: "run:progress", payload: buffer.latestProgress });
    if (buffer.end) events.push(buffer.end);
    return events;
  }

  private listen(): void {
    this.cancels = runEventNames.map((name) => this.subscribe(name, (payload) => this.keep(name, payload)));
  }

  private stop(): void {
    for (const cancel of this.cancels) cancel();
    this.cancels = [];
    this.runs.clear();
  }

  private keep(name: RunEventName, payload: unknown): void {
    const runId = runIdOf(payload);
    if (typeof runId !== "string") return;
    let buffer = this.runs.get(runId);
    if (!buffer) {
      buffer = { latestProgress: undefined, end: null };
      this.runs.set(runId, buffer);
    }
    if (name === "run:progress") buffer.latestProgress = payload;
    else buffer.end ??= { name, payload };
  }
}

export const pendingRunEvents = new PendingRunEvents();

// A start is held back at most this long for the event stream; a stream that
// cannot connect must not stop the user from starting runs.
const eventsConnectTimeoutMs = 5000;

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Asks the back end something that may name a run, with the events of runs caught from
 * before the question; the running screen takes them over. When the answer names no run
 * (`namesRun` false) or the question fails, the catch is given up.
 */
async function askCatchingRunEvents<T>(
  ask: () => Promise<T>,
  namesRun: (answer: T) => boolean,
  pending: PendingRunEvents,
): Promise<T> {
  const release = pending.hold();
  try {
    await Promise.race([eventsConnected(), delay(eventsConnectTimeoutMs)]);
    const answer = await ask();
    if (!namesRun(answer)) release();
    return answer;
  } catch (err) {
    release();
    throw err;
  }
}

/**
 * Starts a run of a saved profile with the command of its mode and returns the run id.
 * Events of the new run are caught from before the command is sent; the running screen
 * takes them over. On failure the catch is given up and the error passes on.
 */
export async function startRun(
  profileId: string,
  mode: string,
  pending: PendingRunEvents = pendingRunEvents,
): Promise<string> {
  const started = await askCatchingRunEvents(
    () => (mode === "sitemap" ? startSitemap(profileId) : startCrawl(profileId)),
    () => true,
    pending,
  );
  return started.run_id;
}

/** Starts a re-check of the problem URLs of `runId`, catching its events like any start. */
export async function startRecheckRun(
  profileId: string,
  runId: string,
  pending: PendingRunEvents = pendingRunEvents,
): Promise<string> {
  const started = await askCatchingRunEvents(
    () => startRecheck(profileId, runId),
    () => true,
    pending,
  );
  return started.run_id;
}

/**
 * The run under way when the page is loaded (again), or null. Its events are caught as for
 * a start, so a run that ends before the running screen listens still leads to its result.
 */
export function findActiveRun(pending: PendingRunEvents = pendingRunEvents): Promise<ActiveRun | null> {
  return askCatchingRunEvents(getActiveRun, (active) => active !== null, pending);
}
