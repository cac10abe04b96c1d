// The page reaches the back end through exactly one of these transports.
export type EventListener = (payload: unknown) => void;
export type Unsubscribe = () => void;

export interface Transport {
  /** Sends one command; resolves with the raw envelope object the back end answered. */
  call(method: string, args: unknown[]): Promise<unknown>;
  /** Listens to one named back-end event until the returned function is called. */
  onEvent(name: string, listener: EventListener): Unsubscribe;
  /** Hands an address to the user's default browser. */
  openExternal(url: string): void;
  /** Settles once events can arrive; a transport without this delivers them at once. */
  eventsConnected?(): Promise<void>;
  /**
   * Listens until the returned function is called for the events opening again after they
   * dropped: what the back end sent meanwhile is lost. A transport that never drops them has none.
   */
  onEventsReopened?(listener: () => void): Unsubscribe;
}

/** Keeps the listeners of each event name; shared by both transports. */
export class ListenerTable {
  private readonly byName = new Map<string, Set<EventListener>>();

  add(name: string, listener: EventListener): Unsubscribe {
    let set = this.byName.get(name);
    if (!set) {
      set = new Set();
      this.byName.set(name, set);
    }
    // Wrap so the same function may be registered twice and removed once each.
    const entry: EventListener = (payload) => listener(payload);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  emit(name: string, payload: unknown): void {
    const set = this.byName.get(name);
    if (!set) return;
    for (const listener of [...set]) listener(payload);
  }
}

function openInNewWindow(url: string): void {
  // The desktop window intercepts this and passes the address to the default browser.
  window.open(url, "_blank", "noopener");
}

interface NativeHandler {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quillmarsh?: NativeHandler } };
    __quillmarsh?: {
      resolve(id: number, envelope: unknown): void;
      emit(name: string, payload: unknown): void;
    };
  }
}

export function desktopHandler(win: Window = window): NativeHandler | undefined {
  return win.webkit?.messageHandlers?.quillmarsh;
}

/** The WebKitGTK window: calls are posted messages, answers and events are injected scripts. */
export function createDesktopTransport(handler: NativeHandler, win: Window = window): Transport {
  const pending = new Map<number, (envelope: unknown) => void>();
  const listeners = new ListenerTable();
  let nextId = 1;

  win.__quillmarsh = {
    resolve(id, envelope) {
      const settle = pending.get(id);
      if (!settle) return;
      pending.delete(id);
      settle(envelope);
    },
    emit(name, payload) {
      listeners.emit(name, payload);
    },
  };
  // Events are only sent once the page can receive them.
  handler.postMessage(JSON.stringify({ ready: true }));

  return {
    call(method, args) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, resolve);
        try {
          handler.postMessage(JSON.stringify({ id, method, args }));
        } catch (err) {
          pending.delete(id);
          reject(err);
        }
      });
    },
    onEvent: (name, listener) => listeners.add(name, listener),
    openExternal: openInNewWindow,
  };
}

/** The browser mode: commands over HTTP, events as server-sent events, both carrying the page's token. */
export function createBrowserTransport(
  token: string,
  { base = "", EventSourceType }: { base?: string; EventSourceType?: typeof EventSource } = {},
): Transport {
  const listeners = new ListenerTable();
  const reopened = new ListenerTable();
  let source: EventSource | null = null;
  let connected: Promise<void> | null = null;
  const attached = new Set<string>();

  function eventSource(): EventSource {
    if (source) return source;
    source = new (EventSourceType ?? EventSource)(base + "/api/events?token=" + encodeURIComponent(token));
    // The stream reconnects by itself after a drop: each open after the first follows one.
    let opens = 0;
    source.addEventListener("open", () => {
      if (opens++ > 0) reopened.emit("open", undefined);
    });
    return source;
  }

  function attach(name: string) {
    if (attached.has(name)) return;
    attached.add(name);
    eventSource().addEventListener(name, (event) => {
      let payload: unknown;
      try {
        payload = JSON.parse((event as MessageEvent<string>).data);
      } catch {
        return;
      }
      listeners.emit(name, payload);
    });
  }

  return {
    async call(method, args) {
      const response = await fetch(base + "/api/call", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillmarsh-Token": token },
        body: JSON.stringify({ method, args }),
      });
      if (response.status !== 200) {
        throw new Error(`${method}: HTTP status ${response.status}`);
      }
      return response.json();
    },
    onEvent(name, listener) {
      attach(name);
      return listeners.add(name, listener);
    },
    openExternal: openInNewWindow,
    // The stream connects asynchronously; what the server sends before that is lost,
    // so a run is started only once the stream is open.
    eventsConnected() {
      const stream = eventSource();
      connected ??= new Promise<void>((resolve) => {
        if (stream.readyState === 1) resolve();
        else stream.addEventListener("open", () => resolve(), { once: true });
      });
      return connected;
    },
    onEventsReopened: (listener) => reopened.add("open", listener),
  };
}

export function createDefaultTransport(win: Window = window): Transport {
  const handler = desktopHandler(win);
  if (handler) return createDesktopTransport(handler, win);
  const token = new URLSearchParams(win.location.search).get("token") ?? "";
  return createBrowserTransport(token);
}
