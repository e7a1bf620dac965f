import { useCallback, useEffect, useRef, useState } from "react";

// How long "Copied" stays: the account panes and the remote control pane differ.
export const SOCIAL_COPIED_MS = 1800;
export const REMOTE_COPIED_MS = 1500;

// A copy button's "Copied" mark: `copy` puts the text on the clipboard and, when that
// worked, sets the mark for `shownMs`. Resolves whether the copy worked.
export function useCopied(
  copyText: (text: string) => Promise<void>,
  shownMs: number,
): { copied: boolean; copy: (text: string) => Promise<boolean> } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);
  const copy = useCallback(
    (text: string) =>
      Promise.resolve()
        .then(() => copyText(text))
        .then(
          () => {
            if (alive.current) {
              clearTimeout(timer.current);
              setCopied(true);
              timer.current = setTimeout(() => setCopied(false), shownMs);
            }
            return true;
          },
          () => false,
        ),
    [copyText, shownMs],
  );
  return { copied, copy };
}
