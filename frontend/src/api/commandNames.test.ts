import { describe, expect, it } from "vitest";
import { dispatchedCommandNames, readDispatcherSource } from "../test/backEndCommands";
import { commandNames } from "./commandNames";

describe("command names", () => {
  it("are exactly the commands that the back end dispatches", () => {
    const backEnd = dispatchedCommandNames(readDispatcherSource());
    expect(backEnd.length).toBeGreaterThan(0);
    expect([...commandNames].sort()).toEqual(backEnd);
  });

  it("reads the names of the table's rows and nothing else", () => {
    const source = `{"B", Handle<&Impl::B>},\n      { "A",Handle<&Impl::A> },\n  {"Text", 1}, errorEnvelope("C", x)`;
    expect(dispatchedCommandNames(source)).toEqual(["A", "B"]);
  });
});
