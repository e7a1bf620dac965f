// The payloads of the remote control pane's commands and events (declared in remote.json).

export type RemoteScope = "read" | "settings" | "fire";

export interface RemoteKey {
  id: string;
  name: string;
  scope: RemoteScope;
  scopeLabel: string;
  /** The key's last 4 characters. */
  hint: string;
  /** "used 3m ago", "used recently" or "never used". */
  usage: string;
}

export type RemoteCommandStatus = "pending" | "running" | "done" | "failed" | "expired";

export interface RemoteActivity {
  id: string;
  /** The key's name, or "Deleted key". */
  source: string;
  description: string;
  /** The relative age of the command, "" when it has none. */
  age: string;
  status: RemoteCommandStatus | string;
  statusLabel: string;
  error: string | null;
}

export interface FreshKey {
  name: string;
  key: string;
}

export interface RemoteState {
  ack: boolean;
  cloud: boolean;
  local: boolean;
  /** Today's cloud calls, null until the first answer. */
  cloudCalls: number | null;
  localCalls: number;
  limit: number;
  keys: RemoteKey[];
  activity: RemoteActivity[];
  loading: boolean;
  busy: boolean;
  error: string | null;
  fresh: FreshKey | null;
  apiBase: string | null;
  localAddress: string;
  /** Why the local API cannot answer (another program holds its port), or null. */
  localProblem: string | null;
  /** The local API token, while the local switch is on. */
  localToken: string | null;
}
