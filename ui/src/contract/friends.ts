// The payloads of the profile pane's display-name and friends commands and events (declared
// in friends.json).

export interface NameRequest {
  requestedName: string;
  /** "pending", "rejected" or, once reviewed, another value. */
  status: string;
  rejectReason: string | null;
}

export interface FriendEntry {
  id: string;
  name: string;
}

export interface CurvePoint {
  time: number;
  temp: number;
}

export interface FriendProfile {
  slot: number;
  /** The friend's name for the slot, or null when unnamed. */
  name: string | null;
  /** "600°F · 60s · Ascent" or "Custom · 3 points · 40s" */
  detail: string;
  temperature: number;
  holdTime: number;
  /** The heat-mode code. */
  mode: number;
  /** A Custom profile's points, sorted by time; empty otherwise. */
  points: CurvePoint[];
}

export interface FriendRig {
  deviceId: string;
  deviceType: string;
  typeLabel: string;
  /** The nickname, or the type label without one. */
  title: string;
  /** "12 cycles · 2h 3m · 5m ago" */
  detail: string;
  decodeError: string | null;
  profiles: FriendProfile[];
}

export interface ProfileMark {
  deviceId: string;
  slot: number;
}

export interface FriendRigsView {
  friendId: string;
  friendName: string;
  loading: boolean;
  error: string | null;
  rigs: FriendRig[];
  copying: ProfileMark | null;
  copied: ProfileMark | null;
}

export interface ProfileState {
  loading: boolean;
  busy: boolean;
  error: string | null;
  notice: string | null;
  nameRequest: NameRequest | null;
  friends: FriendEntry[];
  incoming: FriendEntry[];
  outgoing: FriendEntry[];
  refreshLabel: string;
  refreshEnabled: boolean;
  connected: { deviceType: string; typeLabel: string } | null;
  rigsView: FriendRigsView | null;
}
