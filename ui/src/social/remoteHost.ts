// What the remote control pane asks of the host: one method per command of its contract,
// and the clipboard. The pane takes this as a prop, so tests hand in a fake.
import type { RemoteScope, RemoteState } from "../contract/remote";
import { invoke } from "../host/bridge";
import { updatePageState } from "../host/store";
import { copyToClipboard } from "./clipboard";
import { ask, send } from "../host/commandCalls";

export interface RemoteHost {
  /** Starts the pane's loads and counters; its first state goes into the page store. */
  open(): Promise<void>;
  close(): void;
  refresh(): void;
  setAck(on: boolean): void;
  setCloud(on: boolean): void;
  setLocal(on: boolean): void;
  /** Resolves true when the key was made. */
  createKey(name: string, scope: RemoteScope): Promise<boolean>;
  revokeKey(id: string): void;
  forgetFreshKey(): void;
  copyText(text: string): Promise<void>;
}

export const hostRemote: RemoteHost = {
  open: () => invoke<RemoteState>("remote_pane_open").then((remote) => updatePageState({ remote })),
  close: () => send(invoke("remote_pane_close")),
  refresh: () => send(invoke("remote_refresh")),
  setAck: (on) => send(invoke("remote_set_ack", { on })),
  setCloud: (on) => send(invoke("remote_set_cloud", { on })),
  setLocal: (on) => send(invoke("remote_set_local", { on })),
  createKey: (name, scope) => ask(invoke<boolean>("remote_create_key", { name, scope })),
  revokeKey: (id) => send(invoke("remote_revoke_key", { id })),
  forgetFreshKey: () => send(invoke("remote_forget_fresh_key")),
  copyText: copyToClipboard,
};
