import { createContext, useContext } from "react";

/** The help and legal pages that the application shows itself, from the help menu. */
export type HelpPageName = "guide" | "faq" | "privacy" | "terms";

/**
 * Opens a help page over the current screen. The screen below stays as it is (its form, a
 * run in progress), and the page's "← 戻る" shows it again.
 */
export const ShowHelpContext = createContext<((page: HelpPageName) => void) | null>(null);

export function useShowHelp(): (page: HelpPageName) => void {
  const show = useContext(ShowHelpContext);
  if (!show) throw new Error("useShowHelp outside the application root");
  return show;
}
