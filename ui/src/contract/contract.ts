// The page's side of the host contract: command names with their argument members, event
// names and payloads. page_contract.json holds the same declaration; both test suites
// check their side against it.

export const COMMANDS = {
  rig_get_state: {},
  rig_connect: { deviceType: "text" },
  rig_disconnect: {},
  rig_start_heat: {},
  rig_stop_heat: {},
  ui_get_state: {},
  error_dismiss: {},
  chooser_pick: { deviceId: "text" },
  chooser_cancel: {},
  opener_open: { url: "text" },
  process_restart: {},
} as const;

export const EVENTS = ["rig:patch", "connect:state", "chooser:state", "automation:notice"] as const;

export type CommandName = keyof typeof COMMANDS;
export type EventName = (typeof EVENTS)[number];

export type DeviceType = "switch2" | "switchgo";

// The members of the rig record the page draws (the host sends every member).
export interface RigState {
  connected: boolean;
  deviceType: DeviceType | null;
  temperature: number;
  targetTemp: number;
  heating: boolean;
  countdown: number;
  battery: number;
  charging: boolean;
  profile: number;
  heatMode: number;
  [member: string]: unknown;
}

export interface ConnectState {
  connecting: boolean;
  error: string | null;
}

export interface ChooserDevice {
  deviceId: string;
  name: string;
  signal: string | null;
}

export interface ChooserState {
  open: boolean;
  status: string;
  devices: ChooserDevice[];
}

export interface ActivityNoticeState {
  text: string | null;
}

export interface UiState {
  connect: ConnectState;
  chooser: ChooserState;
  notice: ActivityNoticeState;
}

export interface EventPayloads {
  "rig:patch": Partial<RigState>;
  "connect:state": ConnectState;
  "chooser:state": ChooserState;
  "automation:notice": ActivityNoticeState;
}
