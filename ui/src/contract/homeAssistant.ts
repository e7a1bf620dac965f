// The payload of "home_assistant:state" (declared in home_assistant.json): the stored broker
// settings and the Home Assistant bridge's connection.

/** Where a broker address points (home_assistant_host_kind). */
export type BrokerHostKind = "loopback" | "private" | "public";

export type HomeAssistantConnection = "off" | "connecting" | "connected" | "failed";

export interface HomeAssistantState {
  enabled: boolean;
  host: string;
  port: number;
  user: string;
  /** Whether a password is in the secret store; the password itself never reaches the page. */
  passwordSaved: boolean;
  /** TLS to the broker: as stored, or on by default for a public address. */
  tls: boolean;
  /** "Let Home Assistant start sessions". */
  allowStart: boolean;
  status: { state: HomeAssistantConnection; error: string | null };
}
