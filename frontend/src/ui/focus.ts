// Moving the keyboard focus inside the page's own dialogs, menus and screens.

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

/** The elements of a container that Tab reaches, in document order. */
export function tabbableIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusableSelector)].filter((element) => !element.hidden);
}

/** Gives the focus back to an element that had it, when that element is still in the page. */
export function restoreFocus(element: Element | null): void {
  if (element instanceof HTMLElement && element.isConnected) element.focus({ preventScroll: true });
}

/**
 * Keeps Tab and Shift+Tab inside the container: from its last element Tab goes to its
 * first, and from its first Shift+Tab goes to its last. Answers whether it moved the focus.
 */
export function wrapTab(container: HTMLElement, event: { key: string; shiftKey: boolean }): boolean {
  if (event.key !== "Tab") return false;
  const elements = tabbableIn(container);
  if (elements.length === 0) return true;
  const first = elements[0]!;
  const last = elements[elements.length - 1]!;
  const active = document.activeElement;
  const inside = active instanceof Node && container.contains(active);
  if (event.shiftKey && (active === first || !inside)) {
    last.focus();
    return true;
  }
  if (!event.shiftKey && (active === last || !inside)) {
    first.focus();
    return true;
  }
  return false;
}
