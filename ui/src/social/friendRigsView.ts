// The friend's rigs view's rules: which rigs start open, what a profile's "Copy" reads and
// does, the slot picker's labels and the note for a rig of another type.
import type { FriendRig, FriendRigsView, ProfileMark } from "../contract/friends";

// With exactly one rig it starts open; otherwise all start closed.
export const initialExpanded = (rigs: FriendRig[]): Set<string> =>
  new Set(rigs.length === 1 ? [rigs[0].deviceId] : []);

const same = (m: ProfileMark | null, deviceId: string, slot: number) =>
  m !== null && m.deviceId === deviceId && m.slot === slot;

export interface CopyButtonState {
  label: string;
  disabled: boolean;
}

// The profile's button: "Copied" after a confirmed copy, "…" while this one is copied,
// "Connect first" (disabled) without a rig, else "Copy"; disabled while any copy runs.
export function copyButton(
  view: Pick<FriendRigsView, "copying" | "copied">,
  deviceId: string,
  slot: number,
  connected: boolean,
): CopyButtonState {
  if (same(view.copied, deviceId, slot)) return { label: "Copied", disabled: true };
  if (same(view.copying, deviceId, slot)) return { label: "…", disabled: true };
  if (!connected) return { label: "Connect first", disabled: true };
  return { label: "Copy", disabled: view.copying !== null };
}

// One slot of the picker: its number with the user's name for it, and its tooltip.
export function slotChoice(
  slot: number,
  names: readonly (string | null)[] | null,
): { name: string | null; title: string } {
  const name = names?.[slot - 1] ?? null;
  return { name, title: name ? `Profile ${slot}: ${name}` : `Profile ${slot}` };
}

export function otherTypeNote(rigType: string, connectedType: string | null): string | null {
  if (!connectedType || connectedType === rigType) return null;
  return `This is a ${rigType} and you're on a ${connectedType}. Copying still works, but the settings were dialled in for different hardware.`;
}
