export type LoadingBar = "indeterminate" | number;

export interface LoadingContent {
  title: string;
  /** "indeterminate" for a moving bar, otherwise the filled fraction 0–1. */
  bar: LoadingBar;
  line: string | null;
}

export interface LoadingInputs {
  connecting: boolean;
  connected: boolean;
  postConnectSyncing: boolean;
  a3ReceivedCount: number;
  a9ReceivedCount: number;
  halloween: boolean;
}

export const PROFILE_COUNT = 5;

// What the loading overlay shows: the first matching of connecting, syncing, waiting for the
// status report, and loading the five profiles.
export function loadingContent(s: LoadingInputs): LoadingContent {
  if (s.connecting && !s.connected)
    return { title: "Connecting…", bar: "indeterminate", line: null };
  if (s.postConnectSyncing) return { title: "Syncing", bar: "indeterminate", line: "Please wait…" };
  if (s.a3ReceivedCount >= PROFILE_COUNT && s.a9ReceivedCount < 1) {
    return { title: "Waiting for device status…", bar: 1, line: "Syncing" };
  }
  const loaded = Math.min(Math.max(s.a3ReceivedCount, 0), PROFILE_COUNT);
  return {
    title: s.halloween ? "Brewing…" : "Loading profiles",
    bar: loaded / PROFILE_COUNT,
    line: `${loaded} / ${PROFILE_COUNT}`,
  };
}
