import { describe, expect, it } from "vitest";
import { readableUrl } from "./readableUrl";

describe("readable address", () => {
  it.each([
    ["https://a.example/%E3%83%9A%E3%83%BC%E3%82%B8/", "https://a.example/ページ/"],
    ["https://a.example/%e3%83%9a?q=%E6%97%A5%E6%9C%AC", "https://a.example/ペ?q=日本"],
    ["https://a.example/plain/path", "https://a.example/plain/path"],
    ["https://a.example/100%off", "https://a.example/100%off"],
    // Delimiters stay escaped, so the address still says the same.
    ["https://a.example/a%2Fb?x=%26y%3D1%23", "https://a.example/a%2Fb?x=%26y%3D1%23"],
    ["https://a.example/%25E3", "https://a.example/%25E3"],
    // Blanks, line breaks and direction marks would hide or reorder what is shown.
    ["https://a.example/a%20b%0Ac%E2%80%AEd", "https://a.example/a%20b%0Ac%E2%80%AEd"],
    ["https://a.example/%E6%97%A5%20%E6%9C%AC", "https://a.example/日%20本"],
    // Drawn as nothing, like the marks above: a tag character, a variation selector, the combining
    // grapheme joiner, an annotation anchor. Decoded, "/a?b" would read as the other address "/ab".
    ["https://a.example/a%F3%A0%80%A1b", "https://a.example/a%F3%A0%80%A1b"],
    ["https://a.example/a%EF%B8%8Fb", "https://a.example/a%EF%B8%8Fb"],
    ["https://a.example/a%CD%8Fb", "https://a.example/a%CD%8Fb"],
    ["https://a.example/a%EF%BF%B9b", "https://a.example/a%EF%BF%B9b"],
  ])("%s reads %s", (url, shown) => {
    expect(readableUrl(url)).toBe(shown);
  });

  it.each([
    ["a cut sequence", "https://a.example/%E3%83", "https://a.example/%E3%83"],
    ["a byte that is not UTF-8", "https://a.example/%FF/%E3%83%9A", "https://a.example/%FF/ペ"],
    ["an encoded surrogate", "https://a.example/%ED%A0%80x", "https://a.example/%ED%A0%80x"],
    ["a lone percent sign", "https://a.example/%E3%8", "https://a.example/%E3%8"],
  ])("shows %s as it came, without failing", (_case, url, shown) => {
    expect(readableUrl(url)).toBe(shown);
  });
});
