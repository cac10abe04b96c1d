// How the list and address fields turn typed text into values when the user leaves them.

/** Trims; completes a text without "http://" or "https://" with "https://". */
export function normalizeUrl(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "" || trimmed.startsWith("http://") || trimmed.startsWith("https://")) return trimmed;
  return "https://" + trimmed;
}

/** Splits at every comma, trims each piece, drops empty pieces, then applies the field's own form. */
export function parseCommaList(text: string, normalizeItem: (item: string) => string = (s) => s): string[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .map(normalizeItem);
}

export function joinCommaList(items: string[], displayItem: (item: string) => string = (s) => s): string {
  return items.map(displayItem).join(", ");
}

/** One item per line in the field's own form; lines that are empty in that form are dropped. */
export function parseLineList(text: string, normalizeItem: (line: string) => string = (s) => s): string[] {
  return text
    .split(/\r\n|\r|\n/)
    .map(normalizeItem)
    .filter((line) => line !== "");
}
