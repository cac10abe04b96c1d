import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const srcDir = dirname(fileURLToPath(import.meta.url));

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

/** The page's own modules that a module imports (packages left out), as paths relative to src/. */
function importsOf(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const specifiers = [...text.matchAll(/^\s*(?:import|export)\s[^;]*?from\s+"(\.[^"]+)"/gms)].map((m) => m[1]!);
  return specifiers.flatMap((specifier) => {
    const base = resolve(dirname(file), specifier);
    const found = [".ts", ".tsx", "/index.ts"].map((ending) => base + ending).find(existsSync);
    return found ? [relative(srcDir, found)] : [];
  });
}

const graph = new Map(sourceFiles(srcDir).map((file) => [relative(srcDir, file), importsOf(file)]));

/** One import cycle (its modules in order), or null when the graph has none. */
function findCycle(edges: Map<string, string[]>): string[] | null {
  const state = new Map<string, "open" | "done">();
  const trail: string[] = [];
  const visit = (node: string): string[] | null => {
    if (state.get(node) === "done") return null;
    if (state.get(node) === "open") return [...trail.slice(trail.indexOf(node)), node];
    state.set(node, "open");
    trail.push(node);
    for (const next of edges.get(node) ?? []) {
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    trail.pop();
    state.set(node, "done");
    return null;
  };
  for (const node of edges.keys()) {
    const cycle = visit(node);
    if (cycle) return cycle;
  }
  return null;
}

describe("module structure", () => {
  it("reads the imports of the page's modules", () => {
    expect(graph.get("App.tsx")).toContain("screens/HomeScreen.tsx");
  });

  it("has no import cycle", () => {
    expect(findCycle(graph)).toBeNull();
  });

  it("keeps the shell below the screens: only the root knows them", () => {
    const upward = [...graph].flatMap(([module, imports]) =>
      imports
        .filter((target) => target.startsWith("screens/") && !module.startsWith("screens/") && module !== "App.tsx")
        .map((target) => `${module} -> ${target}`),
    );
    expect(upward).toEqual([]);
  });

  it("finds a cycle where there is one", () => {
    const edges = new Map([
      ["a", ["b"]],
      ["b", ["c"]],
      ["c", ["a"]],
      ["d", ["a"]],
    ]);
    expect(findCycle(edges)).toEqual(["a", "b", "c", "a"]);
  });
});
