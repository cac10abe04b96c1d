import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

/** The source file that holds the back end's command table. */
export const dispatcherSource = resolve(dirname(fileURLToPath(import.meta.url)), "../../../src/app/app.cpp");

/** The command names of the table's rows, each written as {"Name", Handle<&Impl::Member>}. */
export function dispatchedCommandNames(source: string): string[] {
  const names = [...source.matchAll(/\{\s*"([A-Za-z]+)"\s*,\s*Handle</g)].map((match) => match[1]!);
  return [...new Set(names)].sort();
}

export function readDispatcherSource(): string {
  return readFileSync(dispatcherSource, "utf8");
}
