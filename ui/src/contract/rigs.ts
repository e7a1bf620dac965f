// The payloads of the rig registry's commands and events (declared in rigs.json).

export interface RigEntry {
  id: string;
  deviceType: string;
  /** "Switch 2" or "Switch Go". */
  typeLabel: string;
  nickname: string | null;
  /** "12 cycles · 2h 3m · synced 5m ago" */
  detail: string;
  /** A rig of this type is connected and nothing else runs. */
  canFix: boolean;
  fixing: boolean;
}

export interface RigsState {
  loading: boolean;
  busy: boolean;
  error: string | null;
  notice: string | null;
  devices: RigEntry[];
  syncLabel: string;
  syncEnabled: boolean;
}

export interface ClaimState {
  open: boolean;
  /** The rig's name, or its model when it has none. */
  name: string;
  busy: boolean;
}

export type ClaimAnswer = "yes" | "no" | "never";
