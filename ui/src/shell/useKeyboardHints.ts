import { useEffect } from "react";
import { installKeyboardHints } from "./keyboardHints";

// On-screen keyboard hints on the document for as long as the calling component lives.
export function useKeyboardHints(): void {
  useEffect(() => installKeyboardHints(window), []);
}
