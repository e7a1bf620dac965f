import type { AlertsState } from "../contract/alerts";

export type { AlertsState, UpdateState } from "../contract/alerts";

export const NO_ALERTS: AlertsState = {
  lowBattery: null,
  supportPrompt: false,
  sessionsDone: 0,
  update: null,
};
