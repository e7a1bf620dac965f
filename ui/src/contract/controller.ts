// The controller screen's side of the host contract: its commands with their argument
// members, its events and their payloads. controller.json holds the same declaration; both
// test suites check their side against it.

export const CONTROLLER_COMMANDS = {
  controller_get_state: {},
  rig_set_profile: { profile: "integer" },
  rig_set_temperature: { tempF: "integer" },
  rig_set_heat_mode: { code: "integer" },
  rig_fire: {},
  rig_add_time: {},
  rig_nudge_temp: { direction: "integer" },
  display_unit_set: { unit: "text" },
  hold_set: { text: "text" },
  hold_slide: { seconds: "integer" },
  cleaning_start: {},
  cleaning_cancel: {},
  profile_write_verify: {
    profile: "integer",
    tempF: "integer",
    mode: "integer",
    holdSeconds: "integer",
    curve: "list or null",
  },
  share_export_rows: { celsius: "boolean" },
  share_export: { slots: "list" },
  share_preview: { code: "text", celsius: "boolean" },
  share_import: { code: "text", targets: "list" },
} as const;

export const CONTROLLER_EVENTS = [
  "controller:state",
  "share:progress",
  "profile:progress",
] as const;

export type ControllerCommandName = keyof typeof CONTROLLER_COMMANDS;
export type ControllerEventName = (typeof CONTROLLER_EVENTS)[number];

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

export interface ControllerEventPayloads {
  "controller:state": ControllerState;
  "share:progress": ShareProgress;
  "profile:progress": { profile: number; text: string };
}
