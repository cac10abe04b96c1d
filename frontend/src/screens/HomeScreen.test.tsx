import { act, screen, waitFor, within } from "@testing-library/react";
import { createRoot } from "react-dom/client";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Profile } from "../api/types";
import { FakeBridge } from "../test/fakeBridge";
import { storedProfile, summaryOf } from "../test/profiles";
import { NavigationContext } from "../shell/navigation";
import { renderScreen } from "../test/render";
import { HomeScreen, homeViewState } from "./HomeScreen";

const crawlProfile = storedProfile("p1", "本番サイト", {
  crawl: { start_urls: ["https://a.example/"], allow_hosts: ["a.example"], max_depth: 1, max_pages: 60 },
  exclude: { paths: ["/admin"], extensions: [".zip", "exe"], remove_query_keys: ["gclid"], keep_query_keys: [] },
});
const sitemapProfile = storedProfile("p2", "サイトマップ検査", {
  mode: "sitemap",
  sitemap: { sitemap_url: "https://b.example/sitemap.xml", max_pages: 60 },
});

function withProfiles(...profiles: Profile[]) {
  const bridge = FakeBridge.install().answer("GetProfiles", profiles.length ? { data: profiles.map(summaryOf) } : {});
  return bridge.answer("GetProfile", ([id]: unknown[]) => ({ data: profiles.find((p) => p.id === id) }));
}

const settingsCard = () => screen.getByRole("region", { name: "設定" });
const runButton = () => screen.getByRole("button", { name: /^(実行|起動中\.\.\.)$/ });

describe("home view state", () => {
  const normal = {
    listFailed: false,
    listEmpty: false,
    selectedId: "p1",
    profileFailed: false,
    profileLoading: false,
    targetUrl: "https://a.example/",
  };
  it.each([
    ["list failed, even with an empty list", { listFailed: true, listEmpty: true }, "load-failure"],
    ["empty list", { listEmpty: true, selectedId: "", profileFailed: true }, "initial"],
    ["nothing selected", { selectedId: "" }, "initial"],
    ["profile failed", { profileFailed: true, targetUrl: "" }, "load-failure"],
    ["no target URL", { targetUrl: "" }, "config-missing"],
    ["no target URL yet while loading", { targetUrl: "", profileLoading: true }, "normal"],
    ["loaded with target URL", {}, "normal"],
  ])("%s", (_name, changes, expected) => {
    expect(homeViewState({ ...normal, ...changes })).toBe(expected);
  });
});

