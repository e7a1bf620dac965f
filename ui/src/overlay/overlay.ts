// The stream overlay's logic, apart from the page: its options from the address's query, and
// what it shows for one state object of the local API (GET /state, or an event of /events).

import { displayTemp, unitMark, type TempUnit } from "../curve/temperatureUnits";

export type Layout = "compact" | "full";

export interface OverlayOptions {
  unit: TempUnit;
  layout: Layout;
}

// "?unit=C&layout=compact": either member may be missing or unknown (then °F and the full
// layout); case does not matter.
export function parseOptions(search: string): OverlayOptions {
  const query = new URLSearchParams(search);
  const unit = query.get("unit")?.trim().toUpperCase();
  const layout = query.get("layout")?.trim().toLowerCase();
  return { unit: unit === "C" ? "C" : "F", layout: layout === "compact" ? "compact" : "full" };
}

// What the overlay shows. Texts are null where nothing shows.
export interface OverlayView {
  online: boolean;
  heating: boolean;
  temperature: string | null; // the chamber
  target: string | null; // "Target 480°F" in the full layout, "→ 480°F" in the compact one
  countdown: string | null; // while heating
  profile: string | null; // full layout only
  message: string | null; // in place of the readings while there are none
}

export const OFFLINE_MESSAGE = "Rig offline";
export const CONNECTING_MESSAGE = "Connecting to the controller…";
export const NO_CONTROLLER_MESSAGE = "Controller not running";

// Seconds as "m:ss".
export function countdownText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export function temperatureText(tempF: number, unit: TempUnit): string {
  return `${displayTemp(Math.round(tempF), unit)}${unitMark(unit)}`;
}

// The profile's own name when it has one, else "Profile N"; none before the rig reported one.
export function profileText(profile: number, profiles: unknown): string | null {
  if (!Number.isInteger(profile) || profile < 1 || profile > 5) return null;
  const entry = isObject(profiles) ? profiles[String(profile)] : undefined;
  const name = isObject(entry) && typeof entry.name === "string" ? entry.name.trim() : "";
  return name || `Profile ${profile}`;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function offlineView(message: string): OverlayView {
  return {
    online: false,
    heating: false,
    temperature: null,
    target: null,
    countdown: null,
    profile: null,
    message,
  };
}

// The view of a state object as the API sends it. Anything of another shape, or a rig that is
// not connected, shows as offline.
export function overlayView(stateObject: unknown, options: OverlayOptions): OverlayView {
  if (!isObject(stateObject) || stateObject.online !== true) return offlineView(OFFLINE_MESSAGE);
  const state = stateObject.state;
  if (!isObject(state) || state.connected !== true || !isNumber(state.temperature))
    return offlineView(OFFLINE_MESSAGE);
  const { unit, layout } = options;
  const heating = state.heating === true;
  const target = isNumber(state.target_temp) ? temperatureText(state.target_temp, unit) : null;
  const countdown =
    heating && isNumber(state.countdown) && state.countdown > 0
      ? countdownText(state.countdown)
      : null;
  return {
    online: true,
    heating,
    temperature: temperatureText(state.temperature, unit),
    target: target && (layout === "compact" ? `→ ${target}` : `Target ${target}`),
    countdown,
    profile:
      layout === "full" && isNumber(state.profile)
        ? profileText(state.profile, state.profiles)
        : null,
    message: null,
  };
}
