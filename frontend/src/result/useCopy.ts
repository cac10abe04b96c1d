import { useCallback, useEffect, useRef, useState } from "react";
import { writeClipboard } from "./clipboard";

const copiedMillis = 2000;

/**
 * Copying with a short acknowledgement: `copied` names what was copied last for two
 * seconds. A refused copy calls `onFailure`, which must keep its identity.
 */
export function useCopy(onFailure: () => void) {
  const [copied, setCopied] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(
    async (text: string, what: string) => {
      try {
        await writeClipboard(text);
      } catch {
        onFailure();
        return;
      }
      setCopied(what);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(null), copiedMillis);
    },
    [onFailure],
  );

  return { copied, copy };
}
