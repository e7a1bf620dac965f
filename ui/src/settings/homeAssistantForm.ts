// The "Home Assistant (MQTT)" settings as a form: a draft made from what the host stored, the
// checks of address and port with the sentences the rows show, the Save's arguments, and the
// texts of the password and the connection. The host checks address and port again.
import type { HomeAssistantState } from "../contract/homeAssistant";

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
}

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
}

export function draftFrom(saved: HomeAssistantState): HomeAssistantDraft {
  return {
    enabled: saved.enabled,
    host: saved.host,
    port: String(saved.port),
    user: saved.user,
    password: "",
    clearPassword: false,
  };
}

const HOST_LABEL = /^[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$/;
const IPV6 = /^[0-9A-Fa-f:.]+$/;

// The sentence that says what is wrong with the address; undefined when it is fine.
export function hostProblem(text: string): string | undefined {
  const host = text.trim();
  if (host === "") return "Enter the broker's address.";
  if (host.includes("://")) return 'Enter the address without "mqtt://" in front.';
  if (/^[^:]+:\d+$/.test(host)) return "Enter the port in its own box, not after the address.";
  if (host.length > 253) return "The broker's address is too long.";
  const isName = host.split(".").every((label) => HOST_LABEL.test(label));
  const isIpv6 = (host.match(/:/g)?.length ?? 0) >= 2 && IPV6.test(host);
  if (!isName && !isIpv6)
    return "Enter a host name or an IP address, such as homeassistant.local or 192.168.1.20.";
  return undefined;
}

export function portProblem(text: string): string | undefined {
  const port = text.trim();
  const n = /^\d{1,5}$/.test(port) ? Number(port) : 0;
  return n >= 1 && n <= 65535 ? undefined : "The port is a whole number from 1 to 65535.";
}

// Address and port are checked only with the switch on; off stores the switch alone.
export function problemsOf(draft: HomeAssistantDraft): DraftProblems {
  if (!draft.enabled) return {};
  const problems: DraftProblems = {};
  const host = hostProblem(draft.host);
  const port = portProblem(draft.port);
  if (host) problems.host = host;
  if (port) problems.port = port;
  return problems;
}

export function applyArgs(draft: HomeAssistantDraft): ApplyArgs {
  return {
    enabled: draft.enabled,
    host: draft.host.trim(),
    port: Number(draft.port.trim()),
    user: draft.user,
    password: draft.password !== "" ? draft.password : draft.clearPassword ? "" : null,
  };
}

// Switching off takes effect at once, with the stored address kept; switching on waits for
// the Save that checks the address.
export function switchedOffArgs(saved: HomeAssistantState): ApplyArgs {
  return { enabled: false, host: saved.host, port: saved.port, user: saved.user, password: null };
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
