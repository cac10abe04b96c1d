// @vitest-environment node
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, describe, expect, it } from "vitest";
import { createBrowserTransport, createDefaultTransport, createDesktopTransport } from "./transport";

describe("desktop transport", () => {
  function setup() {
    const posted: unknown[] = [];
    const win = {} as Window;
    const transport = createDesktopTransport({ postMessage: (m) => posted.push(JSON.parse(m)) }, win);
    return { posted, win, transport };
  }

  it("says it is ready once it can receive answers and events", () => {
    const { posted, win } = setup();
    expect(posted).toEqual([{ ready: true }]);
    expect(typeof win.__quillmarsh?.resolve).toBe("function");
  });

  it("is chosen when the window offers its message handler", () => {
    const posted: string[] = [];
    const win = {
      webkit: { messageHandlers: { quillmarsh: { postMessage: (m: string) => posted.push(m) } } },
      location: { search: "?token=t" },
    } as unknown as Window;
    createDefaultTransport(win);
    expect(posted).toEqual(['{"ready":true}']);
    expect(win.__quillmarsh).toBeDefined();
  });

  it("resolves each call by its id, in whatever order the answers come", async () => {
    const { posted, win, transport } = setup();
    const first = transport.call("GetProfile", ["a"]);
    const second = transport.call("GetProfiles", []);
    const [, m1, m2] = posted as { id: number; method: string; args: unknown[] }[];
    expect(m1).toMatchObject({ method: "GetProfile", args: ["a"] });
    expect(m2).toMatchObject({ method: "GetProfiles", args: [] });
    expect(m1!.id).not.toBe(m2!.id);

    win.__quillmarsh!.resolve(m2!.id, { data: [] });
    win.__quillmarsh!.resolve(m1!.id, { data: { id: "a" } });
    win.__quillmarsh!.resolve(m1!.id, { data: "late duplicate" });
    await expect(first).resolves.toEqual({ data: { id: "a" } });
    await expect(second).resolves.toEqual({ data: [] });
  });

  it("passes events to the listeners of their name until they unsubscribe", () => {
    const { win, transport } = setup();
    const seen: unknown[] = [];
    const stop = transport.onEvent("run:progress", (p) => seen.push(p));
    win.__quillmarsh!.emit("run:progress", { run_id: "r" });
    win.__quillmarsh!.emit("run:complete", { run_id: "r" });
    stop();
    win.__quillmarsh!.emit("run:progress", { run_id: "r2" });
    expect(seen).toEqual([{ run_id: "r" }]);
  });
});

describe("browser transport", () => {
  let server: Server | undefined;
  afterEach(() => new Promise<void>((done) => (server ? server.close(() => done()) : done())));

  async function serve(handler: (req: IncomingMessage, body: string) => [number, string]) {
    server = createServer((req, res) => {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        const [status, answer] = handler(req, body);
        res.writeHead(status, { "Content-Type": "application/json" }).end(answer);
      });
    });
    await new Promise<void>((ready) => server!.listen(0, "127.0.0.1", ready));
    return `http://127.0.0.1:${(server!.address() as AddressInfo).port}`;
  }

  it("posts the call with the page's token and answers the envelope", async () => {
    let seen: { url?: string; token?: string | string[]; type?: string; body?: unknown } = {};
    const base = await serve((req, body) => {
      seen = {
        url: req.url,
        token: req.headers["x-quillmarsh-token"],
        type: req.headers["content-type"],
        body: JSON.parse(body),
      };
      return [200, JSON.stringify({ data: { run_id: "r1" } })];
    });
    const transport = createBrowserTransport("tok en", { base });
    await expect(transport.call("StartCrawl", ["p1"])).resolves.toEqual({ data: { run_id: "r1" } });
    expect(seen).toEqual({
      url: "/api/call",
      token: "tok en",
      type: "application/json",
      body: { method: "StartCrawl", args: ["p1"] },
    });
  });

  it("rejects an answer other than 200 with an error naming the status", async () => {
    const base = await serve(() => [403, "{}"]);
    await expect(createBrowserTransport("t", { base }).call("GetProfiles", [])).rejects.toThrow(/403/);
  });

  it("listens to named server-sent events with the token in the address", () => {
    const sources: FakeEventSource[] = [];
    class FakeEventSource {
      readonly handlers = new Map<string, (e: { data: string }) => void>();
      constructor(readonly url: string) {
        sources.push(this);
      }
      addEventListener(name: string, handler: (e: { data: string }) => void) {
        this.handlers.set(name, handler);
      }
    }
    const transport = createBrowserTransport("a&b", {
      EventSourceType: FakeEventSource as unknown as typeof EventSource,
    });
    const seen: unknown[] = [];
    transport.onEvent("run:progress", (p) => seen.push(p));
    transport.onEvent("run:complete", (p) => seen.push(p));
    expect(sources.map((s) => s.url)).toEqual(["/api/events?token=a%26b"]);
    sources[0]!.handlers.get("run:progress")!({ data: '{"run_id":"r","pages_checked":2}' });
    sources[0]!.handlers.get("run:complete")!({ data: "not json" });
    expect(seen).toEqual([{ run_id: "r", pages_checked: 2 }]);
  });

  /** A transport on event streams that open only when the test says so. */
  function onTestStreams() {
    const sources: EventTarget[] = [];
    class FakeEventSource extends EventTarget {
      readyState = 0;
      constructor(readonly url: string) {
        super();
        sources.push(this);
      }
    }
    const transport = createBrowserTransport("t", {
      EventSourceType: FakeEventSource as unknown as typeof EventSource,
    });
    return { sources, transport };
  }

  it("says the events are connected only once the stream has opened", async () => {
    const { sources, transport } = onTestStreams();
    let connected = false;
    void transport.eventsConnected!().then(() => (connected = true));
    await Promise.resolve();
    expect(sources).toHaveLength(1);
    expect(connected).toBe(false);
    sources[0]!.dispatchEvent(new Event("open"));
    await Promise.resolve();
    expect(connected).toBe(true);
    transport.onEvent("run:progress", () => {});
    expect(sources).toHaveLength(1);
  });

  it("tells when the stream opens again after a drop, not when it first opens", () => {
    const { sources, transport } = onTestStreams();
    let reopened = 0;
    const stop = transport.onEventsReopened!(() => reopened++);
    transport.onEvent("run:progress", () => {});
    sources[0]!.dispatchEvent(new Event("open"));
    expect(reopened).toBe(0);
    sources[0]!.dispatchEvent(new Event("open"));
    sources[0]!.dispatchEvent(new Event("open"));
    expect(reopened).toBe(2);
    stop();
    sources[0]!.dispatchEvent(new Event("open"));
    expect(reopened).toBe(2);
  });
});
