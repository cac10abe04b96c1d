import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Profile } from "../api/types";
import { FakeBridge } from "../test/fakeBridge";
import { storedProfile } from "../test/profiles";
import { renderScreen } from "../test/render";
import { ProfileEditScreen } from "./ProfileEditScreen";

const user = userEvent.setup();
const field = (label: string) => screen.getByLabelText(label, { exact: false }) as HTMLInputElement;
const startUrl = () => field("起点URL");
const hosts = () => field("内部ホスト");

async function typeAndLeave(input: HTMLElement, text: string) {
  await user.clear(input);
  if (text !== "") await user.type(input, text);
  await user.tab();
}

function openNew() {
  const bridge = FakeBridge.install().answer("SaveProfile", ([p]: unknown[]) => ({ data: p }));
  return { bridge, ...renderScreen(<ProfileEditScreen profileId={null} cancelTo="home" />) };
}

async function openStored(profile: Profile) {
  const bridge = FakeBridge.install()
    .answer("GetProfile", { data: profile })
    .answer("SaveProfile", ([p]: unknown[]) => ({ data: p }));
  const view = renderScreen(<ProfileEditScreen profileId={profile.id} cancelTo="profile-list" />);
  await screen.findByDisplayValue(profile.profile_name);
  return { bridge, ...view };
}

const sentProfile = (bridge: FakeBridge) => bridge.callsOf("SaveProfile").at(-1)?.[0] as Profile;

