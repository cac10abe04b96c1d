import { useState } from "react";

/**
 * The text of a field that reports its value only when the user leaves it: the text
 * follows the value whenever the value's shown form changes from outside. It follows in
 * the same render, so the field never shows the old text beside the new value.
 */
export function useFieldText(shown: string): [string, (text: string) => void] {
  const [text, setText] = useState(shown);
  const [followed, setFollowed] = useState(shown);
  if (shown !== followed) {
    setFollowed(shown);
    setText(shown);
  }
  return [text, setText];
}
