import { describe, expect, it } from "vitest";
import { storedProfile } from "../test/profiles";
import { pathOf, withExcludedPath } from "./rerun";

describe("path of the blocked address", () => {
  it.each([
    ["https://a.example/members/login?from=top#form", "/members/login"],
    ["https://a.example", "/"],
    ["https://a.example/%E3%83%9A%E3%83%BC%E3%82%B8/", "/%E3%83%9A%E3%83%BC%E3%82%B8/"],
    ["not a url", null],
    ["", null],
  ])("%j gives %j", (url, path) => {
    expect(pathOf(url)).toBe(path);
  });
});

describe("adding the path to the excluded paths", () => {
  const profile = storedProfile("p1", "本番", {
    exclude: { paths: ["/admin"], extensions: [], remove_query_keys: [], keep_query_keys: [] },
  });

  it("appends a new path at the end and leaves the given profile as it was", () => {
    expect(withExcludedPath(profile, "/members").exclude.paths).toEqual(["/admin", "/members"]);
    expect(profile.exclude.paths).toEqual(["/admin"]);
  });

  it.each(["/admin", "/admin/", "/Admin"])("adds %j only when no entry is exactly that path", (path) => {
    const expected = path === "/admin" ? ["/admin"] : ["/admin", path];
    expect(withExcludedPath(profile, path).exclude.paths).toEqual(expected);
  });
});
