// The page's side of the host contract. Command names, their argument members and event
// names come from the declaration files in this folder, which the host's build reads too;
// this module adds the TypeScript shapes of the payloads the page draws.
import type { AlertsState } from "./alerts";
import type { ControllerState, ShareProgress } from "./controller";
import alerts from "./alerts.json";
import controller from "./controller.json";
import curve from "./curve.json";
import diagnostics from "./diagnostics.json";
import extras from "./extras.json";
import friends from "./friends.json";
import homeAssistant from "./home_assistant.json";
import type { HomeAssistantState } from "./homeAssistant";
import type { ProfileState } from "./friends";
import leaderboard from "./leaderboard.json";
import type { LeaderboardState } from "./leaderboard";
import shell from "./page_contract.json";
import profileNames from "./profile_names.json";
import type { ProfileNamesState } from "./profileNames";
import remote from "./remote.json";
import type { RemoteState } from "./remote";
import rigs from "./rigs.json";
import type { ClaimState, RigsState } from "./rigs";
import social from "./social.json";
import type { SocialState } from "./social";
import settingsSync from "./settings_sync.json";
import type { SettingsSyncState } from "./settingsSync";

// Every declaration file's commands and events, merged.
type Commands = typeof shell.commands &
  typeof controller.commands &
  typeof curve.commands &
  typeof alerts.commands &
  typeof extras.commands &
  typeof social.commands &
  typeof remote.commands &
  typeof rigs.commands &
  typeof friends.commands &
  typeof settingsSync.commands &
  typeof leaderboard.commands &
  typeof profileNames.commands &
  typeof homeAssistant.commands &
  typeof diagnostics.commands;
type Events = typeof shell.events &
  typeof controller.events &
  typeof curve.events &
  typeof alerts.events &
  typeof extras.events &
  typeof social.events &
  typeof remote.events &
  typeof rigs.events &
  typeof friends.events &
  typeof settingsSync.events &
  typeof leaderboard.events &
  typeof profileNames.events &
  typeof homeAssistant.events &
  typeof diagnostics.events;

export type CommandName = keyof Commands;
export type CommandArgs<N extends CommandName> = {
  [M in keyof Commands[N]["args"]]: unknown;
};
export type EventName = keyof Events;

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
  haptic: boolean;
  brightness: number;
  autoShutOff: number;
  lightMode: number;
  linkFirmware: string | null;
  a3ReceivedCount: number;
  a9ReceivedCount: number;
  connectionId: number;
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

export type OverlayContent = "connecting" | "syncing" | "waiting" | "loading";

export interface ShellState {
  view: "controller" | "social";
  navHidden: boolean;
  connectionKey: number;
  overlay: { visible: boolean; content: OverlayContent; count: number };
  deviceName: string | null;
  communityOn: boolean;
  communityRefresh: number;
}

export interface AppSettings {
  autoConnect: boolean;
  lowBatteryEnabled: boolean;
  lowBatteryThreshold: number;
  lowBatteryRange: { min: number; max: number };
  lowBatteryDismissed: boolean;
  advancedStealth: boolean;
  nativePromoDismissed: boolean;
  tollivarShown: "yes" | "no" | null;
  notifyReady: boolean;
  notifyCharged: boolean;
  notifyOnlyInBackground: boolean;
}

export interface LightsOffer {
  solid: { value: number; name: string; color: string }[];
  themes: { value: number; name: string; colors: string[]; disabled: boolean }[];
  showFirmwareNote: boolean;
}

export interface UiState {
  connect: ConnectState;
  chooser: ChooserState;
  notice: ActivityNoticeState;
  shell: ShellState;
  settings: AppSettings;
}

// One payload shape per declared event; the compiler checks that none is missing or extra.
export interface EventPayloads extends Record<EventName, unknown> {
  "rig:patch": Partial<RigState>;
  "connect:state": ConnectState;
  "chooser:state": ChooserState;
  "automation:notice": ActivityNoticeState;
  "shell:state": ShellState;
  "settings:changed": { settings: AppSettings; source: "local" | "remote" };
  "alerts:state": AlertsState;
  "controller:state": ControllerState;
  "share:progress": ShareProgress;
  "profile:progress": { profile: number; text: string };
  "social:state": SocialState;
  "remote:state": RemoteState;
  "settings_sync:state": SettingsSyncState;
  "rigs:state": RigsState;
  "claim:state": ClaimState;
  "profile:state": ProfileState;
  "leaderboard:state": LeaderboardState;
  "profile_names:state": ProfileNamesState;
  "home_assistant:state": HomeAssistantState;
}
