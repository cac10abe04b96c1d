import { describe, expect, it } from "vitest";
import { extensionDisplay, extensionStored, hostsOf, withFollowedHosts, withStartUrl } from "../profile/fields";
import { storedProfile } from "../test/profiles";
import { joinCommaList, normalizeUrl, parseCommaList, parseLineList } from "./normalize";

describe("address fields", () => {
  it.each([
    ["  example.com/page ", "https://example.com/page"],
    ["http://a.example", "http://a.example"],
    ["https://a.example", "https://a.example"],
    ["HTTP://A.example", "https://HTTP://A.example"],
    ["   ", ""],
  ])("%j becomes %j", (typed, shown) => {
    expect(normalizeUrl(typed)).toBe(shown);
  });
});

describe("comma lists", () => {
  it("splits, trims and drops empty pieces", () => {
    expect(parseCommaList(" utm_source,, gclid ,fbclid,")).toEqual(["utm_source", "gclid", "fbclid"]);
    expect(parseCommaList("  ")).toEqual([]);
  });

  it("keeps extensions with a dot and shows them without", () => {
    const stored = parseCommaList("pdf, .zip ,, exe", extensionStored);
    expect(stored).toEqual([".pdf", ".zip", ".exe"]);
    expect(joinCommaList(stored, extensionDisplay)).toBe("pdf, zip, exe");
    expect(extensionDisplay("..tar")).toBe(".tar");
  });
});

describe("line lists", () => {
  it("drops empty lines and keeps every other line exactly", () => {
    expect(parseLineList("/admin\n\n  /wp-login \r\n\n")).toEqual(["/admin", "  /wp-login "]);
  });

  it("drops the lines that the field's own form leaves empty", () => {
    expect(parseLineList(" a.example \n   \n\tb.example", (line) => line.trim())).toEqual(["a.example", "b.example"]);
  });
});

describe("hosts following the address a run starts from", () => {
  it("takes lower-case host names without port, each once, skipping what does not parse", () => {
    expect(
      hostsOf(["https://WWW.Example.com:8443/a", "not a url", "http://www.example.com/b", "https://b.example"]),
    ).toEqual(["www.example.com", "b.example"]);
  });

  it("fills the hosts from the start URL until the user set them", () => {
    const profile = storedProfile("p", "n");
    const followed = withStartUrl(profile, "https://a.example/page", false);
    expect(followed.crawl).toMatchObject({ start_urls: ["https://a.example/page"], allow_hosts: ["a.example"] });
    expect(withStartUrl(followed, "", false).crawl).toMatchObject({ start_urls: [], allow_hosts: [] });
    expect(withStartUrl(followed, "https://b.example/", true).crawl).toMatchObject({
      start_urls: ["https://b.example/"],
      allow_hosts: ["a.example"],
    });
  });

  it("follows the sitemap in sitemap mode and the start URL in crawl mode", () => {
    const both = withStartUrl(storedProfile("p", "n"), "https://a.example/", false);
    const sitemap = {
      ...both,
      mode: "sitemap",
      sitemap: { sitemap_url: "https://B.example:8080/sitemap.xml", max_pages: 60 },
    };
    expect(withFollowedHosts(sitemap, false).crawl.allow_hosts).toEqual(["b.example"]);
    expect(withFollowedHosts({ ...sitemap, mode: "crawl" }, false).crawl.allow_hosts).toEqual(["a.example"]);
    expect(withFollowedHosts(sitemap, true).crawl.allow_hosts).toEqual(["a.example"]);
    expect(
      withFollowedHosts({ ...sitemap, sitemap: { ...sitemap.sitemap, sitemap_url: "" } }, false).crawl.allow_hosts,
    ).toEqual([]);
  });
});
