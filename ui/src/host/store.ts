// The page's one store of what the host reports: the rig record (the whole record once,
// then every patch), the connect flow, the device chooser, the activity notice, the
// window's own state, the app settings, the Social view, the remote control pane and the
// connected rig's profile names, and the Home Assistant settings with their connection. Components subscribe to the slice they draw, so a battery
// patch re-renders what shows the battery and nothing else.
import { useCallback, useRef, useSyncExternalStore } from "react";
import type {
  ActivityNoticeState,
  AppSettings,
  ChooserState,
  ConnectState,
  RigState,
  ShellState,
  UiState,
} from "../contract/contract";
import type { ControllerState } from "../contract/controller";
import type { HomeAssistantState } from "../contract/homeAssistant";
import type { ProfileNamesState } from "../contract/profileNames";
import type { RemoteState } from "../contract/remote";
import type { SocialState } from "../contract/social";
import type { SettingsSyncState } from "../contract/settingsSync";
import { invoke, listen } from "./bridge";

export interface PageState {
  rig: RigState | null;
  connect: ConnectState;
  chooser: ChooserState;
  notice: ActivityNoticeState;
  shell: ShellState | null;
  settings: AppSettings | null;
  controller: ControllerState | null;
  social: SocialState | null;
  remote: RemoteState | null;
  settingsSync: SettingsSyncState | null;
  profileNames: ProfileNamesState | null;
  homeAssistant: HomeAssistantState | null;
}

const INITIAL: PageState = {
  rig: null,
  connect: { connecting: false, error: null },
  chooser: { open: false, status: "", devices: [] },
  notice: { text: null },
  shell: null,
  settings: null,
  controller: null,
  social: null,
  remote: null,
  settingsSync: null,
  profileNames: null,
  homeAssistant: null,
};

let state: PageState = INITIAL;
const subscribers = new Set<() => void>();

export function getPageState(): PageState {
  return state;
}

export function updatePageState(change: Partial<PageState>): void {
  state = { ...state, ...change };
  subscribers.forEach((notify) => notify());
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

// Listens to the host first, then asks for the snapshot, so no change falls between the
// two. Returns the function that stops listening.
export function connectStore(): () => void {
  const stops = [
    listen("rig:patch", (patch) => {
      if (state.rig) updatePageState({ rig: { ...state.rig, ...patch } });
    }),
    listen("connect:state", (connect) => updatePageState({ connect })),
    listen("chooser:state", (chooser) => updatePageState({ chooser })),
    listen("automation:notice", (notice) => updatePageState({ notice })),
    listen("shell:state", (shell) => updatePageState({ shell })),
    listen("settings:changed", ({ settings }) => updatePageState({ settings })),
    listen("controller:state", (controller) => updatePageState({ controller })),
    listen("social:state", (social) => updatePageState({ social })),
    listen("remote:state", (remote) => updatePageState({ remote })),
    listen("settings_sync:state", (settingsSync) => updatePageState({ settingsSync })),
    listen("profile_names:state", (profileNames) => updatePageState({ profileNames })),
    listen("home_assistant:state", (homeAssistant) => updatePageState({ homeAssistant })),
  ];
  invoke<RigState>("rig_get_state").then(
    (rig) => updatePageState({ rig }),
    (e: Error) => console.error(e.message),
  );
  invoke<{ controller: ControllerState }>("controller_get_state").then(
    ({ controller }) => updatePageState({ controller }),
    (e: Error) => console.error(e.message),
  );
  invoke<SettingsSyncState>("settings_sync_get_state").then(
    (settingsSync) => updatePageState({ settingsSync }),
    (e: Error) => console.error(e.message),
  );
  invoke<ProfileNamesState>("profile_names_get_state").then(
    (profileNames) => updatePageState({ profileNames }),
    (e: Error) => console.error(e.message),
  );
  invoke<HomeAssistantState>("home_assistant_get_state").then(
    (homeAssistant) => updatePageState({ homeAssistant }),
    (e: Error) => console.error(e.message),
  );
  invoke<UiState>("ui_get_state").then(
    (ui) => updatePageState({ ...ui }),
    (e: Error) => console.error(e.message),
  );
  return () => stops.forEach((stop) => stop());
}

export function shallowEqual<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || !a || !b) return false;
  const ka = Object.keys(a) as (keyof T)[];
  return ka.length === Object.keys(b).length && ka.every((k) => Object.is(a[k], b[k]));
}

// The slice `select` picks; the component re-renders only when that slice changes (by
// `equal`, identity unless given).
export function usePage<T>(
  select: (s: PageState) => T,
  equal: (a: T, b: T) => boolean = Object.is,
): T {
  const last = useRef<{ value: T } | null>(null);
  const read = useCallback(() => {
    const value = select(state);
    if (last.current && equal(last.current.value, value)) return last.current.value;
    last.current = { value };
    return value;
  }, [select, equal]);
  return useSyncExternalStore(subscribe, read);
}
