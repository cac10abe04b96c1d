import { describe, expect, it } from "vitest";
import { FakeBridge } from "../test/fakeBridge";
import {
  failureText,
  getActiveRun,
  getProfile,
  getProfiles,
  getRunHistory,
  IpcError,
  saveProfile,
  selectOutputFolder,
  startSitemap,
  stopRun,
} from "./commands";
import { newProfileDefaults } from "../profile/defaults";

const conflict = { code: "CONFLICT", message: "実行中の処理があります" };
const activeRun = {
  run_id: "r1",
  profile_id: "p1",
  profile_name: "サイトA",
  mode: "crawl",
  started_at: "2026-03-14T09:05:07+09:00",
  progress: { run_id: "r1", pages_checked: 3, resources_checked: 1, links_found: 9, problem_urls: 0, current_url: "" },
};

describe("envelope unwrapping", () => {
  it.each([
    ["GetProfiles without data", "GetProfiles", {}, getProfiles, []],
    ["GetProfiles with data", "GetProfiles", { data: [{ id: "a" }] }, getProfiles, [{ id: "a" }]],
    ["GetRunHistory without data", "GetRunHistory", {}, getRunHistory, []],
    ["SelectOutputFolder cancelled", "SelectOutputFolder", {}, selectOutputFolder, undefined],
    ["SelectOutputFolder with empty path", "SelectOutputFolder", { path: "" }, selectOutputFolder, undefined],
    ["SelectOutputFolder chosen", "SelectOutputFolder", { path: "/home/u/out" }, selectOutputFolder, "/home/u/out"],
    ["StartSitemap", "StartSitemap", { data: { run_id: "r1" } }, () => startSitemap("p"), { run_id: "r1" }],
    ["StopRun", "StopRun", {}, () => stopRun("r1"), undefined],
    ["GetActiveRun when idle", "GetActiveRun", {}, getActiveRun, null],
    ["GetActiveRun during a run", "GetActiveRun", { data: activeRun }, getActiveRun, activeRun],
  ])("%s", async (_name, method, envelope, run, expected) => {
    FakeBridge.install().answer(method, envelope);
    await expect((run as () => Promise<unknown>)()).resolves.toEqual(expected);
  });

  it.each([
    ["an error envelope", { error: conflict }],
    ["an envelope holding data and error", { data: [{ id: "a" }], error: conflict }],
  ])("throws IpcError for %s", async (_name, envelope) => {
    FakeBridge.install().answer("GetProfiles", envelope);
    const err = await getProfiles().catch((e: unknown) => e);
    expect(err).toBeInstanceOf(IpcError);
    expect(err).toBeInstanceOf(Error);
    expect(err).toMatchObject({ name: "IpcError", code: "CONFLICT", message: "実行中の処理があります" });
  });

  it("passes a rejected call on unchanged", async () => {
    const failure = new Error("bridge gone");
    FakeBridge.install().answer("StopRun", () => {
      throw failure;
    });
    await expect(stopRun("r1")).rejects.toBe(failure);
  });

  it("sends the command name and its arguments in order", async () => {
    const bridge = FakeBridge.install().answer("StartSitemap", { data: { run_id: "r" } });
    await startSitemap("profile-1");
    expect(bridge.calls).toEqual([{ method: "StartSitemap", args: ["profile-1"] }]);
  });
});

describe("profiles", () => {
  it("sends a profile to SaveProfile without its time of change", async () => {
    const bridge = FakeBridge.install().answer("SaveProfile", ([p]: unknown[]) => ({ data: p }));
    const profile = { ...newProfileDefaults(), id: "p1", updated_at: "2026-03-14T09:05:07+09:00", sort_order: 3 };
    await saveProfile(profile);
    const [sent] = bridge.callsOf("SaveProfile")[0]!;
    expect(sent).not.toHaveProperty("updated_at");
    const { updated_at: _dropped, ...rest } = profile;
    expect(sent).toEqual(rest);
  });

  it("reads lists written as null or left out as empty lists", async () => {
    const stored = newProfileDefaults();
    const raw = {
      ...stored,
      crawl: { ...stored.crawl, start_urls: null, allow_hosts: ["a.example"] },
      exclude: undefined,
    };
    FakeBridge.install().answer("GetProfile", { data: raw });
    const profile = await getProfile("p1");
    expect(profile.crawl.start_urls).toEqual([]);
    expect(profile.crawl.allow_hosts).toEqual(["a.example"]);
    expect(profile.exclude).toEqual({ paths: [], extensions: [], remove_query_keys: [], keep_query_keys: [] });
    expect(profile.crawl.max_pages).toBe(stored.crawl.max_pages);
  });
});

describe("failure texts", () => {
  it.each([
    [
      "a code before the message",
      new IpcError("CONFLICT", "CONFLICT: プロファイル名「本番」は既に使用されています"),
      "プロファイル名「本番」は既に使用されています",
    ],
    ["a message without code", new IpcError("INTERNAL", "パスを直接入力してください"), "パスを直接入力してください"],
    ["a message that is only a code", new IpcError("NOT_FOUND", "NOT_FOUND"), "保存に失敗しました"],
    [
      "a message that starts with Latin words",
      new IpcError("INTERNAL", "HTTP 500: サーバーエラー"),
      "HTTP 500: サーバーエラー",
    ],
    ["a failure that is no answer of the back end", new Error("bridge gone"), "保存に失敗しました"],
  ])("%s", (_case, err, shown) => {
    expect(failureText(err, "保存に失敗しました")).toBe(shown);
  });
});
