// The payloads of the profile names' commands and events (declared in profile_names.json).

export type ProfileNamesStatus = "loading" | "ready" | "offline";
export type SaveMarkKind = "saving" | "saved" | "failed";

export interface ProfileNamesState {
  /** Null: no names for this rig, the name row is hidden. */
  status: ProfileNamesStatus | null;
  /** Slots 1–5. */
  names: (string | null)[];
  mark: { kind: SaveMarkKind; slot: number } | null;
}
