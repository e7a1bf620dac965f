// The profile name field's rules: its placeholder, tooltip and whether it takes input, the
// save mark beside it, and what leaving the field saves.
import type { ProfileNamesState, ProfileNamesStatus } from "../contract/profileNames";

export const PROFILE_NAME_MAX = 20;
export const OFFLINE_TOOLTIP = "Can't reach your Social account right now";

export function namePlaceholder(status: ProfileNamesStatus, profile: number): string {
  if (status === "loading") return "Loading…";
  if (status === "offline") return "Offline";
  return `Profile ${profile}`;
}

export function nameTooltip(status: ProfileNamesStatus): string | undefined {
  return status === "offline" ? OFFLINE_TOOLTIP : undefined;
}

export function nameEditable(status: ProfileNamesStatus, profile: number): boolean {
  return status === "ready" && profile >= 1 && profile <= 5;
}

/** The slot's name, or "" (the placeholder shows). */
export function nameOf(names: ProfileNamesState["names"], profile: number): string {
  return (profile >= 1 && profile <= 5 ? names[profile - 1] : null) ?? "";
}

export function markView(
  mark: ProfileNamesState["mark"],
): { text: string; label: string; kind: string } | null {
  if (!mark) return null;
  switch (mark.kind) {
    case "saving":
      return { text: "…", label: "Saving", kind: mark.kind };
    case "saved":
      return { text: "✓", label: "Saved", kind: mark.kind };
    case "failed":
      return {
        text: "!",
        label: "Not saved. Check your connection and try again.",
        kind: mark.kind,
      };
  }
}

/** At most `max` characters, counted as code points (an emoji is one). */
export function limitCodePoints(text: string, max = PROFILE_NAME_MAX): string {
  const points = Array.from(text);
  return points.length <= max ? text : points.slice(0, max).join("");
}

/** The field while it has the focus: the slot being named and its text when focused. */
export interface Editing {
  slot: number;
  remembered: string;
}

/** Leaving the field: the save to send, or none (Escape, or the text is unchanged). */
export function saveOnLeave(
  editing: Editing | null,
  draft: string,
  cancelled: boolean,
): { slot: number; name: string } | null {
  if (!editing || cancelled || draft === editing.remembered) return null;
  return { slot: editing.slot, name: draft };
}
