import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { vi } from "vitest";
import { NavigationContext, type Navigate } from "../shell/navigation";

/** Renders one screen with a navigation spy in place of the application root. */
export function renderScreen(screen: ReactElement) {
  const navigate = vi.fn<Navigate>();
  const view = render(<NavigationContext.Provider value={navigate}>{screen}</NavigationContext.Provider>);
  return { navigate, ...view };
}
