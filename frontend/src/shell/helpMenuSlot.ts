import { createContext, type ComponentType } from "react";

/**
 * The help menu shown at the right end of every page header. Each header draws its own
 * instance, so the menu and its dialogs close when the screen changes.
 */
export const HelpMenuSlot = createContext<ComponentType | null>(null);
