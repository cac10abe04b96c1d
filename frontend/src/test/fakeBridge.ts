import { setTransport, type Transport } from "../bridge";
import { ListenerTable } from "../bridge/transport";

type Answer = (args: unknown[]) => unknown;

interface Waiting {
  method: string;
  args: unknown[];
  resolve(envelope: unknown): void;
  reject(err: unknown): void;
}

/**
 * A back end for component tests: each command either has a fixed answer or waits
 * until the test settles it, so answers can be given in any order.
 */
export class FakeBridge implements Transport {
  readonly calls: { method: string; args: unknown[] }[] = [];
  readonly opened: string[] = [];
  /** Left unset, events count as connected at once; a test may make the start wait. */
  eventsConnected?: () => Promise<void>;
  private readonly answers = new Map<string, Answer>();
  private readonly waiting: Waiting[] = [];
  private readonly listeners = new ListenerTable();
  private readonly reopenListeners = new ListenerTable();

  static install(): FakeBridge {
    // Unless a test says otherwise, no run is under way when the page loads and the history reads well.
    const bridge = new FakeBridge().answer("GetActiveRun", {}).answer("GetHistoryNotice", {});
    setTransport(bridge);
    return bridge;
  }

  /** Answers every call of the method with this envelope (or the envelope the function makes). */
  answer(method: string, envelope: unknown | Answer): this {
    this.answers.set(method, typeof envelope === "function" ? (envelope as Answer) : () => envelope);
    return this;
  }

  /** Leaves calls of the method outstanding until the test settles them. */
  hold(method: string): this {
    this.answers.delete(method);
    return this;
  }

  /** The outstanding calls of a method, oldest first. */
  pending(method: string): Waiting[] {
    return this.waiting.filter((w) => w.method === method);
  }

  callsOf(method: string): unknown[][] {
    return this.calls.filter((c) => c.method === method).map((c) => c.args);
  }

  emit(name: string, payload: unknown): void {
    this.listeners.emit(name, payload);
  }

  /** The events open again after a drop, as the browser mode's stream does. */
  reopenEvents(): void {
    this.reopenListeners.emit("open", undefined);
  }

  call(method: string, args: unknown[]): Promise<unknown> {
    this.calls.push({ method, args });
    const answer = this.answers.get(method);
    if (answer) {
      try {
        return Promise.resolve(answer(args));
      } catch (err) {
        return Promise.reject(err);
      }
    }
    return new Promise((resolve, reject) => {
      const entry: Waiting = {
        method,
        args,
        resolve: (envelope) => {
          this.waiting.splice(this.waiting.indexOf(entry), 1);
          resolve(envelope);
        },
        reject: (err) => {
          this.waiting.splice(this.waiting.indexOf(entry), 1);
          reject(err);
        },
      };
      this.waiting.push(entry);
    });
  }

  onEvent(name: string, listener: (payload: unknown) => void) {
    return this.listeners.add(name, listener);
  }

  onEventsReopened(listener: () => void) {
    return this.reopenListeners.add("open", listener);
  }

  openExternal(url: string): void {
    this.opened.push(url);
  }
}
