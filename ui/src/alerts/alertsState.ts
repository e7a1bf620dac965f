// The alerts' side of the host contract (alerts.json declares the same) and the payload of
// "alerts:state" that the dialogs draw.

export const ALERTS_COMMANDS = {
  alerts_get_state: {},
  alerts_dismiss_low_battery: { forever: "boolean" },
  support_answer: { yes: "boolean" },
  update_download: {},
  update_later: {},
} as const;

export const ALERTS_EVENTS = ["alerts:state"] as const;

export interface UpdateState {
  versionName: string;
  changelog: string;
  downloadAddress: string;
  manual: boolean;
  downloading: boolean;
  percent: number;
}

export interface AlertsState {
  lowBattery: { battery: number } | null;
  supportPrompt: boolean;
  update: UpdateState | null;
}

export const NO_ALERTS: AlertsState = { lowBattery: null, supportPrompt: false, update: null };
