// What the Leaderboard tab shows for a board state: its tab rows, the snapshot note, the
// empty text and each row's toggle and numbers.
import type {
  BoardEntry,
  BoardScope,
  BoardWindow,
  LeaderboardState,
} from "../contract/leaderboard";
import type { TabItem } from "./SectionTabs";

export const SCOPES: readonly TabItem<BoardScope>[] = [
  { id: "global", label: "Global" },
  { id: "friends", label: "Friends" },
];

export const WINDOWS: readonly TabItem<BoardWindow>[] = [
  { id: "lifetime", label: "All time" },
  { id: "monthly", label: "This month" },
  { id: "weekly", label: "This week" },
];

export const SNAPSHOT_NOTE =
  "Counted from daily snapshots, so a rig bought second hand doesn't bring someone else's numbers with it. A rig counts from its first snapshot, so a new one fills in over its first week.";

export const LOADING_TEXT = "Loading the board…";

/** The note under the time range, for the windows counted from snapshots. */
export function snapshotNote(window: BoardWindow): string | null {
  return window === "lifetime" ? null : SNAPSHOT_NOTE;
}

/** What fills the list's place: loading, an empty board's text, or the rows (null). */
export function boardPlaceholder(
  board: Pick<LeaderboardState, "loading" | "scope" | "entries">,
): { loading: boolean; text: string } | null {
  if (board.loading) return { loading: true, text: LOADING_TEXT };
  if (board.entries.length > 0) return null;
  return {
    loading: false,
    text:
      board.scope === "friends"
        ? "No friends on the board yet. Add someone by code from your profile."
        : "Nothing here yet. Be the first.",
  };
}

/** The "Per device" / "Total" toggle, only for entries with more than one rig. */
export function toggleLabel(entry: BoardEntry): string | null {
  if (entry.devices.length < 2) return null;
  return entry.expanded ? "Total" : "Per device";
}

export interface BoardLine {
  key: string;
  label: string | null;
  cycles: string;
  duration: string;
}

/** Collapsed: the totals; expanded: one line per rig. */
export function boardLines(entry: BoardEntry, formatCount: (n: number) => string): BoardLine[] {
  if (entry.expanded && entry.devices.length > 1)
    return entry.devices.map((rig, i) => ({
      key: `${i}`,
      label: rig.label,
      cycles: formatCount(rig.cycles),
      duration: rig.durationText,
    }));
  return [
    { key: "total", label: null, cycles: formatCount(entry.cycles), duration: entry.durationText },
  ];
}

/** Whole cycles as the user's locale writes them. */
export const formatCycles = (n: number) =>
  Math.max(0, Math.round(Number.isFinite(n) ? n : 0)).toLocaleString();
