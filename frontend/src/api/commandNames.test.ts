import { describe, expect, it } from "vitest";
import { dispatchedCommandNames, readDispatcherSource } from "../test/backEndCommands";
import { commandNames } from "./commandNames";

describe("command names", () => {
  it("are exactly the commands that the back end dispatches", () => {
    const backEnd = dispatchedCommandNames(readDispatcherSource());
    expect(backEnd.length).toBeGreaterThan(0);
    expect([...commandNames].sort()).toEqual(backEnd);
  });

  it("reads each compared name once, also from a comparison joined with ||", () => {
    const source = `if (method == "A") {} else if (method == "B" || method == "C") { bool c = method == "C"; }`;
    expect(dispatchedCommandNames(source)).toEqual(["A", "B", "C"]);
  });
});
