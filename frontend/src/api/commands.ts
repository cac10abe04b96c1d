import { call } from "../bridge";
import { Command, type CommandName } from "./commandNames";
import type { ActiveRun, Profile, ProfileSummary, ReferencePage, RunHistory, RunIDData, RunResultPage } from "./types";

/** A failure that the back end answered in its envelope. */
export class IpcError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = "IpcError";
    this.code = code;
  }
}

export function isIpcError(err: unknown, code?: string): err is IpcError {
  return err instanceof IpcError && (code === undefined || err.code === code);
}

const leadingCode = /^[A-Z][A-Z_]*(?::\s*|$)/;

/**
 * What a failure says to the user: the back end's own message without a leading error code
 * (a name taken answers "CONFLICT: プロファイル名…"), or the fallback when the failure is no
 * answer of the back end or its message is nothing but a code.
 */
export function failureText(err: unknown, fallback: string): string {
  if (!isIpcError(err)) return fallback;
  const words = err.message.replace(leadingCode, "").trim();
  return words === "" ? fallback : words;
}

type Envelope = Record<string, unknown>;

/** Sends a command and returns its envelope; an envelope with an error throws, even if it also has data. */
async function invoke(method: CommandName, ...args: unknown[]): Promise<Envelope> {
  const envelope = await call(method, args);
  if (typeof envelope !== "object" || envelope === null || Array.isArray(envelope)) {
    throw new Error(`${method}: the answer is not an envelope`);
  }
  const record = envelope as Envelope;
  const error = record.error;
  if (error !== undefined && error !== null) {
    const { code, message } = error as { code?: unknown; message?: unknown };
    throw new IpcError(String(code ?? ""), String(message ?? ""));
  }
  return record;
}

function listOf<T>(envelope: Envelope): T[] {
  return Array.isArray(envelope.data) ? (envelope.data as T[]) : [];
}

const profileListPaths = [
  ["crawl", "start_urls"],
  ["crawl", "allow_hosts"],
  ["exclude", "paths"],
  ["exclude", "extensions"],
  ["exclude", "remove_query_keys"],
  ["exclude", "keep_query_keys"],
] as const;

/**
 * The back end writes a list that was never set as null (for instance a profile file
 * without "exclude"); the screens join and count these lists, so they become empty lists.
 */
export function withProfileLists(profile: Profile): Profile {
  const copy = { ...profile } as unknown as Record<string, Record<string, unknown> | undefined>;
  for (const [section, key] of profileListPaths) {
    const record = { ...(copy[section] ?? {}) };
    if (!Array.isArray(record[key])) record[key] = [];
    copy[section] = record;
  }
  return copy as unknown as Profile;
}

export async function getProfiles(): Promise<ProfileSummary[]> {
  return listOf<ProfileSummary>(await invoke(Command.GetProfiles));
}

export async function getProfile(id: string): Promise<Profile> {
  const envelope = await invoke(Command.GetProfile, id);
  return withProfileLists(envelope.data as Profile);
}

export async function saveProfile(profile: Profile): Promise<Profile> {
  // The store stamps the time of change itself.
  const { updated_at: _ignored, ...withoutTime } = profile;
  const envelope = await invoke(Command.SaveProfile, withoutTime);
  return withProfileLists(envelope.data as Profile);
}

export async function duplicateProfile(id: string): Promise<void> {
  await invoke(Command.DuplicateProfile, id);
}

export async function deleteProfile(id: string): Promise<void> {
  await invoke(Command.DeleteProfile, id);
}

export async function reorderProfiles(ids: string[]): Promise<void> {
  await invoke(Command.ReorderProfiles, ids);
}

/** Checks the problem URLs of the run `runId` again, as a new run of the profile. */
export async function startRecheck(profileId: string, runId: string): Promise<RunIDData> {
  return (await invoke(Command.StartRecheck, profileId, runId)).data as RunIDData;
}

export async function startCrawl(profileId: string): Promise<RunIDData> {
  return (await invoke(Command.StartCrawl, profileId)).data as RunIDData;
}

export async function startSitemap(profileId: string): Promise<RunIDData> {
  return (await invoke(Command.StartSitemap, profileId)).data as RunIDData;
}

export async function stopRun(runId: string): Promise<void> {
  await invoke(Command.StopRun, runId);
}

/** The run under way (for instance after the page was reloaded), or null when none is. */
export async function getActiveRun(): Promise<ActiveRun | null> {
  const data = (await invoke(Command.GetActiveRun)).data;
  return typeof data === "object" && data !== null ? (data as ActiveRun) : null;
}

export async function getRunHistory(): Promise<RunHistory[]> {
  return listOf<RunHistory>(await invoke(Command.GetRunHistory));
}

/** Said once after an unreadable history file was set aside; null otherwise. */
export async function getHistoryNotice(): Promise<string | null> {
  const data = (await invoke(Command.GetHistoryNotice)).data;
  return typeof data === "string" ? data : null;
}

export async function getRunResult(runId: string, offset: number, limit: number): Promise<RunResultPage> {
  return (await invoke(Command.GetRunResult, runId, offset, limit)).data as RunResultPage;
}

/** The pages that link to `targetUrl` in the run, with their link texts (the back end keeps the first 100). */
export async function getReferences(runId: string, targetUrl: string, offset = 0, limit = 100): Promise<ReferencePage> {
  return (await invoke(Command.GetReferences, runId, targetUrl, offset, limit)).data as ReferencePage;
}

export async function openOutputFolder(runId: string): Promise<void> {
  await invoke(Command.OpenOutputFolder, runId);
}

/** The chosen folder, or undefined when the user cancelled the dialog. */
export async function selectOutputFolder(): Promise<string | undefined> {
  const path = (await invoke(Command.SelectOutputFolder)).path;
  return typeof path === "string" && path !== "" ? path : undefined;
}

/** The error code of SubmitFeedback when this build has no feedback service to send to. */
export const feedbackNotConfigured = "NOT_CONFIGURED";

export async function submitFeedback(message: string): Promise<void> {
  await invoke(Command.SubmitFeedback, message);
}
