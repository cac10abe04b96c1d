// Addresses as people read them: percent-encoded UTF-8 (Japanese paths) shown as its
// characters. Only for showing and searching; copies and reports keep the exact address.

const escapeRun = /(?:%[0-9A-Fa-f]{2})+/g;

// Characters that keep their escape: decoded they would change what the address says
// (reserved delimiters, "%"), or hide or reorder text (controls, blanks, bidirectional marks,
// and marks drawn as nothing: the combining grapheme joiner, variation selectors, annotation
// anchors, tag characters).
const keptEscaped =
  // eslint-disable-next-line no-control-regex, no-misleading-character-class -- controls and lone marks, written as escapes, are exactly what must stay escaped
  /[\u0000-\u0020\u007f-\u009f\u00a0\u00ad%#&+,/:;=?@[\]\u034f\u061c\u115f\u1160\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff9-\ufffb\u{e0000}-\u{e007f}\u{e0100}-\u{e01ef}]/u;

function decodeRun(run: string): string {
  let text: string;
  try {
    text = decodeURIComponent(run);
  } catch {
    return run; // not UTF-8: the raw escapes are the truthful text
  }
  let shown = "";
  for (const char of text) shown += keptEscaped.test(char) ? encodeURIComponent(char) : char;
  return shown;
}

/** The address with its percent-encoded UTF-8 decoded for reading; never throws. */
export function readableUrl(url: string): string {
  if (!url.includes("%")) return url;
  return url.replace(escapeRun, decodeRun);
}
