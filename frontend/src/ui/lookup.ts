/** The entry that a table of values gives one value, or undefined for a value it does not name. */
export function lookUp<Entry>(table: Record<string, Entry>, value: string): Entry | undefined {
  // Own keys only, so that values such as "constructor" find nothing.
  return Object.hasOwn(table, value) ? table[value] : undefined;
}
