import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, vi } from "vitest";
import { setTransport } from "../bridge";

// jsdom has no scrolling; the editor scrolls to its messages.
if (typeof window !== "undefined") window.scrollTo = vi.fn() as unknown as typeof window.scrollTo;

afterEach(() => {
  cleanup();
  setTransport(null);
});
