import { useLayoutEffect } from "react";

// Publishes the navigation bar's height as the page's `--nav-height`, which the scrolling
// areas reserve as scroll padding: a control brought into view by Tab or by a script stops
// above the fixed bar instead of behind it.
export function useNavBarRoom(navHeight: number): void {
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.style.setProperty("--nav-height", `${navHeight}px`);
    return () => void root.style.removeProperty("--nav-height");
  }, [navHeight]);
}
