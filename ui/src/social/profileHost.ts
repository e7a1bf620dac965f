// What the profile pane's display name, friends and friends' rigs ask of the host: one
// method per command of their contract, and their event. Components take this as a prop, so
// tests hand in a fake.
import type { ProfileState } from "../contract/friends";
import { invoke, listen } from "../host/bridge";
import { ask, send } from "../host/commandCalls";

export interface ProfileHost {
  getState(): Promise<ProfileState>;
  onState(handler: (state: ProfileState) => void): () => void;
  load(): void;
  /** Why the name cannot be requested, or null when it can. */
  checkName(name: string): Promise<string | null>;
  /** Resolves true when the name went for review. */
  requestName(name: string): Promise<boolean>;
  /** Resolves true when the request went out. */
  addFriend(code: string): Promise<boolean>;
  accept(id: string): void;
  remove(id: string): void;
  refresh(): void;
  openRigs(id: string, name: string): void;
  closeRigs(): void;
  copy(deviceId: string, slot: number, target: number): Promise<boolean>;
}

export const hostProfile: ProfileHost = {
  getState: () => invoke<ProfileState>("profile_get_state"),
  onState: (handler) => listen("profile:state", handler),
  load: () => send(invoke("profile_load")),
  checkName: (name) => invoke<string | null>("profile_check_name", { name }),
  requestName: (name) => ask(invoke<boolean>("profile_request_name", { name })),
  addFriend: (code) => ask(invoke<boolean>("friends_add", { code })),
  accept: (id) => send(invoke("friends_accept", { id })),
  remove: (id) => send(invoke("friends_remove", { id })),
  refresh: () => send(invoke("friends_refresh")),
  openRigs: (id, name) => send(invoke("friend_rigs_open", { id, name })),
  closeRigs: () => send(invoke("friend_rigs_close")),
  copy: (deviceId, slot, target) =>
    ask(invoke<boolean>("friend_rigs_copy", { deviceId, slot, target })),
};
