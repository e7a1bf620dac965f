// The "Home Assistant (MQTT)" settings as a form: a draft made from what the host stored, the
// Save's arguments, and the texts of the password and the connection. The host checks address
// and port (home_assistant_check) and says what is wrong with each.
import type { BrokerHostKind, HomeAssistantState } from "../contract/homeAssistant";

export interface HomeAssistantDraft {
  enabled: boolean;
  host: string;
  /** As typed: checked to be a whole number on Save. */
  port: string;
  user: string;
  /** A new password as typed; empty keeps the saved one (or none). */
  password: string;
  /** The saved password goes on Save (unless a new one was typed). */
  clearPassword: boolean;
  /** "Use TLS" as the user set it; null follows the address (on for a public one). */
  tls: boolean | null;
}

/** The host's sentences for the address and the port as typed, each only when wrong. */
export interface DraftProblems {
  host?: string;
  port?: string;
}

export interface ApplyArgs {
  enabled: boolean;
  host: string;
  port: number;
  user: string;
  /** null keeps the saved password, "" removes it, other text replaces it. */
  password: string | null;
  tls: boolean;
}

export function draftFrom(saved: HomeAssistantState): HomeAssistantDraft {
  return {
    enabled: saved.enabled,
    host: saved.host,
    port: String(saved.port),
    user: saved.user,
    password: "",
    clearPassword: false,
    tls: null,
  };
}

// "Use TLS" as shown: the user's choice, else the stored one for the stored address, else on
// for a public address (off until the host says where a new address points).
export function tlsShown(
  draft: HomeAssistantDraft,
  saved: HomeAssistantState,
  kind: BrokerHostKind | null,
): boolean {
  if (draft.tls !== null) return draft.tls;
  if (draft.host.trim() === saved.host) return saved.tls;
  return kind === "public";
}

// Switching TLS moves the port between MQTT's two usual ones, and leaves any other alone.
export function portForTls(port: string, tls: boolean): string {
  if (tls && port.trim() === "1883") return "8883";
  if (!tls && port.trim() === "8883") return "1883";
  return port;
}

// The sentence under "Use TLS" when a password would cross the network unencrypted.
export function clearTextWarning(
  draft: HomeAssistantDraft,
  saved: HomeAssistantState,
  tls: boolean,
  kind: BrokerHostKind | null,
): string | null {
  const password = draft.password !== "" || (saved.passwordSaved && !draft.clearPassword);
  if (tls || !password || kind === null || kind === "loopback") return null;
  return "Without TLS the password crosses the network in clear, readable by anyone on the way to the broker.";
}

export function applyArgs(draft: HomeAssistantDraft, tls: boolean): ApplyArgs {
  return {
    enabled: draft.enabled,
    host: draft.host.trim(),
    port: Number(draft.port.trim()),
    user: draft.user,
    password: draft.password !== "" ? draft.password : draft.clearPassword ? "" : null,
    tls,
  };
}

// Switching off takes effect at once, with the stored address kept; switching on waits for
// the Save that checks the address.
export function switchedOffArgs(saved: HomeAssistantState): ApplyArgs {
  return {
    enabled: false,
    host: saved.host,
    port: saved.port,
    user: saved.user,
    password: null,
    tls: saved.tls,
  };
}

// The line under the password box.
export function passwordNote(draft: HomeAssistantDraft, saved: HomeAssistantState): string {
  if (draft.password !== "")
    return saved.passwordSaved ? "Replaces the saved password on Save." : "Saved on Save.";
  if (!saved.passwordSaved) return "No password saved.";
  if (draft.clearPassword) return "The saved password is removed on Save.";
  return "A password is saved. Type a new one to replace it.";
}

// The connection as Settings states it; null while Home Assistant is off.
export function statusText(saved: HomeAssistantState): string | null {
  if (!saved.enabled) return null;
  switch (saved.status.state) {
    case "connecting":
      return "Connecting…";
    case "connected":
      return "Connected";
    case "failed":
      return saved.status.error ?? "Couldn't connect to the broker.";
    case "off":
      return null;
  }
}
