// Display forms shared by all screens, in the computer's local time.

function parseTime(text: string): Date | null {
  // RFC 3339 allows up to nine fraction digits; the date-time string format of
  // every browser engine is only sure to take exactly three.
  const normalised = text.replace(/\.(\d+)/, (_m, digits: string) => "." + digits.slice(0, 3).padEnd(3, "0"));
  const date = new Date(normalised);
  return Number.isNaN(date.getTime()) ? null : date;
}

function datePart(date: Date): string {
  return `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()}`;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** 2026/3/14 9:05:07; text that is no time value is shown as it came. */
export function formatDateTime(text: string): string {
  const date = parseTime(text);
  if (!date) return text;
  return `${datePart(date)} ${date.getHours()}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`;
}

/** 2026/3/14; text that is no time value is shown as it came. */
export function formatDate(text: string): string {
  const date = parseTime(text);
  return date ? datePart(date) : text;
}

/** An integer with thousands grouped by the separator of the user's locale. */
export function formatGroupedNumber(value: number, locale?: string): string {
  return new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(value);
}
