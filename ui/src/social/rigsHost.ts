// What the "Rigs & Sync" tab and the claim question ask of the host: one method per command
// of their contract, and their events. Components take this as a prop, so tests hand in a fake.
import type { ClaimAnswer, ClaimState, RigsState } from "../contract/rigs";
import { invoke, listen } from "../host/bridge";
import { ask, send } from "../host/commandCalls";

export interface RigsHost {
  getState(): Promise<RigsState>;
  onState(handler: (state: RigsState) => void): () => void;
  /** Resolves true when the rig's data went up. */
  syncNow(): Promise<boolean>;
  rename(id: string, name: string): void;
  remove(id: string): void;
  fixStats(id: string): void;
}

export interface ClaimHost {
  getState(): Promise<ClaimState>;
  onState(handler: (state: ClaimState) => void): () => void;
  answer(answer: ClaimAnswer): void;
}

export const hostRigs: RigsHost = {
  getState: () => invoke<RigsState>("rigs_get_state"),
  onState: (handler) => listen("rigs:state", handler),
  syncNow: () => ask(invoke<boolean>("rigs_sync_now")),
  rename: (id, name) => send(invoke("rigs_rename", { id, name })),
  remove: (id) => send(invoke("rigs_remove", { id })),
  fixStats: (id) => send(invoke("rigs_fix_stats", { id })),
};

export const hostClaim: ClaimHost = {
  getState: () => invoke<ClaimState>("claim_get_state"),
  onState: (handler) => listen("claim:state", handler),
  answer: (answer) => send(invoke("claim_answer", { answer })),
};
