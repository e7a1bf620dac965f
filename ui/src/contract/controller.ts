// The payloads of the controller screen's commands and events (declared in controller.json).

export type DisplayUnit = "F" | "C";

export interface CleaningState {
  running: boolean;
  phase: "idle" | "heating" | "counting";
  countdown: number | null;
  status: string | null;
}

export interface ControllerView {
  quickAdjust: boolean;
  canAddTime: boolean;
  modeShown: number;
  countdownText: string;
}

export interface ControllerState {
  holdSeconds: number;
  holdDurations: Record<string, number>;
  displayUnit: DisplayUnit;
  cleaning: CleaningState;
  view: ControllerView;
}

export interface ShareProgress {
  importing: boolean;
  finished: boolean;
  done: number;
  total: number;
  text: string;
}

export interface ShareRow {
  slot: number;
  detail: string;
}

export interface SharePreview {
  error: string | null;
  profiles: ShareRow[];
}
