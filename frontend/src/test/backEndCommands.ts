import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

/** The source file in which the back end routes a command name to its handler. */
export const dispatcherSource = resolve(dirname(fileURLToPath(import.meta.url)), "../../../src/app/app.cpp");

/** The command names that the dispatcher's source compares the incoming method with. */
export function dispatchedCommandNames(source: string): string[] {
  const names = [...source.matchAll(/\bmethod\s*==\s*"([A-Za-z]+)"/g)].map((match) => match[1]!);
  return [...new Set(names)].sort();
}

export function readDispatcherSource(): string {
  return readFileSync(dispatcherSource, "utf8");
}
