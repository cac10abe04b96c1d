// Site data (addresses, result details) placed inside the Markdown that the result screen
// copies. Whatever a site writes, it stays text on its own line: it cannot start lines,
// headings, emphasis, links, tables or HTML in the ticket it is pasted into.
//
// Ordinary values pass unchanged, so the copy reads as before. A value that holds anything
// Markdown could act on goes whole into a code span: unlike backslash escapes, a code span
// keeps the exact address, character for character, in the raw text and in the rendered
// page alike, so a person can still read and copy it. Line breaks and control characters
// cannot stay even there (a line break ends the line before inline parsing starts), so they
// are written as their percent-encoded bytes, which is how an address carries them anyway.
//
// Readers that link bare addresses leave a last ".", ",", ";", "!", "?" or unmatched ")" out
// of the link, so the ticket would open another page. Such an address goes between "<" and
// ">", where every reader links the whole address.

/** C0 and C1 controls (line feed, carriage return, U+0085...), the line and paragraph separators, bidi overrides and isolates. */
const unsafeCharacters = /[\p{Cc}\u2028\u2029\u202a-\u202e\u2066-\u2069]/gu;

/** What Markdown can act on in the middle of a line (GitHub's flavour included). */
const activeCharacters = /[\\`*~[\]<>|$]/u;
/** An underscore that can open or close emphasis: one not standing between two letters or digits. */
const looseUnderscore = /(?<![\p{L}\p{N}])_|_(?![\p{L}\p{N}])/u;
/** A character reference, which the reader would see decoded. */
const characterReference = /&(?:#\d+|#x[0-9a-f]+|[a-z][a-z0-9]*);/iu;
/** At the start of a list item: anything that could open a block (heading, quote, list, fence, indent). */
const blockStart = /^(?![\p{L}\p{N}])|^\d+[.)]/u;
/** Blanks at either end, and a "#" after a blank, which a heading would drop as its closing sequence. */
const edgeBlanks = /^\s|\s$|\s#/u;

/** An http(s) address without blanks: what a "<...>" link can hold whole. */
const autolinkable = /^https?:\/\/[^ ]*$/iu;
const droppedLastCharacter = /[.,;!?]$/u;

/** Whether a reader linking the bare address would leave its last character out of the link. */
function losesLastCharacterAsBareLink(text: string): boolean {
  if (!autolinkable.test(text)) return false;
  if (droppedLastCharacter.test(text)) return true;
  const count = (bracket: string) => text.split(bracket).length - 1;
  return text.endsWith(")") && count(")") > count("(");
}

function percentEncoded(character: string): string {
  return encodeURIComponent(character);
}

function needsCodeSpan(text: string): boolean {
  return [activeCharacters, looseUnderscore, characterReference, blockStart, edgeBlanks].some((rule) =>
    rule.test(text),
  );
}

/** The text as a code span whose fence is longer than any run of backticks inside it. */
function codeSpan(text: string): string {
  const longestRun = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = "`".repeat(longestRun + 1);
  // A reader strips one blank from each end when both are there: one more keeps the text's
  // own, and a blank beside a backtick keeps it apart from the fence.
  const stripped = /^`|`$/.test(text) || (/^ .* $/su.test(text) && !/^ +$/.test(text));
  const padded = stripped ? ` ${text} ` : text;
  return fence + padded + fence;
}

/** One value of site data as it goes into a line of Markdown. */
export function markdownText(data: string): string {
  const oneLine = data.replace(unsafeCharacters, percentEncoded);
  if (oneLine === "") return oneLine;
  if (needsCodeSpan(oneLine)) return codeSpan(oneLine);
  return losesLastCharacterAsBareLink(oneLine) ? `<${oneLine}>` : oneLine;
}
