import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { formatDate, formatDateTime, formatGroupedNumber } from "./format";

describe("display forms in local time", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "Asia/Tokyo";
  });
  afterAll(() => {
    process.env.TZ = zone;
  });

  it.each([
    ["2026-03-14T00:05:07Z", "2026/3/14 9:05:07", "2026/3/14"],
    ["2026-03-13T20:05:07.123456789-04:00", "2026/3/14 9:05:07", "2026/3/14"],
    ["2026-12-31T23:59:59.5+09:00", "2026/12/31 23:59:59", "2026/12/31"],
    ["2026-01-05T10:00:00.1+09:00", "2026/1/5 10:00:00", "2026/1/5"],
    ["not a time", "not a time", "not a time"],
  ])("%s", (text, dateTime, date) => {
    expect(formatDateTime(text)).toBe(dateTime);
    expect(formatDate(text)).toBe(date);
  });

  it.each([
    [0, "0"],
    [999, "999"],
    [12345, "12,345"],
    [1234567, "1,234,567"],
  ])("groups %d as %s", (n, shown) => {
    expect(formatGroupedNumber(n, "ja-JP")).toBe(shown);
  });
});
