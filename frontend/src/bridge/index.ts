import { createDefaultTransport, type EventListener, type Transport, type Unsubscribe } from "./transport";

export type { EventListener, Transport, Unsubscribe } from "./transport";

let current: Transport | null = null;

/** Replaces the transport (tests and the development back end install their own). */
export function setTransport(transport: Transport | null): void {
  current = transport;
}

function transport(): Transport {
  current ??= createDefaultTransport();
  return current;
}

export function call(method: string, args: unknown[]): Promise<unknown> {
  return transport().call(method, args);
}

export function onEvent(name: string, listener: EventListener): Unsubscribe {
  return transport().onEvent(name, listener);
}

/** Settles once back-end events can reach the page. */
export function eventsConnected(): Promise<void> {
  return transport().eventsConnected?.() ?? Promise.resolve();
}

/** Listens for the events opening again after a drop, where the transport can tell. */
export function onEventsReopened(listener: () => void): Unsubscribe {
  return transport().onEventsReopened?.(listener) ?? (() => {});
}

/** Opens an address in the default browser; nothing is awaited and no failure is shown. */
export function openExternal(url: string): void {
  try {
    transport().openExternal(url);
  } catch {
    // Opening an address reports nothing, whether it worked or not.
  }
}