describe("HomeScreen", () => {
  it("shows the settings of the first profile, extensions without their dot", async () => {
    withProfiles(crawlProfile, sitemapProfile);
    renderScreen(<HomeScreen />);
    const card = await screen.findByText("https://a.example/").then(() => settingsCard());
    expect(within(card).getByText("クロール")).toBeInTheDocument();
    expect(within(card).getByText("zip")).toBeInTheDocument();
    expect(within(card).getByText("exe")).toBeInTheDocument();
    expect(within(card).getByText("/admin")).toBeInTheDocument();
    expect(runButton()).toBeEnabled();
  });

  it("shows the sitemap address of a sitemap profile", async () => {
    withProfiles(sitemapProfile);
    renderScreen(<HomeScreen />);
    expect(await screen.findByText("https://b.example/sitemap.xml")).toBeInTheDocument();
    expect(within(settingsCard()).getByText("サイトマップ")).toBeInTheDocument();
  });

  it("without profiles offers the empty entry and no run", async () => {
    withProfiles();
    renderScreen(<HomeScreen />);
    expect(await screen.findByRole("option", { name: "（プロファイルがありません）" })).toBeInTheDocument();
    expect(screen.getByText("プロファイル管理から新しいプロファイルを作成してください")).toBeInTheDocument();
    expect(runButton()).toBeDisabled();
  });

  it("asks for a target URL when the profile has none", async () => {
    withProfiles(storedProfile("p3", "空"));
    renderScreen(<HomeScreen />);
    expect(await screen.findByText("詳細設定で対象URLを設定してください")).toBeInTheDocument();
    expect(runButton()).toBeDisabled();
  });

  it("shows the profile that the drop-down shows when answers come out of order", async () => {
    const bridge = withProfiles(crawlProfile, sitemapProfile).hold("GetProfile");
    renderScreen(<HomeScreen />);
    await userEvent.selectOptions(await screen.findByRole("combobox"), "p2");
    const [first, second] = bridge.pending("GetProfile");
    expect([first?.args, second?.args]).toEqual([["p1"], ["p2"]]);
    await act(async () => second!.resolve({ data: sitemapProfile }));
    await act(async () => first!.resolve({ data: crawlProfile }));
    expect(screen.getByText("https://b.example/sitemap.xml")).toBeInTheDocument();
    expect(screen.queryByText("https://a.example/")).not.toBeInTheDocument();
  });

  it("after a failed load, reload selects the first profile again", async () => {
    const bridge = withProfiles(crawlProfile, sitemapProfile);
    renderScreen(<HomeScreen />);
    await screen.findByText("https://a.example/");
    bridge.answer("GetProfile", { error: { code: "INTERNAL", message: "broken" } });
    await userEvent.selectOptions(screen.getByRole("combobox"), "p2");
    expect(await screen.findByText("プロファイルを読み込めませんでした")).toBeInTheDocument();
    expect(runButton()).toBeDisabled();

    withProfiles(crawlProfile, sitemapProfile);
    await userEvent.click(screen.getByRole("button", { name: "再読み込み" }));
    expect(await screen.findByText("https://a.example/")).toBeInTheDocument();
    expect(screen.getByRole("combobox")).toHaveValue("p1");
  });

  it.each([
    [{ error: { code: "CONFLICT", message: "busy" } }, "実行中の処理があります"],
    [{ error: { code: "NOT_FOUND", message: "NOT_FOUND" } }, "実行の開始に失敗しました"],
  ])("reports a start that fails with %j", async (answer, message) => {
    const bridge = withProfiles(sitemapProfile).hold("StartSitemap");
    const { navigate } = renderScreen(<HomeScreen />);
    await screen.findByText("https://b.example/sitemap.xml");
    await userEvent.click(runButton());
    expect(runButton()).toHaveTextContent("起動中...");
    expect(runButton()).toBeDisabled();
    await act(async () => bridge.pending("StartSitemap")[0]!.resolve(answer));
    expect(screen.getByRole("alert")).toHaveTextContent(message);
    expect(runButton()).toBeEnabled();
    expect(navigate).not.toHaveBeenCalled();
  });

  it("starts the run with the command of the profile's mode and shows it running", async () => {
    const bridge = withProfiles(sitemapProfile).answer("StartSitemap", { data: { run_id: "r9" } });
    const { navigate } = renderScreen(<HomeScreen />);
    await screen.findByText("https://b.example/sitemap.xml");
    await userEvent.click(runButton());
    expect(bridge.callsOf("StartSitemap")).toEqual([["p2"]]);
    expect(navigate).toHaveBeenCalledWith({ name: "running", runId: "r9", profileId: "p2" });
  });
});

describe("HomeScreen as the browser draws it", () => {
  it("never shows a profile as lacking its target URL while that profile is still being fetched", async () => {
    withProfiles(crawlProfile);
    // Outside act, so that React commits and runs effects on its own schedule, as in the page.
    const reactGlobals = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = reactGlobals.IS_REACT_ACT_ENVIRONMENT;
    reactGlobals.IS_REACT_ACT_ENVIRONMENT = false;
    const host = document.createElement("div");
    document.body.appendChild(host);
    const seen: string[] = [];
    const observer = new MutationObserver(() => seen.push(host.textContent ?? ""));
    observer.observe(host, { subtree: true, childList: true, characterData: true });
    const root = createRoot(host);
    try {
      root.render(
        <NavigationContext.Provider value={() => {}}>
          <HomeScreen />
        </NavigationContext.Provider>,
      );
      await waitFor(() => expect(host).toHaveTextContent("https://a.example/"));
      expect(seen.filter((text) => text.includes("詳細設定で対象URLを設定してください"))).toEqual([]);
    } finally {
      observer.disconnect();
      root.unmount();
      host.remove();
      reactGlobals.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  });
});
