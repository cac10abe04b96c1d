// The back end's commands, by the name that the page sends. The command wrappers, the
// development back end and the tests all take their names from here.
const names = [
  "GetProfiles",
  "GetProfile",
  "SaveProfile",
  "DeleteProfile",
  "DuplicateProfile",
  "ReorderProfiles",
  "GetRunHistory",
  "GetHistoryNotice",
  "GetRunResult",
  "GetReferences",
  "OpenOutputFolder",
  "SelectOutputFolder",
  "StartCrawl",
  "StartSitemap",
  "StartRecheck",
  "StopRun",
  "GetActiveRun",
  "SubmitFeedback",
] as const;

export type CommandName = (typeof names)[number];

export const commandNames: readonly CommandName[] = names;

/** Each command name under its own name, so that a misspelt name fails to compile. */
export const Command = Object.fromEntries(names.map((name) => [name, name])) as { readonly [N in CommandName]: N };
