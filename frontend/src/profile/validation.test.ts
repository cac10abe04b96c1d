import { describe, expect, it } from "vitest";
import type { Profile } from "../api/types";
import { storedProfile } from "../test/profiles";
import { validateProfile } from "./validation";

const sitemap = (url: string): Profile =>
  storedProfile("p", "name", { mode: "sitemap", sitemap: { sitemap_url: url, max_pages: 60 } });

describe("validation before saving", () => {
  it("names an empty name before an empty start URL", () => {
    expect(validateProfile(storedProfile("", "  "))).toEqual([
      "プロファイル名を入力してください",
      "起点URLを入力してください",
    ]);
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
    expect(validateProfile(sitemap(url))).toEqual([message]);
  });

  it.each([
    "https://example.com/SITEMAP.XML",
    "https://example.com/sitemap.xml.gz",
    "https://example.com/urls.txt",
    "https://example.com/sitemap.xml?lang=ja",
    " https://example.com/sitemap.xml#top ",
  ])("sitemap URL %j passes", (url) => {
    expect(validateProfile(sitemap(url))).toEqual([]);
  });

  it("does not ask for a start URL in sitemap mode nor for a sitemap in crawl mode", () => {
    expect(validateProfile(sitemap("https://example.com/sitemap.xml"))).toEqual([]);
    const crawl = storedProfile("p", "n", {
      crawl: { ...storedProfile("", "").crawl, start_urls: ["https://a.example"] },
    });
    expect(validateProfile(crawl)).toEqual([]);
  });
});
