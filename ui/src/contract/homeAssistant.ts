// The payload of "home_assistant:state" (declared in home_assistant.json): the stored broker
// settings and the Home Assistant bridge's connection.

export type HomeAssistantConnection = "off" | "connecting" | "connected" | "failed";

export interface HomeAssistantState {
  enabled: boolean;
  host: string;
  port: number;
  user: string;
  /** Whether a password is in the secret store; the password itself never reaches the page. */
  passwordSaved: boolean;
  status: { state: HomeAssistantConnection; error: string | null };
}
