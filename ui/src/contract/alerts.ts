// The payload of "alerts:state" (declared in alerts.json) that the dialogs draw.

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
  // Finished sessions counted so far; each rise is a session that just ended.
  sessionsDone: number;
  update: UpdateState | null;
}