describe("ProfileEditScreen", () => {
  it("completes the start URL and fills the hosts from it until the user leaves the hosts field", async () => {
    openNew();
    expect(screen.getByRole("heading", { name: "プロファイル新規作成" })).toBeInTheDocument();
    await typeAndLeave(startUrl(), "example.com/page");
    expect(startUrl()).toHaveValue("https://example.com/page");
    expect(hosts()).toHaveValue("example.com");

    await user.click(hosts());
    await user.tab();
    await typeAndLeave(startUrl(), "https://other.example/");
    expect(hosts()).toHaveValue("example.com");
  });

  // The back end compares each host with a page's host name as it stands: a blank around it
  // matches no page, and the site's own pages would all count as external.
  it("saves no host with blanks around it", async () => {
    const { bridge } = openNew();
    await typeAndLeave(field("プロファイル名"), "本番");
    await typeAndLeave(startUrl(), "https://a.example/");
    await typeAndLeave(hosts(), "a.example {enter} cdn.a.example");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(sentProfile(bridge).crawl.allow_hosts).toEqual(["a.example", "cdn.a.example"]);
    expect(hosts()).toHaveValue("a.example\ncdn.a.example");
  });

  it("keeps the hosts of a stored profile when its start URL changes", async () => {
    const profile = storedProfile("p1", "本番", {
      crawl: {
        start_urls: ["https://a.example/", "https://a.example/2"],
        allow_hosts: ["a.example", "cdn.a.example"],
        max_depth: 2,
        max_pages: 10,
      },
    });
    const { bridge } = await openStored(profile);
    expect(screen.getByRole("heading", { name: "プロファイル編集" })).toBeInTheDocument();
    await typeAndLeave(startUrl(), "b.example");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(sentProfile(bridge).crawl).toEqual({
      start_urls: ["https://b.example"],
      allow_hosts: ["a.example", "cdn.a.example"],
      max_depth: 2,
      max_pages: 10,
    });
  });

  it("lists every validation message, marks the wrong fields, focuses the first and sends nothing", async () => {
    const { bridge, navigate } = openNew();
    await user.click(screen.getByRole("button", { name: "保存" }));
    const box = screen.getByText("入力内容を確認してください").parentElement!;
    expect([...box.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "プロファイル名を入力してください",
      "起点URLを入力してください",
      "内部ホストを入力してください",
    ]);
    for (const [label, message] of [
      ["プロファイル名", "プロファイル名を入力してください"],
      ["起点URL", "起点URLを入力してください"],
      ["内部ホスト", "内部ホストを入力してください"],
    ]) {
      expect(field(label!)).toHaveAttribute("aria-invalid", "true");
      expect(field(label!)).toHaveAccessibleDescription(message);
    }
    expect(field("メモ")).not.toHaveAttribute("aria-invalid");
    expect(field("プロファイル名")).toHaveFocus();
    expect(bridge.callsOf("SaveProfile")).toEqual([]);
    expect(navigate).not.toHaveBeenCalled();
  });

  it("refuses a crawl whose hosts were emptied, and focuses the hosts", async () => {
    const { bridge } = openNew();
    await user.type(field("プロファイル名"), "本番");
    await typeAndLeave(startUrl(), "a.example");
    await typeAndLeave(hosts(), "");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(hosts()).toHaveFocus();
    expect(hosts()).toHaveAccessibleDescription("内部ホストを入力してください");
    expect(field("プロファイル名")).not.toHaveAttribute("aria-invalid");
    expect(bridge.callsOf("SaveProfile")).toEqual([]);
  });

  // A run skips a start URL that does not parse, checks nothing and ends as completed.
  it.each(["exa mple.com", "a.example:80a", "https://a.example:99999/"])(
    "refuses the start URL %j, which is no address, as it refuses such a sitemap URL",
    async (typed) => {
      const { bridge } = openNew();
      await user.type(field("プロファイル名"), "本番");
      await typeAndLeave(startUrl(), typed);
      await typeAndLeave(hosts(), "a.example");
      await user.click(screen.getByRole("button", { name: "保存" }));
      expect(startUrl()).toHaveAttribute("aria-invalid", "true");
      expect(bridge.callsOf("SaveProfile")).toEqual([]);
    },
  );

  it("says beside the field when it put https:// in front, until the user types again", async () => {
    openNew();
    await typeAndLeave(startUrl(), "https://a.example/");
    expect(screen.queryByText("先頭に https:// を補いました")).not.toBeInTheDocument();
    await typeAndLeave(startUrl(), "example.com/page");
    expect(startUrl()).toHaveAccessibleDescription("先頭に https:// を補いました");
    await user.type(startUrl(), "2");
    expect(screen.queryByText("先頭に https:// を補いました")).not.toBeInTheDocument();
  });

  it("keeps the other mode's values while switching modes, the hosts following each mode's address", async () => {
    const { bridge } = openNew();
    await user.type(field("プロファイル名"), "両方");
    await typeAndLeave(startUrl(), "a.example");
    await user.selectOptions(field("モード"), "sitemap");
    expect(screen.queryByLabelText("起点URL", { exact: false })).not.toBeInTheDocument();
    expect(hosts()).toHaveValue("");
    await typeAndLeave(field("sitemap.xml URL"), "b.example/sitemap.xml");
    expect(field("sitemap.xml URL")).toHaveValue("https://b.example/sitemap.xml");
    expect(hosts()).toHaveValue("b.example");
    await user.selectOptions(field("モード"), "crawl");
    expect(startUrl()).toHaveValue("https://a.example");
    expect(hosts()).toHaveValue("a.example");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(sentProfile(bridge)).toMatchObject({
      mode: "crawl",
      crawl: { start_urls: ["https://a.example"], allow_hosts: ["a.example"] },
      sitemap: { sitemap_url: "https://b.example/sitemap.xml" },
    });
  });

  it("fills the hosts from the sitemap URL, requires them, and keeps the user's own", async () => {
    const { bridge } = openNew();
    await user.type(field("プロファイル名"), "地図");
    await user.selectOptions(field("モード"), "sitemap");
    await typeAndLeave(field("sitemap.xml URL"), "Example.com:8443/sitemap.xml");
    expect(hosts()).toHaveValue("example.com");
    await typeAndLeave(field("sitemap.xml URL"), "https://www.example.com/sitemap.xml");
    expect(hosts()).toHaveValue("www.example.com");

    await typeAndLeave(hosts(), "");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(hosts()).toHaveFocus();
    expect(hosts()).toHaveAccessibleDescription("内部ホストを入力してください");
    expect(bridge.callsOf("SaveProfile")).toEqual([]);

    await typeAndLeave(hosts(), "example.com\ncdn.example.com");
    await typeAndLeave(field("sitemap.xml URL"), "https://other.example/sitemap.xml");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(sentProfile(bridge)).toMatchObject({
      mode: "sitemap",
      crawl: { allow_hosts: ["example.com", "cdn.example.com"] },
      sitemap: { sitemap_url: "https://other.example/sitemap.xml" },
    });
  });

  it("starts a stored sitemap profile without hosts from its sitemap's host", async () => {
    const { bridge } = await openStored(
      storedProfile("p1", "古い地図", {
        mode: "sitemap",
        sitemap: { sitemap_url: "https://a.example/sitemap.xml", max_pages: 60 },
      }),
    );
    expect(hosts()).toHaveValue("a.example");
    await typeAndLeave(field("sitemap.xml URL"), "https://b.example/sitemap.xml");
    expect(hosts()).toHaveValue("b.example");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(sentProfile(bridge).crawl.allow_hosts).toEqual(["b.example"]);
  });

  it("stores extensions with their dot and shows them without", async () => {
    const { bridge } = await openStored(
      storedProfile("p1", "拡張子", {
        crawl: { ...storedProfile("", "").crawl, start_urls: ["https://a.example/"], allow_hosts: ["a.example"] },
      }),
    );
    await user.click(screen.getByRole("button", { name: /詳細設定/ }));
    expect(field("除外拡張子")).toHaveValue("zip, exe");
    await typeAndLeave(field("除外拡張子"), "pdf, .zip ,, exe");
    expect(field("除外拡張子")).toHaveValue("pdf, zip, exe");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(sentProfile(bridge).exclude.extensions).toEqual([".pdf", ".zip", ".exe"]);
  });

  it("saves a valid profile and shows the profile list", async () => {
    const profile = storedProfile("p1", "本番", {
      crawl: { ...storedProfile("", "").crawl, start_urls: ["https://a.example/"], allow_hosts: ["a.example"] },
    });
    const { bridge, navigate } = await openStored(profile);
    await user.click(screen.getByRole("button", { name: "保存" }));
    const { updated_at: _notSent, ...expected } = profile;
    expect(sentProfile(bridge)).toEqual(expected);
    expect(navigate).toHaveBeenCalledWith({ name: "profile-list" });
  });

  it.each([
    [
      "the back end's message, at the name too, which takes the focus,",
      { error: { code: "CONFLICT", message: "CONFLICT: プロファイル名「本番」は既に使用されています" } },
      "プロファイル名「本番」は既に使用されています",
      "プロファイル名",
    ],
    ["a fixed text for any other failure, the focus back on 保存,", new Error("gone"), "保存に失敗しました", "保存"],
  ])("shows %s when saving fails and allows another try", async (_name, answer, message, focused) => {
    const profile = storedProfile("p1", "本番", {
      crawl: { ...storedProfile("", "").crawl, start_urls: ["https://a.example/"], allow_hosts: ["a.example"] },
    });
    const { bridge, navigate } = await openStored(profile);
    bridge.hold("SaveProfile");
    await user.click(screen.getByRole("button", { name: "保存" }));
    expect(screen.getByRole("button", { name: "保存中..." })).toBeDisabled();
    const pending = bridge.pending("SaveProfile")[0]!;
    await act(async () => (answer instanceof Error ? pending.reject(answer) : pending.resolve(answer)));
    expect(screen.getByRole("alert")).toHaveTextContent(new RegExp(`^${message}✕$`));
    expect(screen.getByRole("button", { name: "保存" })).toBeEnabled();
    expect(field("プロファイル名")).toHaveValue("本番");
    expect(screen.getByRole(focused === "保存" ? "button" : "textbox", { name: focused })).toHaveFocus();
    if (focused === "プロファイル名") {
      expect(field("プロファイル名")).toHaveAccessibleDescription(message);
      await user.type(field("プロファイル名"), "2");
      expect(field("プロファイル名")).not.toHaveAttribute("aria-invalid");
    }
    expect(navigate).not.toHaveBeenCalled();
  });

  it("falls back to a new profile when loading fails", async () => {
    const bridge = FakeBridge.install().answer("GetProfile", { error: { code: "NOT_FOUND", message: "NOT_FOUND" } });
    renderScreen(<ProfileEditScreen profileId="gone" cancelTo="home" />);
    expect(await screen.findByRole("alert")).toHaveTextContent("プロファイルの読み込みに失敗しました");
    expect(screen.getByRole("heading", { name: "プロファイル編集" })).toBeInTheDocument();
    expect(field("プロファイル名")).toHaveValue("");
    expect(bridge.callsOf("GetProfile")).toEqual([["gone"]]);
  });

  it("chooses the output folder, and switching CSV off disables the folder row but keeps its value", async () => {
    const bridge = openNew().bridge.answer("SelectOutputFolder", {});
    await user.click(screen.getByRole("button", { name: /詳細設定/ }));
    const browse = screen.getByRole("button", { name: "参照..." });
    await user.click(browse);
    expect(field("出力先フォルダ")).toHaveValue("~/Downloads");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();

    bridge.answer("SelectOutputFolder", { path: "/home/u/reports" });
    await user.click(browse);
    expect(field("出力先フォルダ")).toHaveValue("/home/u/reports");

    const noDisplay = "フォルダ選択ダイアログを表示できません。出力先のパスを直接入力してください。";
    bridge.answer("SelectOutputFolder", { error: { code: "INTERNAL", message: noDisplay } });
    await user.click(browse);
    expect(screen.getByRole("alert")).toHaveTextContent(noDisplay);
    expect(field("出力先フォルダ")).toHaveAccessibleDescription(noDisplay);
    expect(field("出力先フォルダ")).toHaveValue("/home/u/reports");
    bridge.answer("SelectOutputFolder", () => {
      throw new Error("bridge gone");
    });
    await user.click(browse);
    expect(screen.getByRole("alert")).toHaveTextContent("フォルダの選択に失敗しました");
    await user.type(field("出力先フォルダ"), "/x");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();

    await user.click(screen.getByLabelText("CSV 出力"));
    expect(field("出力先フォルダ")).toBeDisabled();
    expect(field("出力先フォルダ")).toHaveValue("/home/u/reports/x");
    expect(browse).toBeDisabled();
  });
});
