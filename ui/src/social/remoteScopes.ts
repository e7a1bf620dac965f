// What a remote key may do: its scope values, their labels and the note shown for the one
// chosen when making a key.
import type { RemoteScope } from "../contract/remote";

export interface ScopeChoice {
  value: RemoteScope;
  label: string;
  note: string;
  dangerous: boolean;
}

export const REMOTE_SCOPES: readonly ScopeChoice[] = [
  {
    value: "read",
    label: "Read only",
    note: "Can see the rig's state. Can't change anything.",
    dangerous: false,
  },
  {
    value: "settings",
    label: "Settings",
    note: "Can change temps, modes, curves, lights and settings, and stop a session. Can't start one.",
    dangerous: false,
  },
  {
    value: "fire",
    label: "Settings + Fire",
    note: "Everything, including starting a session. Only for something you fully trust.",
    dangerous: true,
  },
];

export const DEFAULT_SCOPE: RemoteScope = "settings";
