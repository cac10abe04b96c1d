import { useEffect, useState } from "react";

/**
 * The text of a field that reports its value only when the user leaves it: the text
 * follows the value whenever the value's shown form changes from outside.
 */
export function useFieldText(shown: string): [string, (text: string) => void] {
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  return [text, setText];
}
