import { describe, expect, it } from "vitest";
import type { Profile } from "../api/types";
import { storedProfile } from "../test/profiles";
import { validateProfile } from "./validation";

const sitemap = (url: string, hosts = ["example.com"]): Profile =>
  storedProfile("p", "name", {
    mode: "sitemap",
    sitemap: { sitemap_url: url, max_pages: 60 },
    crawl: { ...storedProfile("", "").crawl, allow_hosts: hosts },
  });

const crawl = (startUrls: string[], hosts: string[]): Profile =>
  storedProfile("p", "name", {
    crawl: { ...storedProfile("", "").crawl, start_urls: startUrls, allow_hosts: hosts },
  });

const messages = (profile: Profile) => validateProfile(profile).map((p) => p.message);

describe("validation before saving", () => {
  it("names each empty required field of a crawl, in the order of the form", () => {
    expect(validateProfile(storedProfile("", "  "))).toEqual([
      { field: "profile_name", message: "プロファイル名を入力してください" },
      { field: "start_url", message: "起点URLを入力してください" },
      { field: "allow_hosts", message: "内部ホストを入力してください" },
    ]);
  });

  it.each([
    ["no host", ["https://a.example"], [], ["内部ホストを入力してください"]],
    ["no start URL", [], ["a.example"], ["起点URLを入力してください"]],
    ["both", ["https://a.example"], ["a.example"], []],
    [
      "a start URL that is no address",
      ["https://a.example:99999/"],
      ["a.example"],
      ["起点URLが正しい形式ではありません（例: https://example.com/）"],
    ],
    [
      "a later start URL that is no address",
      ["https://a.example/", "https://exa mple.com/"],
      ["a.example"],
      ["起点URLが正しい形式ではありません（例: https://example.com/）"],
    ],
  ])("a crawl with %s", (_case, startUrls, hosts, expected) => {
    expect(messages(crawl(startUrls, hosts))).toEqual(expected);
  });

  it.each([
    ["", "sitemap.xml URLを入力してください"],
    ["   ", "sitemap.xml URLを入力してください"],
    ["example.com/sitemap.xml", "sitemap URLが正しい形式ではありません（例: https://example.com/sitemap.xml）"],
    ["https://example.com", "sitemap URLにパスを指定してください（例: /sitemap.xml）"],
    ["https://example.com/", "sitemap URLにパスを指定してください（例: /sitemap.xml）"],
    ["https://example.com/sitemap", "sitemap URLは .xml / .txt / .gz のいずれかで終わる必要があります"],
    ["https://example.com/sitemap.html?x=.xml", "sitemap URLは .xml / .txt / .gz のいずれかで終わる必要があります"],
  ])("sitemap URL %j gives only %j", (url, message) => {
    expect(validateProfile(sitemap(url))).toEqual([{ field: "sitemap_url", message }]);
  });

  it.each([
    "https://example.com/SITEMAP.XML",
    "https://example.com/sitemap.xml.gz",
    "https://example.com/urls.txt",
    "https://example.com/sitemap.xml?lang=ja",
    " https://example.com/sitemap.xml#top ",
  ])("sitemap URL %j passes, without start URL", (url) => {
    expect(validateProfile(sitemap(url))).toEqual([]);
  });

  it("asks a sitemap for its hosts too, after its URL", () => {
    expect(validateProfile(sitemap("https://example.com", []))).toEqual([
      { field: "sitemap_url", message: "sitemap URLにパスを指定してください（例: /sitemap.xml）" },
      { field: "allow_hosts", message: "内部ホストを入力してください" },
    ]);
    expect(messages(sitemap("https://example.com/sitemap.xml", []))).toEqual(["内部ホストを入力してください"]);
  });
});
