// The loopback servers that the application talks to during the journeys: a small web site
// to check and a stand-in for the feedback service. Both listen on 127.0.0.1 only.
import { createServer } from "node:http";

function listen(handler) {
  const server = createServer(handler);
  return new Promise((done, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => done(server));
  });
}

function close(server) {
  // The checker keeps its connections open for reuse; they must not hold the close up.
  server.closeAllConnections();
  return new Promise((done) => server.close(() => done()));
}

/** An HTML page whose body holds the given markup. */
export function html(body, status = 200) {
  return { status, type: "text/html; charset=utf-8", body: `<!doctype html><html><body>${body}</body></html>` };
}

/** An HTML page linking to each path in turn. */
export function linkPage(paths, extra = "", status = 200) {
  return html(paths.map((p) => `<a href="${p}">${p}</a>`).join("\n") + extra, status);
}

export function redirect(location, status = 301) {
  return { status, headers: { Location: location } };
}

export function plain(body, type = "text/plain; charset=utf-8") {
  return { status: 200, type, body };
}

/**
 * A site that keeps a run busy: "/slow" links to `pageCount` pages "/slow/1" ... that each
 * answer after `delayMs`, and robots.txt allows everything.
 */
export function slowSite(pageCount, delayMs) {
  const site = {
    "/robots.txt": robots("Disallow:"),
    "/slow": linkPage(Array.from({ length: pageCount }, (_, i) => `/slow/${i + 1}`)),
  };
  for (let i = 1; i <= pageCount; i++) site[`/slow/${i}`] = { ...linkPage([]), delayMs };
  return site;
}

/** robots.txt with the given rules. */
export function robots(rules) {
  return plain(`User-agent: *\n${rules}\n`);
}

/**
 * Serves a fixed table of routes: path (with query) to a response description
 * { status, type, body, headers, delayMs } or to a function of the request giving one.
 * Any other path answers 404. Every request is recorded in `requests`.
 */
export async function startSite(routes) {
  const requests = [];
  const server = await listen((req, res) => {
    requests.push(req.url);
    const route = routes[req.url] ?? routes[req.url.split("?")[0]];
    const answer = typeof route === "function" ? route(req) : (route ?? { status: 404, type: "text/plain", body: "no such page" });
    const send = () => {
      const headers = { ...(answer.headers ?? {}) };
      if (answer.type) headers["Content-Type"] = answer.type;
      res.writeHead(answer.status ?? 200, headers);
      res.end(answer.body ?? "");
    };
    if (answer.delayMs) setTimeout(send, answer.delayMs);
    else send();
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, url: (path) => origin + path, requests, close: () => close(server) };
}

/** The feedback service's stand-in: records each request and answers `status`, which a test may change. */
export async function startFeedbackServer() {
  const state = { status: 200, requests: [] };
  const server = await listen((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      state.requests.push({ method: req.method, path: req.url, headers: req.headers, body });
      res.writeHead(state.status, { "Content-Type": "application/json" }).end("{}");
    });
  });
  state.url = `http://127.0.0.1:${server.address().port}/feedback`;
  state.close = () => close(server);
  return state;
}
