import type { OverlayContent } from "../contract/contract";

export type LoadingBar = "indeterminate" | number;

export interface LoadingContent {
  title: string;
  /** "indeterminate" for a moving bar, otherwise the filled fraction 0–1. */
  bar: LoadingBar;
  line: string | null;
}

export const PROFILE_COUNT = 5;

// The texts and bar of the loading overlay for the content the host chose (connecting,
// syncing, waiting for the status report, or loading the five profiles with `count` in).
export function loadingContent(
  content: OverlayContent,
  count: number,
  halloween: boolean,
): LoadingContent {
  switch (content) {
    case "connecting":
      return { title: "Connecting…", bar: "indeterminate", line: null };
    case "syncing":
      return { title: "Syncing", bar: "indeterminate", line: "Please wait…" };
    case "waiting":
      return { title: "Waiting for device status…", bar: 1, line: "Syncing" };
    case "loading": {
      const loaded = Math.min(Math.max(count, 0), PROFILE_COUNT);
      return {
        title: halloween ? "Brewing…" : "Loading profiles",
        bar: loaded / PROFILE_COUNT,
        line: `${loaded} / ${PROFILE_COUNT}`,
      };
    }
  }
}
