// The payloads of the board pane's commands and events (declared in leaderboard.json).

export type BoardScope = "global" | "friends";
export type BoardWindow = "lifetime" | "monthly" | "weekly";
export type Freshness = "fresh" | "aging" | "stale";

export interface BoardRig {
  type: string;
  /** "Switch 2" or "Switch Go". */
  label: string;
  cycles: number;
  seconds: number;
  /** "2h 3m" */
  durationText: string;
}

export interface BoardEntry {
  userId: string;
  name: string;
  rank: number;
  isMe: boolean;
  cycles: number;
  seconds: number;
  durationText: string;
  /** "2× Switch 2 · Switch Go", or null. */
  rigSummary: string | null;
  freshness: Freshness | null;
  freshnessLabel: string | null;
  expanded: boolean;
  devices: BoardRig[];
}

export interface LeaderboardState {
  scope: BoardScope;
  window: BoardWindow;
  loading: boolean;
  error: string | null;
  entries: BoardEntry[];
}
